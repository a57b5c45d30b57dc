#pragma once

#include <QEvent>
#include <QObject>
#include <map>

namespace pelorix::views {

// Counts the paint events Qt delivers to the widgets it is installed on.
class PaintCounter final : public QObject {
public:
    std::map<const QObject*, int> paints;

    int total() const {
        int sum = 0;
        for (const auto& [watched, count] : paints) sum += count;
        return sum;
    }
    void reset() { paints.clear(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) paints[watched] += 1;
        return false;
    }
};

}  // namespace pelorix::views
