#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "Pelorix/modules/ModuleTextMeasuring.h"

namespace pelorix::views {

// Text widths in the strip's real fonts. The strip's fonts are fixed for the life of the
// program, and each status item measures the same few texts on every sample to size itself, so
// widths are remembered per text: shaping them again each second was a good part of what the
// program cost with every popover closed.
class QtModuleTextMeasurer final : public ModuleTextMeasuring {
public:
    double width(std::string_view text, ModuleTextFont font) const override;

    // One per process; any thread.
    static const QtModuleTextMeasurer& shared();

private:
    static double measure(std::string_view text, ModuleTextFont font);

    // Bounded: texts that carry changing figures must not grow it without end.
    static constexpr std::size_t rememberedWidths = 256;
    mutable std::mutex lock_;
    mutable std::unordered_map<std::string, double> statusRowWidths_;
};

}  // namespace pelorix::views
