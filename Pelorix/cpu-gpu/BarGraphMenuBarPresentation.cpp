/*
 * Turns the stored text of a menu bar choice into a presentation, with the bar as the answer when
 * nothing is stored or the text is unknown.
 */
#include "Pelorix/cpu-gpu/BarGraphMenuBarPresentation.h"

namespace pelorix {

CPUMenuBarPresentation cpuMenuBarPresentation(const std::optional<std::string>& storedValue) {
    if (!storedValue) return CPUMenuBarPresentation::bar;
    // These two texts are mapped by hand before the general lookup; the GPU setting has no such
    // mappings.
    if (*storedValue == "text") return CPUMenuBarPresentation::bar;
    if (*storedValue == "textAndGraph") return CPUMenuBarPresentation::barAndGraph;
    return menuBarPresentationFromRawValue<CPUMenuBarPresentation>(*storedValue).value_or(CPUMenuBarPresentation::bar);
}

GPUMenuBarPresentation gpuMenuBarPresentation(const std::optional<std::string>& storedValue) {
    if (!storedValue) return GPUMenuBarPresentation::bar;
    return menuBarPresentationFromRawValue<GPUMenuBarPresentation>(*storedValue).value_or(GPUMenuBarPresentation::bar);
}

}  // namespace pelorix
