#pragma once

#include <QPointer>
#include <QWidget>

#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/date/views/CalendarBadgeImageRenderer.h"
#include "platform/views/WidgetContent.h"

namespace pelorix::views {

// The date in the menu bar: the calendar badge with the day, then the title, both in the bar's
// text colour.
class MenuBarDateLabel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 6;
    static constexpr int badgeSpacing = 4;

    explicit MenuBarDateLabel(QWidget* parent = nullptr);

    void setDisplay(const MenuBarDateDisplay& display);
    const QString& title() const { return title_; }
    const QString& dayNumber() const { return dayNumber_; }
    int preferredWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarBadgeImageRenderer badgeRenderer_;
    QString dayNumber_;
    QString title_;
};

// The status-item content the date controller gets: the label above, owned by the status item
// once installed.
class MenuBarDateView final : public MenuBarDateDisplaying, public platform::views::WidgetHosting {
public:
    MenuBarDateView();
    ~MenuBarDateView() override;

    void show(const MenuBarDateDisplay& display) override;
    double preferredWidth() const override;
    QWidget* widget() const override;

private:
    QPointer<MenuBarDateLabel> label_;
};

}  // namespace pelorix::views
