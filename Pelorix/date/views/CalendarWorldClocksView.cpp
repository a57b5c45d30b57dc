/*
 * Shows world clocks as a titled, scrolling list, each with its name, time, day offset and rise
 * and set times. Each row keeps pointers to its labels, so a new minute only rewrites texts.
 * setRows() does this as long as the number of clocks is unchanged; otherwise rebuild() replaces
 * the whole list and restores the scroll position. The widgets belong to the list inside the
 * scroll area, while rows_ holds only the records that point to them.
 */
#include "Pelorix/date/views/CalendarWorldClocksView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Pelorix/date/views/AgendaRowParts.h"
#include "Pelorix/modules/views/PopoverSections.h"
#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

namespace {

enum class SkyGlyph { sunOverHorizon, moonAndStars };

// The sun rising over a horizon, or a crescent moon with a star, 13 points wide.
class SkyGlyphView final : public QWidget {
public:
    // The shapes below use fixed coordinates for this 13 × 11 area and do not scale with the
    // widget.
    explicit SkyGlyphView(SkyGlyph glyph) : glyph_(glyph) { setFixedSize(13, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = agendaSecondaryTextColor(palette());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        if (glyph_ == SkyGlyph::sunOverHorizon) {
            QPainterPath sun;
            sun.moveTo(2.5, 8);
            // The ellipse is centred at y 8, so the arc starts at the point moved to above and
            // sweeps clockwise over the top to (10.5, 8). Closing it draws a flat base, one unit
            // above the horizon bar at y 9.
            sun.arcTo(QRectF(2.5, 3, 8, 10), 180, -180);
            sun.closeSubpath();
            painter.drawPath(sun);
            painter.drawRect(QRectF(0, 9, 13, 1.2));
        } else {
            QPainterPath moon;
            moon.addEllipse(QRectF(1, 1.5, 8.5, 8.5));
            QPainterPath bite;
            bite.addEllipse(QRectF(4, 0, 8, 8));
            // Cutting a circle shifted up and to the right out of the moon leaves a crescent, open
            // towards the star.
            painter.drawPath(moon.subtracted(bite));
            painter.drawEllipse(QRectF(10, 6.5, 2, 2));
        }
    }

private:
    SkyGlyph glyph_;
};

QLabel* secondaryLabel(bool semibold = false) {
    auto* label = new QLabel;
    QFont font = caption2Font(label->font());
    if (semibold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    useSecondaryText(*label);
    return label;
}

// Adds the glyph and an empty label to the column and returns the label, so the row can fill it in
// later.
QLabel* skyLine(QVBoxLayout* column, SkyGlyph glyph) {
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    line->addWidget(new SkyGlyphView(glyph));
    auto* text = secondaryLabel();
    line->addWidget(text);
    line->addStretch(1);
    column->addLayout(line);
    return text;
}

QString riseAndSet(const std::string& rise, const std::string& set) {
    return QStringLiteral("\u2191 ") + QString::fromStdString(rise) + QStringLiteral("   \u2193 ") +
           QString::fromStdString(set);
}

}  // namespace

// One clock's row and the texts a new minute rewrites.
struct CalendarWorldClocksView::Row {
    // None of these pointers own anything. The widget belongs to the parent given to the
    // constructor and the labels to the widget, so destroying a Row deletes nothing on screen.
    QWidget* widget = nullptr;
    ElidedLabel* label = nullptr;
    QLabel* city = nullptr;
    QLabel* time = nullptr;
    QLabel* dayOffset = nullptr;
    QLabel* sun = nullptr;
    QLabel* moon = nullptr;

