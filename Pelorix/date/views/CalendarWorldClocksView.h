#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Pelorix/world-clocks/WorldClockPresentation.h"

class QScrollArea;

namespace pelorix::views {

// "World Clocks" in the calendar popover: one 72-point row per clock with its time, day offset
// and sun and moon times; two rows show at once and the rest scroll. New times (every minute)
// are written into the rows already there, so the list keeps its scrolled place.
class CalendarWorldClocksView final : public QWidget {
public:
    static constexpr int rowHeight = 72;
    static constexpr int visibleRows = 2;

    explicit CalendarWorldClocksView(const std::vector<WorldClockPresentation>& rows, QWidget* parent = nullptr);

    // The clocks as they are now: in place for the same number of clocks, else rows anew.
    void setRows(const std::vector<WorldClockPresentation>& rows);

    QScrollArea* scrollArea() const { return scrollArea_; }
    std::vector<QWidget*> rows() const;

private:
    struct Row;
    void rebuild(const std::vector<WorldClockPresentation>& rows);

    QScrollArea* scrollArea_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace pelorix::views
