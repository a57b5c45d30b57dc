#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/date/CalendarViewModel.h"

class QVBoxLayout;

namespace pelorix::views {

// A calendar colour in sRGB with its alpha as opacity.
QColor calendarColor(const EventColor& color);

// One line of text cut with an ellipsis rather than wrapped, however narrow the row.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A calendar's colour as a mark at the start of a row: the 4 × 36 rounded bar of a timed row or
// the 7 × 7 dot of an all-day row.
class CalendarColorMark final : public QWidget {
public:
    static CalendarColorMark* bar(const EventColor& color) { return new CalendarColorMark(color, QSize(4, 36), 2); }
    static CalendarColorMark* dot(const EventColor& color) { return new CalendarColorMark(color, QSize(7, 7), 3.5); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarColorMark(const EventColor& color, QSize size, double radius);

    QColor color_;
    double radius_;
};

enum class AgendaTextStyle { timed, allDay };
// The title over the time text, each on one line; the time in the secondary colour.
QVBoxLayout* agendaTextColumn(const CalendarViewModel::DayAgendaEvent& event, AgendaTextStyle style);

// Fonts relative to the application font, named after the text styles they stand for.
QFont headlineFont(const QFont& base);
QFont calloutFont(const QFont& base);
QFont captionFont(const QFont& base);
QFont caption2Font(const QFont& base);
// The secondary text colour of a palette.
QColor agendaSecondaryTextColor(const QPalette& palette);
// Draws the widget's text in the secondary colour.
void useSecondaryText(QWidget& widget);

}  // namespace pelorix::views