    explicit Row(QWidget* parent) : widget(new QWidget(parent)) {
        // All rows share one height, from which rebuild() works out the height of the scroll area.
        widget->setFixedHeight(rowHeight);
        // One clock to the user: read by its accessibility label, not as its parts.
        platform::views::presentAsOneElement(*widget, QAccessible::ListItem);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(4);

        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        label = new ElidedLabel(QString());
        QFont labelFont = calloutFont(label->font());
        labelFont.setWeight(QFont::DemiBold);
        label->setFont(labelFont);
        names->addWidget(label);
        city = secondaryLabel();
        names->addWidget(city);
        // The names take all the spare width, which pushes the time and the day offset to the
        // right edge.
        top->addLayout(names, 1);
        top->addSpacing(8);
        time = new QLabel;
        QFont timeFont = calloutFont(time->font());
        timeFont.setStyleHint(QFont::Monospace);
        time->setFont(timeFont);
        top->addWidget(time, 0, Qt::AlignTop);
        dayOffset = secondaryLabel(true);
        top->addWidget(dayOffset, 0, Qt::AlignTop);
        column->addLayout(top);
        sun = skyLine(column, SkyGlyph::sunOverHorizon);
        moon = skyLine(column, SkyGlyph::moonAndStars);
    }

    // Writes every text afresh, so a row can be handed a different clock and nothing of the
    // earlier one remains.
    void show(const WorldClockPresentation& clock) const {
        label->setText(QString::fromStdString(clock.labelText));
        city->setText(QString::fromStdString(clock.cityName));
        // A clock labelled with its city's own name shows that name once.
        city->setVisible(clock.cityName != clock.labelText);
        time->setText(QString::fromStdString(clock.timeText));
        dayOffset->setText(QString::fromStdString(clock.relativeDayOffsetText.value_or("")));
        // Without an offset the label is hidden as well as emptied, so it takes no space beside
        // the time.
        dayOffset->setVisible(clock.relativeDayOffsetText.has_value());
        sun->setText(riseAndSet(clock.sunriseText, clock.sunsetText));
        moon->setText(riseAndSet(clock.moonriseText, clock.moonsetText));
        widget->setAccessibleName(QString::fromStdString(clock.accessibilityLabel));
    }
};

CalendarWorldClocksView::CalendarWorldClocksView(const std::vector<WorldClockPresentation>& rows, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(popoverHeadingLabel(QStringLiteral("World Clocks"), this));
    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(scrollArea_);
    // Comes last because rebuild() uses scrollArea_ straight away.
    rebuild(rows);
}

// The pointers are good until the next rebuild, which deletes these widgets with their list.
std::vector<QWidget*> CalendarWorldClocksView::rows() const {
    std::vector<QWidget*> widgets;
    for (const auto& row : rows_) widgets.push_back(row->widget);
    return widgets;
}

void CalendarWorldClocksView::setRows(const std::vector<WorldClockPresentation>& rows) {
    // Rows are matched by position only. Clocks that merely change order keep their widgets and
    // swap texts; one more or one fewer rebuilds the list.
    if (rows.size() != rows_.size()) {
        rebuild(rows);
        return;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) rows_[index]->show(rows[index]);
}

void CalendarWorldClocksView::rebuild(const std::vector<WorldClockPresentation>& rows) {
    // Read before the list is replaced, because the new list would otherwise lose the user's
    // place.
    const int scrolled = scrollArea_->verticalScrollBar()->value();
    // Drops only the records; the old widgets stay until setWidget() deletes their list.
    rows_.clear();
    auto* list = new QWidget;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // Dividers go between rows, so three clocks get two and a single clock gets none.
        if (index > 0) stack->addWidget(popoverDivider(list));
        auto row = std::make_unique<Row>(list);
        row->show(rows[index]);
        stack->addWidget(row->widget);
        rows_.push_back(std::move(row));
    }
    // Takes up any spare height, so the rows stay together at the top.
    stack->addStretch(1);
    scrollArea_->setWidget(list);  // deletes the previous list
    // The area grows with the list up to visibleRows rows; beyond that the rest is reached by
    // scrolling. With no clocks the height is 0.
    scrollArea_->setFixedHeight(rowHeight * int(std::min<std::size_t>(rows.size(), visibleRows)));
    // The scroll bar limits the value to its range, so an old position too far down for the list
    // is cut back.
    scrollArea_->verticalScrollBar()->setValue(scrolled);
}

}  // namespace pelorix::views
