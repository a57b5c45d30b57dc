#pragma once

#include <QWidget>

#include <vector>

#include "Pelorix/world-clocks/WorldClockPresentation.h"

class QScrollArea;

namespace pelorix::views {

// "World Clocks" in the calendar popover: one 72-point row per clock with its time, day offset
// and sun and moon times; two rows show at once and the rest scroll.
class CalendarWorldClocksView final : public QWidget {
public:
    static constexpr int rowHeight = 72;
    static constexpr int visibleRows = 2;

    explicit CalendarWorldClocksView(const std::vector<WorldClockPresentation>& rows, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return scrollArea_; }
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    QScrollArea* scrollArea_ = nullptr;
    std::vector<QWidget*> rows_;
};

}  // namespace pelorix::views
