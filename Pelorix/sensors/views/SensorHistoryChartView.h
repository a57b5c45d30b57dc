#pragma once

#include <QWidget>

#include "Pelorix/sensors/SensorHistoryChart.h"

namespace pelorix::views {

// One measurement's last three minutes on its detail page: the range header, a 90-point plot that
// scales itself to the readings, and the caption. One accessibility element.
class SensorHistoryChartView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int plotHeight = 90;

    explicit SensorHistoryChartView(SensorHistoryChart chart, QWidget* parent = nullptr);

    const SensorHistoryChart& chart() const { return chart_; }
    // The readings after a new sample, drawn in place.
    void setChart(SensorHistoryChart chart);
    QRectF plotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SensorHistoryChart chart_;
};

}  // namespace pelorix::views
