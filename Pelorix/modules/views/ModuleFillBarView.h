#pragma once

#include <QWidget>

namespace pelorix::views {

// A thin vertical bar filled from the bottom to a fraction, over a faint track.
class ModuleFillBarView final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleFillBarView(QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    // Taken as given; the status view clamps it.
    void setFraction(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

}  // namespace pelorix::views
