/*
 * Builds the memory popover and refreshes it from each published memory state. The widgets are
 * created once, including a fixed set of legend lines, and later updates only change their texts,
 * colours and visibility. The subscription comes last in the constructor because its callback runs
 * apply(), which uses nearly all of them. apply() derives a separate presentation for each section
 * from the same state, so the sections agree with each other. The popover keeps the size set at
 * construction, and a closing stretch takes up the space that hidden parts leave.
 */
#include "Pelorix/memory-disk-battery/views/MemoryPopoverView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "Pelorix/cpu-gpu/views/PeakRowView.h"
#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"
#include "Pelorix/memory-disk-battery/MemoryPresentation.h"
#include "Pelorix/memory-disk-battery/views/MemoryBreakdownBar.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/TopProcessesPresentation.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PopoverSections.h"
#include "Pelorix/modules/views/TopProcessesSection.h"

namespace pelorix::views {

namespace {

// Passed as the minimum height for the guidance that stands in for the bar and legend.
constexpr int breakdownGuidanceMinimumHeight = 77;

// Uses the sample's process list when there is one; otherwise the state's kind decides between
// still collecting and unavailable.
TopProcessesState topProcessesOf(const MemoryUsageState& state) {
    if (const auto* sample = state.sample()) return sample->topProcesses;
    return state.kind() == MemoryUsageState::Kind::collecting ? TopProcessesState::collecting()
                                                              : TopProcessesState::unavailable();
}

// No level gives no colour, which PaletteDot paints in the faint label colour. The switch has no
// default, so the last return covers only values outside the three named levels.
std::optional<PaletteColor> pressureAccent(std::optional<MemoryPressureLevel> level) {
    if (!level) return std::nullopt;
    switch (*level) {
        case MemoryPressureLevel::normal: return namedPaletteColor("normalMemoryPressureAccent");
        case MemoryPressureLevel::warning: return namedPaletteColor("warningMemoryPressureAccent");
        case MemoryPressureLevel::critical: return namedPaletteColor("criticalMemoryPressureAccent");
    }
    return std::nullopt;
}

// Monospaced digits are for changing figures such as the swap value; the pressure title is a word
// and keeps the normal font.
QLabel* captionValueLabel(QWidget* parent, bool monospacedDigits) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(monospacedDigits ? withMonospacedDigits(font) : font);
    return label;
}

// Returns the row and hands its layout back through the reference, so the caller can fill it. The
// row has no accessible name of its own; apply() sets one that speaks for the whole line.
QWidget* silentRow(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

}  // namespace

MemoryPopoverView::MemoryPopoverView(MemoryUsageViewModel& viewModel, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    // The only place where the size is set, so every state has to fit the size given for the
    // collecting state.
    const auto size = MemoryUsageIndicator::popoverContentSize(MemoryUsageState::collecting());
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    auto* column = popoverColumn(*this);

    auto* heroBlock = new QVBoxLayout;
    heroBlock->setSpacing(6);
    hero_ = new UsageHeroStageView(MemoryHeroPresentation::make(MemoryUsageState::collecting(), {}).content(), this);
    heroBlock->addWidget(hero_);
    peak_ = new PeakRowView(QString::fromStdString(memoryHistoryDurationText(60)), this);
    heroBlock->addWidget(peak_);
    column->addLayout(heroBlock);

    column->addWidget(popoverDivider(this));
    topProcesses_ = new TopProcessesSection(
        TopProcessesPresentation::make(TopProcessesState::collecting(), TopProcessKind::memory), this);
    column->addWidget(topProcesses_);
    column->addWidget(popoverDivider(this));

    auto* breakdown = new QVBoxLayout;
    breakdown->setSpacing(6);
    breakdownGuidance_ = addPopoverSectionHeading(*breakdown, "Breakdown", breakdownGuidanceMinimumHeight, this);
    bar_ = new MemoryBreakdownBar(this);
    breakdown->addWidget(bar_);
    legend_ = new QWidget(this);
    auto* legendColumn = new QVBoxLayout(legend_);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(3);
    // One line for each known component, made up front; apply() pairs them with the breakdown rows
    // by index.
    for (std::size_t i = 0; i < allMemoryBreakdownComponents.size(); ++i) {
        legendRows_.push_back(new MemoryLegendRow(legend_));
        legendColumn->addWidget(legendRows_.back());
    }
    breakdown->addWidget(legend_);
    column->addLayout(breakdown);
    column->addWidget(popoverDivider(this));

    auto* pressureAndSwap = new QVBoxLayout;
    pressureAndSwap->setSpacing(6);
    pressureAndSwap->addWidget(popoverHeadingLabel("Pressure & Swap", this));
    QHBoxLayout* pressureLayout = nullptr;
    pressureRow_ = silentRow(this, pressureLayout);
    pressureLayout->addWidget(popoverSecondaryLabel("Memory Pressure", pressureRow_));
    pressureLayout->addStretch(1);
    pressureDot_ = new PaletteDot(pressureRow_);
    pressureLayout->addWidget(pressureDot_, 0, Qt::AlignVCenter);
    // The layout already puts its own spacing between dot and title, so only the difference to 5
    // is added: with a spacing of 4 this adds 1.
    pressureLayout->addSpacing(5 - pressureLayout->spacing());
    pressureTitle_ = captionValueLabel(pressureRow_, false);
    pressureLayout->addWidget(pressureTitle_);
    pressureAndSwap->addWidget(pressureRow_);
    pressureGuidance_ = popoverSecondaryLabel(QString(), this);
    pressureAndSwap->addWidget(pressureGuidance_);
    QHBoxLayout* swapLayout = nullptr;
    swapRow_ = silentRow(this, swapLayout);
    swapLayout->addWidget(popoverSecondaryLabel("Swap Used", swapRow_));
    swapLayout->addStretch(1);
    swapValue_ = captionValueLabel(swapRow_, true);
    swapLayout->addWidget(swapValue_);
    // A child of the row, so it is covered by the row's accessible name and can be hidden without
    // affecting the value beside it.
    swapDetail_ = popoverSecondaryLabel(QString(), swapRow_);
    swapLayout->addWidget(swapDetail_);
    pressureAndSwap->addWidget(swapRow_);
    column->addLayout(pressureAndSwap);
    column->addStretch(1);

    // The callback captures this and calls apply() on the widgets above, so it must not be
    // registered before they exist.
    subscription_ = viewModel.subscribePublishedState(
        [this](const MemoryUsageViewModel::PublishedState& published) { apply(published); });
}

void MemoryPopoverView::apply(const MemoryUsageViewModel::PublishedState& published) {
    const auto& state = published.usageState;
    // Made once for both the stage and the peak row, so the peak text belongs to the same samples
    // as the stage.
    const auto hero = MemoryHeroPresentation::make(state, published.history.samples);
    hero_->setContent(hero.content());
    peak_->setPeakText(QString::fromStdString(hero.peakText));
    topProcesses_->setPresentation(TopProcessesPresentation::make(topProcessesOf(state), TopProcessKind::memory));

    const auto breakdown = MemoryBreakdownPresentation::make(state);
    // Guidance replaces the bar and the legend together; exactly one of the two sides is visible.
    breakdownGuidance_->setVisible(breakdown.guidance.has_value());
    breakdownGuidance_->setText(QString::fromStdString(breakdown.guidance.value_or("")));
    bar_->setVisible(!breakdown.guidance);
    legend_->setVisible(!breakdown.guidance);
    bar_->setRows(breakdown.rows);
    // Stops at the shorter of the two lists. Lines without a matching row keep their earlier text,
    // which is not seen while guidance hides the legend.
    for (std::size_t i = 0; i < legendRows_.size() && i < breakdown.rows.size(); ++i) {
        legendRows_[i]->setRow(breakdown.rows[i]);
    }

    const auto pressure = MemoryPressurePresentation::make(state);
    pressureDot_->setColor(pressureAccent(pressure.level));
    pressureTitle_->setText(QString::fromStdString(pressure.title));
    pressureRow_->setAccessibleName(QString::fromStdString(pressure.accessibilityLabel));
    // Unlike the breakdown, pressure guidance appears below its row and does not replace it.
    pressureGuidance_->setVisible(pressure.guidance.has_value());
    pressureGuidance_->setText(QString::fromStdString(pressure.guidance.value_or("")));

    const auto swap = memorySwapTexts(state);
    swapValue_->setText(QString::fromStdString(swap.valueText));
    // Hidden when there is no detail, so the empty label takes no room in the row and the value
    // moves to the right edge.
    swapDetail_->setVisible(swap.detailText.has_value());
    swapDetail_->setText(QString::fromStdString(swap.detailText.value_or("")));
    swapRow_->setAccessibleName(QString::fromStdString(swap.accessibilityLabel));
}

void MemoryPopoverView::setReduceMotion(bool reduceMotion) { hero_->setReduceMotion(reduceMotion); }

// Escape ends here with or without a callback, and no member is used after the callback returns.
// Other keys go to QWidget.
void MemoryPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelorix::views
