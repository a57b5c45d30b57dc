/*
 * Draws the memory breakdown as a segmented capsule and provides the dot and legend line that go
 * with it. The bar keeps the rows it was last given, and each paint works out the segments again
 * from the current width, so a resize needs no extra bookkeeping. Bar and legend take their
 * colours from the same lookup by component, which keeps a segment and its dot alike.
 */
#include "Pelorix/memory-disk-battery/views/MemoryBreakdownBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/modules/views/PopoverSections.h"

namespace pelorix::views {

namespace {

constexpr double cachedGap = 3;

// NaN is caught before std::clamp, which would return it unchanged and spoil the segment
// positions.
double clampedFraction(double fraction) {
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

// The faint label colours of the track and of a dot without a colour.
QColor quaternaryLabel(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.18);
}
// Stronger than the 0.18 above; the bar uses it for its track when contrast is increased.
QColor tertiaryLabel(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.3);
}

}  // namespace

MemoryBreakdownBar::MemoryBreakdownBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MemoryBreakdownBar::setRows(std::vector<MemoryBreakdownRowPresentation> rows) {
    // Equal rows cause no repaint, so the same breakdown can be set on every published state.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    update();
}

void MemoryBreakdownBar::setIncreasedContrast(bool increased) {
    increasedContrast_ = increased;
    update();
}

const PaletteColor& MemoryBreakdownBar::color(MemoryBreakdownComponent component) {
    // The component's numeric value is the index, so the accents must stay in the order of the
    // enum. The returned reference points into that table, which must outlive the call.
    return ModulePalette::memoryBreakdownAccents()[static_cast<std::size_t>(component)];
}

// Used components follow each other in row order, while cached files are placed after them
// wherever their row stands. At width 296 with fractions 0.25, 0.125 and 0.125, the segments start
// at 0, 74 and 111; cached files at 0.25 start at 148 + 3 = 151 and are 74 wide. Without a cached
// row, only the used segments are returned.
std::vector<MemoryBreakdownBar::Segment> MemoryBreakdownBar::segments(
    const std::vector<MemoryBreakdownRowPresentation>& rows, double width) {
    std::vector<Segment> segments;
    double usedTotal = 0;
    double x = 0;
    for (const auto& row : rows) {
        if (row.component == MemoryBreakdownComponent::cachedFiles) continue;
        const double segmentWidth = width * clampedFraction(row.capacityFraction);
        segments.push_back({row.component, x, segmentWidth});
        x += segmentWidth;
        usedTotal += row.capacityFraction;
    }
    auto cached = std::find_if(rows.begin(), rows.end(),
                               [](const auto& row) { return row.component == MemoryBreakdownComponent::cachedFiles; });
    if (cached != rows.end()) {
        segments.push_back({MemoryBreakdownComponent::cachedFiles, clampedFraction(usedTotal) * width + cachedGap,
                            width * clampedFraction(cached->capacityFraction)});
    }
    return segments;
}

void MemoryBreakdownBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    // The clip must be set before any fill: segments are plain rectangles, and it rounds the ends
    // and cuts a cached segment that runs past the width.
    painter.setClipPath(capsule);
    // The track is filled first and stays visible in the gap and in the unused part.
    painter.fillRect(bounds, increasedContrast_ ? tertiaryLabel(palette()) : quaternaryLabel(palette()));
    const bool dark = isDarkAppearance(*this);
    for (const auto& segment : segments(rows_, bounds.width())) {
        painter.fillRect(QRectF(segment.x, 0, segment.width, bounds.height()),
                         resolvedColor(color(segment.component), dark));
    }
}

PaletteDot::PaletteDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(7, 7);
}

void PaletteDot::setColor(std::optional<PaletteColor> color) {
    color_ = std::move(color);
    update();
}

void PaletteDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Colours are resolved at paint time, so the dot follows the widget's current appearance.
    painter.setBrush(color_ ? resolvedColor(*color_, isDarkAppearance(*this)) : quaternaryLabel(palette()));
    painter.drawEllipse(QRectF(rect()));
}

// Starts with empty texts and a faint dot; setRow() fills it and can be called again to reuse the
// line.
MemoryLegendRow::MemoryLegendRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot_ = new PaletteDot(this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    title_ = popoverSecondaryLabel(QString(), this);
    row->addWidget(title_);
    row->addStretch(1);
    value_ = new QLabel(this);
    QFont valueFont = value_->font();
    valueFont.setPixelSize(11);
    value_->setFont(withMonospacedDigits(valueFont));
    row->addWidget(value_);
}

void MemoryLegendRow::setRow(const MemoryBreakdownRowPresentation& row) {
    dot_->setColor(MemoryBreakdownBar::color(row.component));
    title_->setText(QString::fromStdString(row.title));
    value_->setText(QString::fromStdString(row.valueText));
    setAccessibleName(QString::fromStdString(row.accessibilityLabel));
}

}  // namespace pelorix::views
