#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/date/CalendarViewModel.h"

class QLabel;

namespace pelorix::views {

// One day of the month grid: its number over up to three event dots. The selected day sits on an
// accent-filled rounded square, today otherwise wears an accent ring, and days of the
// neighbouring months are dimmed.
class MiniCalendarDayCell final : public QAbstractButton {
public:
    static constexpr int minimumCellHeight = 34;

    MiniCalendarDayCell(CalendarViewModel::MiniCalendarDay day, QString accessibleDate, QWidget* parent = nullptr);
    const CalendarViewModel::MiniCalendarDay& day() const { return day_; }
    // The same date with new marks (selection, today, event dots).
    void setDay(CalendarViewModel::MiniCalendarDay day);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarViewModel::MiniCalendarDay day_;
};

// The weekday labels and one row of day cells per week of the mini calendar.
class CalendarMonthGridView final : public QWidget {
public:
    CalendarMonthGridView(const CalendarViewModel::MiniCalendar& calendar,
                          const std::function<QString(CalendarInstant)>& accessibleDate,
                          std::function<void(const CalendarViewModel::MiniCalendarDay&)> select,
                          QWidget* parent = nullptr);

    // Draws new marks into the cells when the calendar shows the same days; false, changing
    // nothing, when its days differ.
    bool updateDays(const CalendarViewModel::MiniCalendar& calendar);

    const std::vector<MiniCalendarDayCell*>& cells() const { return cells_; }
    int weekCount() const { return weekCount_; }

    // The weekday headers as shown: the short names, or the compact ones where a short name
    // would not fit its column at this width.
    const std::vector<QLabel*>& weekdayHeaders() const { return headers_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitWeekdayHeaders();

    std::vector<std::string> weekdayLabels_;
    std::vector<std::string> compactWeekdayLabels_;
    std::vector<QLabel*> headers_;
    std::vector<MiniCalendarDayCell*> cells_;
    int weekCount_ = 0;
};

}  // namespace pelorix::views
