#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "platform/Subscription.h"

namespace pelorix::views {

class PeakRowView;
class UsageHeroStageView;

// The graphics popover: the hero stage and its peak row, 320 × 147. Escape closes it. Reduce
// motion settles the hero stage.
class GPUPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    GPUPopoverView(GPUUtilizationViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

    UsageHeroStageView* heroStage() const { return hero_; }
    PeakRowView* peakRow() const { return peak_; }

    void setReduceMotion(bool reduceMotion) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> dismiss_;
    UsageHeroStageView* hero_ = nullptr;
    PeakRowView* peak_ = nullptr;
    platform::Subscription subscription_;
};

}  // namespace pelorix::views
