/*
 * Draws the battery popover: a hand-painted portrait above a grid of detail labels. A published
 * state reaches apply(), which sizes the view, fills or hides the details and passes the
 * presentation on to the portrait. The portrait turns a changed charge into a rolling figure and
 * an easing bar, and paintEvent() samples both at the current time. Its ticker is given isMoving()
 * as its test, so new animation state has to be in place before the ticker is refreshed.
 */
#include "Pelorix/memory-disk-battery/views/BatteryPopoverView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Pelorix/cpu-gpu/views/RollingFigurePainting.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/HeroStagePainter.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbols.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/modules/views/PopoverSections.h"

namespace pelorix::views {

namespace {

constexpr double headerHeight = 34;  // the figure line; the state line sits 1 below it
constexpr double stateLineHeight = 14;
constexpr double portraitSpacing = 8;
constexpr double barHeight = 7;

// The bar's filled share: the charge limited to 0 … 1, an unreadable one as empty.
std::optional<double> barShare(std::optional<double> fraction) {
    // No charge stays distinct from a charge of 0, so the easing value can be empty too.
    if (!fraction) return std::nullopt;
    // NaN is tested first because std::clamp would return it unchanged and the bar would get a NaN
    // width. A charge of 1.2 gives 1 and -0.1 gives 0.
    return std::isnan(*fraction) ? 0 : std::clamp(*fraction, 0.0, 1.0);
}

const char* detailLabel(BatteryPopoverPresentation::Detail detail) {
    switch (detail) {
        case BatteryPopoverPresentation::Detail::timeRemaining: return "Time Remaining";
        case BatteryPopoverPresentation::Detail::cycleCount: return "Cycle Count";
        case BatteryPopoverPresentation::Detail::condition: return "Condition";
    }
    return "";
}

}  // namespace

// The figure and the bar start settled on the default presentation. This relies on presentation_
// being declared before them, since members are initialised in declaration order.
BatteryPortrait::BatteryPortrait(QWidget* parent, Now now)
    : QWidget(parent), now_(std::move(now)), figure_(RollingFigure::showing(presentation_.chargeValueText)),
      barFraction_(EasedOptionalValue::settledAt(barShare(presentation_.chargeFraction))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Both transitions need the old and the new charge, so presentation_ is replaced only after they
// are set up. An equal presentation returns early and leaves a running animation alone.
void BatteryPortrait::setPresentation(BatteryPopoverPresentation presentation) {
    if (presentation == presentation_) return;
    const bool guidanceChanged = presentation.guidance.has_value() != presentation_.guidance.has_value();
    const auto now = now_();
    figure_ = figure_.changedTo(presentation.chargeValueText, presentation_.chargeFraction, presentation.chargeFraction,
                                !reduceMotion_, now);
    barFraction_ = barFraction_.retargeted(barShare(presentation.chargeFraction), now, !reduceMotion_);
    presentation_ = std::move(presentation);
    setAccessibleName(QString::fromStdString(presentation_.accessibilityLabel));
    // sizeHint() depends only on whether guidance exists, so a layout pass is asked for when it
    // appears or goes, not when its wording changes.
    if (guidanceChanged) updateGeometry();
    ticker_.refresh();
    update();
}

// Settling replaces transitions that are under way, so the next paint shows the final charge at
// once. Turning reduce motion off again does not replay them.
void BatteryPortrait::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (reduceMotion_) {
        figure_ = figure_.settled();
        barFraction_ = EasedOptionalValue::settledAt(barShare(presentation_.chargeFraction));
    }
    ticker_.refresh();
    update();
}

// One reading of the clock serves both tests; the portrait moves until the slower of the two has
// settled.
bool BatteryPortrait::isMoving() const {
    const auto now = now_();
    return !reduceMotion_ && (!figure_.isSettled(now) || !barFraction_.isSettled(now));
}

// Contrast changes only the opacity of the bar's track, so a repaint is enough.
void BatteryPortrait::setIncreasedContrast(bool increased) {
    increasedContrast_ = increased;
    update();
}

// Without guidance the height is 34 + 1 + 14 + 8 + 7 = 64; guidance adds 8 + 14 and makes it 86.
// paintEvent() places its lines with the same constants, so a change to one needs the other.
QSize BatteryPortrait::sizeHint() const {
    double height = headerHeight + 1 + stateLineHeight + portraitSpacing + barHeight;
    if (presentation_.guidance) height += portraitSpacing + stateLineHeight;
    return {296, static_cast<int>(std::ceil(height))};
}

// The bar's top is at 34 + 1 + 14 + 8 = 57. Its width follows the widget, not the 296 of the size
// hint.
QRectF BatteryPortrait::chargeBarRect() const {
    return {0, headerHeight + 1 + stateLineHeight + portraitSpacing, static_cast<double>(width()), barHeight};
}

void BatteryPortrait::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    const QColor ink = resolvedColor(ModulePalette::moduleInk(), dark);
    const QColor shadow = palette().color(QPalette::Window);

