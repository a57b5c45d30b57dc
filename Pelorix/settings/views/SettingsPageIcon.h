#pragma once

#include <QWidget>

#include "Pelorix/settings/SettingsPage.h"
#include "Pelorix/settings/SettingsPageIconStyle.h"

namespace pelorix::views {

// The gradient tile of a page: its symbol in white on the page's colours, a thin white inner
// border and a small shadow. Decoration only: the row or header around it carries the text.
class SettingsPageIcon final : public QWidget {
    Q_OBJECT

public:
    SettingsPageIcon(SettingsPage page, SettingsPageIconStyle::Size size, QWidget* parent = nullptr);

    // The desktop offers no increased-contrast setting to follow; tests set it.
    void setIncreasedContrast(bool increased);
    SettingsPageIconStyle style() const { return SettingsPageIconStyle::of(size_, increasedContrast_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPage page_;
    SettingsPageIconStyle::Size size_;
    bool increasedContrast_ = false;
};

}  // namespace pelorix::views
