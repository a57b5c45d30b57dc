#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/memory-disk-battery/MemoryUsageIndicator.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "platform/Subscription.h"

class QLabel;

namespace pelorix::views {

class MemoryBreakdownBar;
class MemoryLegendRow;
class PaletteDot;
class PeakRowView;
class TopProcessesSection;
class UsageHeroStageView;

// The memory popover, 320 × 504: the hero stage with its peak row, the top processes by resident
// memory, the breakdown bar with its legend, and the pressure and swap rows. Escape closes it.
class MemoryPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    MemoryPopoverView(MemoryUsageViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

    UsageHeroStageView* heroStage() const { return hero_; }
    MemoryBreakdownBar* breakdownBar() const { return bar_; }
    QLabel* breakdownGuidance() const { return breakdownGuidance_; }
    QWidget* pressureRow() const { return pressureRow_; }
    QWidget* swapRow() const { return swapRow_; }
    TopProcessesSection* topProcesses() const { return topProcesses_; }

    // The hero stage stands still while reduce motion is on.
    void setReduceMotion(bool reduceMotion) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const MemoryUsageViewModel::PublishedState& published);

    std::function<void()> dismiss_;
    UsageHeroStageView* hero_ = nullptr;
    PeakRowView* peak_ = nullptr;
    TopProcessesSection* topProcesses_ = nullptr;
    QLabel* breakdownGuidance_ = nullptr;
    MemoryBreakdownBar* bar_ = nullptr;
    QWidget* legend_ = nullptr;
    std::vector<MemoryLegendRow*> legendRows_;
    QWidget* pressureRow_ = nullptr;
    PaletteDot* pressureDot_ = nullptr;
    QLabel* pressureTitle_ = nullptr;
    QLabel* pressureGuidance_ = nullptr;
    QWidget* swapRow_ = nullptr;
    QLabel* swapValue_ = nullptr;
    QLabel* swapDetail_ = nullptr;
    platform::Subscription subscription_;
};

}  // namespace pelorix::views
