#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "platform/Subscription.h"

class QLabel;

namespace pelorix::views {

class UsageHeroStageView;

// The graphics popover: the hero stage and its peak row, 320 × 147. Escape closes it.
class GPUPopoverView final : public QWidget {
    Q_OBJECT
public:
    GPUPopoverView(GPUUtilizationViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

    UsageHeroStageView* heroStage() const { return hero_; }
    QLabel* peakLabel() const { return peak_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> dismiss_;
    UsageHeroStageView* hero_ = nullptr;
    QLabel* peak_ = nullptr;
    platform::Subscription subscription_;
};

}  // namespace pelorix::views
