#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "platform/Subscription.h"

class QLabel;
class QScrollArea;

namespace pelorix::views {

class CPUCoresGridView;
class CPULoadDialsView;
class PeakRowView;
class TopProcessesSection;
class UsageHeroStageView;

// The processor popover: hero stage with its peak row, the top processes, the cores by cluster
// and the load averages with the uptime, all rebuilt from every state the view model publishes.
// Escape closes it. Reduce motion settles the hero stage, the core rings and the load dials.
class CPUPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    CPUPopoverView(CPUUsageViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

    UsageHeroStageView* heroStage() const { return hero_; }
    CPUCoresGridView* coresGrid() const { return coresGrid_; }
    TopProcessesSection* topProcesses() const { return topProcesses_; }
    QLabel* coresGuidance() const { return coresGuidance_; }
    QLabel* uptimeLabel() const { return uptime_; }
    PeakRowView* peakRow() const { return peak_; }
    CPULoadDialsView* loadDials() const { return dials_; }

    void setReduceMotion(bool reduceMotion) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const CPUUsageViewModel::PublishedState& published);

    std::function<void()> dismiss_;
    UsageHeroStageView* hero_ = nullptr;
    PeakRowView* peak_ = nullptr;
    TopProcessesSection* topProcesses_ = nullptr;
    QLabel* coresGuidance_ = nullptr;
    QScrollArea* coresScroll_ = nullptr;
    CPUCoresGridView* coresGrid_ = nullptr;
    QWidget* loadBlock_ = nullptr;
    CPULoadDialsView* dials_ = nullptr;
    QLabel* uptime_ = nullptr;
    platform::Subscription subscription_;
};

}  // namespace pelorix::views
