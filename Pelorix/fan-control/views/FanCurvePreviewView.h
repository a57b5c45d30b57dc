#pragma once

#include <QWidget>
#include <string>

#include "Pelorix/fan-control/FanCurvePreviewModel.h"

namespace pelorix::views {

// The fan-curve preview: a 160-point line chart of target speed over control temperature with a
// dashed marker at the current reading. One accessibility element with a spoken summary.
class FanCurvePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit FanCurvePreviewView(QWidget* parent = nullptr);

    // `locale` is the user's locale (for the spoken temperatures).
    void setCurve(const FanTemperatureCurve& curve, RPMRange range, std::optional<double> currentTemperature,
                  const std::string& locale);
    const FanCurvePreviewModel& model() const { return model_; }

    // Where a value lands in the widget, for the painter and for tests.
    QRectF plotRect() const;
    QPointF position(double temperature, double rpm) const;

    QSize sizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FanCurvePreviewModel model_;
};

}  // namespace pelorix::views
