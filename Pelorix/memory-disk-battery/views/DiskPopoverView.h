#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Pelorix/memory-disk-battery/DiskPresentation.h"
#include "Pelorix/memory-disk-battery/DiskUsageIndicator.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "platform/Subscription.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelorix::views {

class DiskHeroStageView;
class TopProcessesSection;

// A volume's space as a capsule: the faint track and, with a usable capacity, the used share in
// the disk's blue. Silent for screen readers: the row speaks the figures.
class DiskSpaceBar final : public QWidget {
    Q_OBJECT
public:
    explicit DiskSpaceBar(QWidget* parent = nullptr);
    void setUsedFraction(std::optional<double> fraction);
    std::optional<double> usedFraction() const { return usedFraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> usedFraction_;
};

// One Volumes row: name and kind, the space bar, then the used, available and total figures or
// why there are none; one element for screen readers.
class DiskVolumeRowView final : public QWidget {
    Q_OBJECT
public:
    explicit DiskVolumeRowView(const DiskVolumeRowPresentation& row, QWidget* parent = nullptr);
    DiskSpaceBar* spaceBar() const { return bar_; }

private:
    DiskSpaceBar* bar_ = nullptr;
};

// The disk popover: the hero stage with its window caption, the top processes by disk traffic and
// the mounted volumes. 320 wide; its height follows the number of volumes. Escape closes it.
class DiskPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    DiskPopoverView(DiskUsageViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

    DiskHeroStageView* heroStage() const { return hero_; }
    TopProcessesSection* topProcesses() const { return topProcesses_; }
    QLabel* volumesGuidance() const { return volumesGuidance_; }
    QScrollArea* volumesList() const { return volumesScroll_; }
    const std::vector<DiskVolumeRowView*>& volumeRows() const { return rowViews_; }

    // The hero stage stands still while reduce motion is on.
    void setReduceMotion(bool reduceMotion) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const DiskUsageViewModel::PublishedState& published);
    void showVolumes(const DiskVolumeListTexts& texts);

    std::function<void()> dismiss_;
    DiskHeroStageView* hero_ = nullptr;
    TopProcessesSection* topProcesses_ = nullptr;
    QLabel* volumesGuidance_ = nullptr;
    QScrollArea* volumesScroll_ = nullptr;
    QWidget* volumesContent_ = nullptr;
    QVBoxLayout* volumesLayout_ = nullptr;
    std::vector<DiskVolumeRowView*> rowViews_;
    std::optional<DiskVolumeListTexts> shownVolumes_;
    platform::Subscription subscription_;
};

}  // namespace pelorix::views
