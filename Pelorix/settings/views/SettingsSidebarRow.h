#pragma once

#include <QAbstractButton>

#include "Pelorix/settings/SettingsPage.h"

class QHBoxLayout;
class QLabel;

namespace pelorix::views {

// A sidebar entry: the page's small tile and title, a soft rounded fill while selected. The
// whole row is the click target; a trailing control (a module's switch) may sit at its end.
class SettingsSidebarRow final : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSidebarRow(SettingsPage page, QWidget* parent = nullptr);

    const SettingsPage& page() const { return page_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    // Placed over the trailing edge, 8 from it; the row keeps it for its life.
    void setTrailingControl(QWidget* control);
    QLabel* titleLabel() const { return title_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SettingsPage page_;
    bool isSelected_ = false;
    QHBoxLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
};

}  // namespace pelorix::views
