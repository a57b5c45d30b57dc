#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "Pelorix/memory-disk-battery/MemoryPresentation.h"
#include "Pelorix/modules/PaletteColor.h"

class QLabel;

namespace pelorix::views {

// The breakdown as one 10-point capsule: app, wired and compressed memory side by side from the
// left, then cached files 3 points further on, cut where the capsule ends. Silent for screen
// readers: the legend speaks the figures.
class MemoryBreakdownBar final : public QWidget {
    Q_OBJECT
public:
    explicit MemoryBreakdownBar(QWidget* parent = nullptr);

    void setRows(std::vector<MemoryBreakdownRowPresentation> rows);
    void setIncreasedContrast(bool increased);

    struct Segment {
        MemoryBreakdownComponent component;
        double x = 0;
        double width = 0;
    };
    // Where each segment goes for a bar `width` wide; the cached segment may run past the end.
    static std::vector<Segment> segments(const std::vector<MemoryBreakdownRowPresentation>& rows, double width);
    static const PaletteColor& color(MemoryBreakdownComponent component);

    QSize sizeHint() const override { return {296, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<MemoryBreakdownRowPresentation> rows_;
    bool increasedContrast_ = false;
};

// A 7-point dot in a palette colour, or in the faint label colour without one.
class PaletteDot final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteDot(QWidget* parent = nullptr);
    void setColor(std::optional<PaletteColor> color);
    const std::optional<PaletteColor>& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PaletteColor> color_;
};

// One legend line: the component's dot, its title, and its value on the right; one element for
// screen readers.
class MemoryLegendRow final : public QWidget {
    Q_OBJECT
public:
    explicit MemoryLegendRow(QWidget* parent = nullptr);
    void setRow(const MemoryBreakdownRowPresentation& row);

private:
    PaletteDot* dot_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
};

}  // namespace pelorix::views
