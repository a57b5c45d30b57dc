/*
 * Lays out a month as weekday headers over rows of day buttons and keeps those buttons alive while
 * the dates stay the same. The constructor builds a cell for each day and stores it in row order,
 * which updateDays() relies on when it pairs new days with cells by index. If the dates or labels
 * differ it refuses, and the caller has to build a new grid. A click goes from the cell to the
 * select callback with the day the cell holds at that moment. Each resize chooses again between
 * short and compact weekday names.
 */
#include "Pelorix/date/views/CalendarMonthGridView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Pelorix/date/views/AgendaRowParts.h"
#include "platform/views/FocusRing.h"
#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

namespace {
constexpr double cornerRadius = 6;
constexpr double dotSide = 4;
constexpr double dotSpacing = 2;
constexpr int cellSpacing = 4;

QColor accentColor(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}
}  // namespace

// The argument is moved into day_ before the body runs, so the body must read day_ and not day.
MiniCalendarDayCell::MiniCalendarDayCell(CalendarViewModel::MiniCalendarDay day, QString accessibleDate, QWidget* parent)
    : QAbstractButton(parent), day_(std::move(day)) {
    // TabFocus lets the keyboard reach a day, while a mouse click selects it without taking the
    // focus. A missing day takes no focus at all.
    setFocusPolicy(day_.isMissing ? Qt::NoFocus : Qt::TabFocus);
    setEnabled(!day_.isMissing);
    setAccessibleName(day_.isMissing ? QString() : accessibleDate);
    // Read as the day it is, selected or not, rather than as the number and dots it draws.
    platform::views::presentAsOneElement(*this, QAccessible::Button);
    platform::views::setAccessiblySelected(*this, day_.isSelected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont number = font();
    number.setPointSizeF(10);
    number.setWeight(day_.isSelected ? QFont::DemiBold : QFont::Normal);
    setFont(number);
}

// Expects the date the cell was built with: the accessible name is not set again here, so another
// date would be read out wrongly. An equal day returns early and costs no repaint.
void MiniCalendarDayCell::setDay(CalendarViewModel::MiniCalendarDay day) {
    if (day == day_) return;
    day_ = std::move(day);
    setFocusPolicy(day_.isMissing ? Qt::NoFocus : Qt::TabFocus);
    setEnabled(!day_.isMissing);
    platform::views::setAccessiblySelected(*this, day_.isSelected);
    QFont number = font();
    number.setWeight(day_.isSelected ? QFont::DemiBold : QFont::Normal);
    setFont(number);
    update();
}

QSize MiniCalendarDayCell::sizeHint() const {
    const int content = fontMetrics().height() + int(dotSpacing) + int(dotSide);
    return {24, std::max(minimumCellHeight, content)};
}

void MiniCalendarDayCell::paintEvent(QPaintEvent*) {
    if (day_.isMissing) return;  // a date the zone skipped: an empty cell
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QColor accent = accentColor(palette());
    if (day_.isSelected) {
        QPainterPath square;
        square.addRoundedRect(box, cornerRadius, cornerRadius);
        painter.fillPath(square, accent);
    } else if (day_.isToday) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half the 1.5 pen falls outside the path, so the path moves in by 0.75 to keep the ring
        // inside the cell.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius, cornerRadius);
    }

    QColor ink = palette().color(QPalette::WindowText);
    if (day_.isSelected) {
        ink = Qt::white;
    } else if (!day_.isInDisplayedMonth) {
        ink = agendaSecondaryTextColor(palette());
        // Multiplied rather than set, so a colour that is already translucent gets fainter still:
        // an alpha of 0.6 becomes 0.33.
        ink.setAlphaF(ink.alphaF() * 0.55f);
    }
    const double lineHeight = fontMetrics().height();
    const double contentHeight = lineHeight + dotSpacing + dotSide;
    // The dots' space is counted even on a day without events, so the numbers across a week stay
    // on one line.
    const double top = (box.height() - contentHeight) / 2;
    painter.setPen(ink);
    painter.drawText(QRectF(0, top, box.width(), lineHeight), Qt::AlignCenter, QString::number(day_.dayNumber));

    const auto count = double(day_.eventDotColors.size());
    // Centres the row of dots. Three dots take 3 × 4 + 2 × 2 = 16, so in a cell 38 wide they start
    // at 11. With no dots, max() keeps the gap count from going to −1.
    double x = (box.width() - (count * dotSide + std::max(0.0, count - 1) * dotSpacing)) / 2;
    const double y = top + lineHeight + dotSpacing;
    for (const auto& color : day_.eventDotColors) {
        painter.setBrush(calendarColor(color));
        // Event colours may be close to the accent fill, so on the selected day each dot gets a
        // white edge.
        painter.setPen(day_.isSelected ? QPen(Qt::white, 1) : QPen(Qt::NoPen));
        painter.drawEllipse(QRectF(x, y, dotSide, dotSide));
        x += dotSide + dotSpacing;
    }
    // On the selected day's fill the ring takes the ink of its number.
    if (hasFocus()) platform::views::paintFocusRing(painter, box, cornerRadius, day_.isSelected ? ink : accent);
}

