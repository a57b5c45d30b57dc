#pragma once

#include <QWidget>

#include "Pelorix/date/MenuBarDateController.h"
#include "platform/views/WidgetContent.h"

namespace pelorix::views {

// The date in the menu bar ("Tue 4 Jun" in the user's locale), drawn in the bar's text colour.
class MenuBarDateLabel final : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarDateLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    int preferredWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The status-item content the date controller gets: the label above, owned by the status item
// once installed.
class MenuBarDateView final : public MenuBarDateDisplaying, public platform::views::WidgetHosting {
public:
    MenuBarDateView();
    ~MenuBarDateView() override;

    void showDay(const CalendarDay& day) override;
    double preferredWidth() const override;
    QWidget* widget() const override;

    static QString textFor(const CalendarDay& day);

private:
    QPointer<MenuBarDateLabel> label_;
};

}  // namespace pelorix::views
