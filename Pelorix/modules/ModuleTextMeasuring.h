#pragma once

#include <string_view>

namespace pelorix {

// The fonts the status strip measures texts in.
enum class ModuleTextFont {
    statusRow,  // the text rows: the system's fixed-pitch font, 9 pt, semibold
};

// Text widths for the pure layout code; the views answer it with the real font metrics, tests
// with a fake. Widths are in points.
class ModuleTextMeasuring {
public:
    virtual ~ModuleTextMeasuring() = default;
    virtual double width(std::string_view text, ModuleTextFont font) const = 0;
};

}  // namespace pelorix