// Every date is compared before the first cell is touched, so a false result leaves the grid as it
// was. The size check comes first because the loop indexes cells_ by the positions in days.
bool CalendarMonthGridView::updateDays(const CalendarViewModel::MiniCalendar& calendar) {
    const auto days = calendar.allDays();
    if (calendar.weekdayLabels != weekdayLabels_ || days.size() != cells_.size()) return false;
    for (std::size_t index = 0; index < days.size(); ++index) {
        if (days[index].date != cells_[index]->day().date) return false;
    }
    for (std::size_t index = 0; index < days.size(); ++index) cells_[index]->setDay(days[index]);
    return true;
}

// The labels and cells are created without a parent. They become children of this view when their
// grid layout is added to outer, which is already installed on it, and are deleted with it.
CalendarMonthGridView::CalendarMonthGridView(const CalendarViewModel::MiniCalendar& calendar,
                                             const std::function<QString(CalendarInstant)>& accessibleDate,
                                             std::function<void(const CalendarViewModel::MiniCalendarDay&)> select,
                                             QWidget* parent)
    : QWidget(parent),
      weekdayLabels_(calendar.weekdayLabels),
      compactWeekdayLabels_(calendar.compactWeekdayLabels),
      weekCount_(int(calendar.weeks.size())) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);

    auto* labels = new QGridLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setHorizontalSpacing(cellSpacing);
    for (std::size_t index = 0; index < calendar.weekdayLabels.size(); ++index) {
        auto* label = new QLabel(QString::fromStdString(calendar.weekdayLabels[index]));
        QFont font = caption2Font(label->font());
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        useSecondaryText(*label);
        label->setAlignment(Qt::AlignCenter);
        // A long name must not widen its column past the popover's edge: the header takes the
        // column's width and shows a name that fits it (fitWeekdayHeaders).
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headers_.push_back(label);
        labels->addWidget(label, 0, int(index));
        labels->setColumnStretch(int(index), 1);
    }
    outer->addLayout(labels);

    auto* weeks = new QGridLayout;
    weeks->setContentsMargins(0, 0, 0, 0);
    weeks->setHorizontalSpacing(cellSpacing);
    weeks->setVerticalSpacing(cellSpacing);
    for (int row = 0; row < weekCount_; ++row) {
        const auto& week = calendar.weeks[std::size_t(row)];
        for (std::size_t column = 0; column < week.size(); ++column) {
            const auto& day = week[column];
            // Without a date formatter the cell gets an empty accessible name.
            auto* cell = new MiniCalendarDayCell(day, accessibleDate ? accessibleDate(day.date) : QString());
            // Reads the day from the cell at click time instead of capturing it here, since
            // setDay() may have given the cell new marks since then.
            connect(cell, &QAbstractButton::clicked, cell, [select, cell] {
                if (select) select(cell->day());
            });
            weeks->addWidget(cell, row, int(column));
            weeks->setColumnStretch(int(column), 1);
            cells_.push_back(cell);
        }
    }
    outer->addLayout(weeks);
}

void CalendarMonthGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitWeekdayHeaders();
}

void CalendarMonthGridView::fitWeekdayHeaders() {
    // Also guards the division by the number of columns below.
    if (headers_.empty()) return;
    const int columns = int(headers_.size());
    // The gaps between columns come off first: 292 wide with seven columns is (292 − 6 × 4) / 7,
    // which gives 38.
    const int columnWidth = (width() - (columns - 1) * cellSpacing) / columns;
    const QFontMetrics metrics(headers_.front()->font());
    // One name that is too wide switches the whole row, so short and compact names are never
    // mixed.
    bool shortNamesFit = true;
    for (const auto& name : weekdayLabels_) {
        if (metrics.horizontalAdvance(QString::fromStdString(name)) > columnWidth) shortNamesFit = false;
    }
    // Compact names are used only if there is one for each header; otherwise the short names stay,
    // even where they are too wide.
    const auto& names =
        shortNamesFit || compactWeekdayLabels_.size() != headers_.size() ? weekdayLabels_ : compactWeekdayLabels_;
    for (std::size_t index = 0; index < headers_.size() && index < names.size(); ++index) {
        headers_[index]->setText(QString::fromStdString(names[index]));
    }
}

}  // namespace pelorix::views