    QFont valueFont = font();
    valueFont.setPixelSize(28);
    valueFont.setWeight(QFont::DemiBold);
    valueFont = withMonospacedDigits(valueFont);
    const QFontMetricsF valueMetrics(valueFont);
    // The symbol, the digits and the unit share this baseline, which puts the top of the large
    // font's ascent at the widget's top edge.
    const double baseline = valueMetrics.ascent();
    const double symbolHeight = 12;
    const std::string symbol = presentation_.symbolName();
    // The symbol is never narrower than it is high: a ratio of 2 gives 24 and starts the figure at
    // 28, while a ratio of 0.5 still gives 12.
    const double symbolWidth = symbolHeight * std::max(1.0, moduleSymbolAspectRatio(symbol));
    paintModuleSymbol(painter, symbol, QRectF(0, baseline - symbolHeight, symbolWidth, symbolHeight), ink, true);
    double x = symbolWidth + 4;
    painter.setFont(valueFont);
    // Taken once, so the digits and the bar show the same instant of the animation.
    const auto now = now_();
    paintRollingFigure(painter, figure_.linesAt(now), QPointF(x, baseline), width(),
                       [&](const QPointF& at, const QString& text) { paintHaloedText(painter, at, text, ink, shadow); });
    // The advance is that of the new charge text, even while the old one is still rolling out, so
    // the unit stands at its final place from the first frame.
    x += valueMetrics.horizontalAdvance(QString::fromStdString(presentation_.chargeValueText)) + 4;
    QFont smallFont = font();
    smallFont.setPixelSize(11);
    if (!presentation_.chargeUnitText.empty()) {
        QFont unitFont = smallFont;
        unitFont.setWeight(QFont::Medium);
        painter.setFont(unitFont);
        painter.setPen(withOpacity(ink, 0.6));
        painter.drawText(QPointF(x, baseline), QString::fromStdString(presentation_.chargeUnitText));
    }
    QFont stateFont = smallFont;
    stateFont.setWeight(QFont::Medium);
    painter.setFont(stateFont);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(QRectF(0, headerHeight + 1, width(), stateLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(presentation_.stateText));

    const QRectF bar = chargeBarRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), increasedContrast_ ? 0.3 : 0.18));
    painter.drawRoundedRect(bar, barHeight / 2, barHeight / 2);
    // Without a charge only the track shows. At a width of 296 a fraction of 0.25 fills 74.
    if (const auto fraction = barFraction_.valueAt(now)) {
        painter.setBrush(resolvedColor(ModulePalette::moduleCore(), dark));
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * *fraction, barHeight), barHeight / 2,
                                barHeight / 2);
    }
    // The guidance starts 8 below the bar, at 72, and ends at 86, the height that sizeHint()
    // reserves for it.
    if (presentation_.guidance) {
        painter.setFont(captionFont(font()));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRectF(0, bar.bottom() + portraitSpacing, width(), stateLineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(*presentation_.guidance));
    }
}

BatteryPopoverView::BatteryPopoverView(BatteryViewModel& viewModel, std::function<void()> dismiss, QWidget* parent,
                                       BatteryPortrait::Now now)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    auto* column = popoverColumn(*this);
    portrait_ = new BatteryPortrait(this, std::move(now));
    column->addWidget(portrait_);
    divider_ = popoverDivider(this);
    column->addWidget(divider_);
    details_ = new QWidget(this);
    auto* detailsColumn = new QVBoxLayout(details_);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(6);
    detailsColumn->addWidget(popoverHeadingLabel("Details", details_));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(9);
    // Row i takes the label of the Detail with value i, while apply() fills values by position.
    // The two match only if detailRows keeps the order of the enum.
    for (int i = 0; i < 3; ++i) {
        auto* label = popoverSecondaryLabel(detailLabel(static_cast<BatteryPopoverPresentation::Detail>(i)), details_);
        auto* value = new QLabel(details_);
        value->setFont(withMonospacedDigits(value->font()));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
        detailValues_.push_back(value);
    }
    grid->setColumnStretch(1, 1);
    detailsColumn->addLayout(grid);
    column->addWidget(details_);
    column->addStretch(1);

    // Subscribing comes last because apply() uses the portrait, the divider, the details block and
    // the value labels.
    subscription_ = viewModel.subscribePublishedState(
        [this](const BatteryViewModel::PublishedState& published) { apply(published); });
}

// An index outside the rows, such as -1 or 3, gives null. The sign is checked before the cast to
// an unsigned type.
QLabel* BatteryPopoverView::detailValue(int index) const {
    return index >= 0 && index < static_cast<int>(detailValues_.size()) ? detailValues_[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

void BatteryPopoverView::apply(const BatteryViewModel::PublishedState& published) {
    const auto& state = published.usageState;
    const auto size = BatteryIndicator::popoverContentSize(state);
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    auto presentation = BatteryPopoverPresentation::make(state);
    // With no rows the divider and the block are hidden together; the labels keep their last texts
    // meanwhile.
    const bool hasDetails = !presentation.detailRows.empty();
    divider_->setVisible(hasDetails);
    details_->setVisible(hasDetails);
    for (std::size_t i = 0; i < presentation.detailRows.size() && i < detailValues_.size(); ++i) {
        const auto& row = presentation.detailRows[i];
        detailValues_[i]->setText(QString::fromStdString(row.valueText));
        detailValues_[i]->setAccessibleName(QString::fromStdString(row.accessibilityLabel));
    }
    // The presentation is moved away here, so the rows have to be read before this.
    portrait_->setPresentation(std::move(presentation));
}

void BatteryPopoverView::setReduceMotion(bool reduceMotion) { portrait_->setReduceMotion(reduceMotion); }

// Escape is consumed even without a dismiss callback, and no member is touched after the callback
// returns. Other keys get QWidget's usual handling.
void BatteryPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelorix::views
