#pragma once

#include "Pelorix/modules/ModuleTextMeasuring.h"

namespace pelorix::views {

// Text widths in the strip's real fonts.
class QtModuleTextMeasurer final : public ModuleTextMeasuring {
public:
    double width(std::string_view text, ModuleTextFont font) const override;

    // One per process; stateless.
    static const QtModuleTextMeasurer& shared();
};

}  // namespace pelorix::views
