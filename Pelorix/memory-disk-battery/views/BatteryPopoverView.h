#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/memory-disk-battery/BatteryIndicator.h"
#include "Pelorix/memory-disk-battery/BatteryPresentation.h"
#include "platform/Subscription.h"

class QGridLayout;
class QLabel;

namespace pelorix::views {

// The battery's portrait: its level symbol, the charge in large digits, the charging state, the
// charge bar and, with nothing measured, why. One element for screen readers.
class BatteryPortrait final : public QWidget {
    Q_OBJECT
public:
    explicit BatteryPortrait(QWidget* parent = nullptr);
    void setPresentation(BatteryPopoverPresentation presentation);
    void setIncreasedContrast(bool increased);
    const BatteryPopoverPresentation& presentation() const { return presentation_; }

    // The charge bar's rectangle, 7 high across the full width.
    QRectF chargeBarRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BatteryPopoverPresentation presentation_;
    bool increasedContrast_ = false;
};

// The battery popover: the portrait and, for a measured battery, the Details block. 320 × 192 with
// details, 320 × 107 without. Escape closes it.
class BatteryPopoverView final : public QWidget {
    Q_OBJECT
public:
    BatteryPopoverView(BatteryViewModel& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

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
