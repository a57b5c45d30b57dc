#include "Pelorix/date/views/CalendarWorldClocksView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Pelorix/date/views/AgendaRowParts.h"
#include "Pelorix/modules/views/PopoverSections.h"

namespace pelorix::views {

namespace {

enum class SkyGlyph { sunOverHorizon, moonAndStars };

// The sun rising over a horizon, or a crescent moon with a star, 13 points wide.
class SkyGlyphView final : public QWidget {
public:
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
            sun.arcTo(QRectF(2.5, 3, 8, 10), 180, -180);
            sun.closeSubpath();
            painter.drawPath(sun);
            painter.drawRect(QRectF(0, 9, 13, 1.2));
        } else {
            QPainterPath moon;
            moon.addEllipse(QRectF(1, 1.5, 8.5, 8.5));
            QPainterPath bite;
            bite.addEllipse(QRectF(4, 0, 8, 8));
            painter.drawPath(moon.subtracted(bite));
            painter.drawEllipse(QRectF(10, 6.5, 2, 2));
        }
    }

private:
    SkyGlyph glyph_;
};

QLabel* secondaryLabel(const QString& text, bool semibold = false) {
    auto* label = new QLabel(text);
    QFont font = caption2Font(label->font());
    if (semibold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    useSecondaryText(*label);
    return label;
}

QHBoxLayout* skyLine(SkyGlyph glyph, const std::string& rise, const std::string& set) {
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    line->addWidget(new SkyGlyphView(glyph));
    line->addWidget(secondaryLabel(QStringLiteral("\u2191 ") + QString::fromStdString(rise) + QStringLiteral("   \u2193 ") +
                                   QString::fromStdString(set)));
    line->addStretch(1);
    return line;
}

QWidget* clockRow(const WorldClockPresentation& clock) {
    auto* row = new QWidget;
    row->setMinimumHeight(CalendarWorldClocksView::rowHeight - 8);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* label = new ElidedLabel(QString::fromStdString(clock.labelText));
    QFont labelFont = calloutFont(label->font());
    labelFont.setWeight(QFont::DemiBold);
    label->setFont(labelFont);
    names->addWidget(label);
    if (clock.cityName != clock.labelText) names->addWidget(secondaryLabel(QString::fromStdString(clock.cityName)));
    top->addLayout(names, 1);
    top->addSpacing(8);
    auto* time = new QLabel(QString::fromStdString(clock.timeText));
    QFont timeFont = calloutFont(time->font());
    timeFont.setStyleHint(QFont::Monospace);
    time->setFont(timeFont);
    top->addWidget(time, 0, Qt::AlignTop);
    if (clock.relativeDayOffsetText) {
        top->addWidget(secondaryLabel(QString::fromStdString(*clock.relativeDayOffsetText), true), 0, Qt::AlignTop);
    }
    column->addLayout(top);
    column->addLayout(skyLine(SkyGlyph::sunOverHorizon, clock.sunriseText, clock.sunsetText));
    column->addLayout(skyLine(SkyGlyph::moonAndStars, clock.moonriseText, clock.moonsetText));
    row->setAccessibleName(QString::fromStdString(clock.accessibilityLabel));
    row->setFixedHeight(CalendarWorldClocksView::rowHeight);
    return row;
}

}  // namespace

CalendarWorldClocksView::CalendarWorldClocksView(const std::vector<WorldClockPresentation>& rows, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(popoverHeadingLabel(QStringLiteral("World Clocks"), this));

    auto* list = new QWidget;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index > 0) stack->addWidget(popoverDivider(list));
        auto* row = clockRow(rows[index]);
        stack->addWidget(row);
        rows_.push_back(row);
    }
    stack->addStretch(1);
    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setWidget(list);
    scrollArea_->setFixedHeight(rowHeight * int(std::min<std::size_t>(rows.size(), visibleRows)));
    layout->addWidget(scrollArea_);
}

}  // namespace pelorix::views
