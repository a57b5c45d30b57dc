#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

#include "Pelorix/cpu-gpu/EasedTransition.h"
#include "Pelorix/cpu-gpu/RollingFigure.h"
#include "Pelorix/cpu-gpu/views/FrameTicker.h"

#include "Pelorix/memory-disk-battery/BatteryIndicator.h"
#include "Pelorix/memory-disk-battery/BatteryPresentation.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "platform/Subscription.h"

class QGridLayout;
class QLabel;

namespace pelorix::views {

// The battery's portrait: its level symbol, the charge in large digits, the charging state, the
// charge bar and, with nothing measured, why. One element for screen readers. A new charge rolls
// its digits and eases the bar over a quarter second, unless reduce motion is on.
class BatteryPortrait final : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    explicit BatteryPortrait(QWidget* parent = nullptr, Now now = [] { return std::chrono::system_clock::now(); });
    void setPresentation(BatteryPopoverPresentation presentation);
    void setIncreasedContrast(bool increased);
    void setReduceMotion(bool reduceMotion);
    const BatteryPopoverPresentation& presentation() const { return presentation_; }
    bool isAnimating() const { return ticker_.isActive(); }
    // The charge texts drawn now: two while the figure rolls to a new charge, else one.
    std::vector<RollingFigureLine> currentChargeLines() const { return figure_.linesAt(now_()); }
    // The filled share of the bar drawn now, 0 to 1; none without a charge.
    std::optional<double> currentBarFraction() const { return barFraction_.valueAt(now_()); }

    // The charge bar's rectangle, 7 high across the full width.
    QRectF chargeBarRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isMoving() const;

    Now now_;
    BatteryPopoverPresentation presentation_;
    RollingFigure figure_;
    EasedOptionalValue barFraction_;
    bool increasedContrast_ = false;
    bool reduceMotion_ = false;
    FrameTicker ticker_{*this, [this] { return isMoving(); }};
};

// The battery popover: the portrait and, for a measured battery, the Details block. 320 × 192 with
// details, 320 × 107 without. Escape closes it.
class BatteryPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    BatteryPopoverView(BatteryViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr,
                       BatteryPortrait::Now now = [] { return std::chrono::system_clock::now(); });

    void setReduceMotion(bool reduceMotion) override;

    BatteryPortrait* portrait() const { return portrait_; }
    QWidget* details() const { return details_; }
    // The value label of detail row `index` (time remaining, cycle count, condition).
    QLabel* detailValue(int index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const BatteryViewModel::PublishedState& published);

    std::function<void()> dismiss_;
    BatteryPortrait* portrait_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* details_ = nullptr;
    std::vector<QWidget*> detailRows_;
    std::vector<QLabel*> detailValues_;
    platform::Subscription subscription_;
};

}  // namespace pelorix::views
