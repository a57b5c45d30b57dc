#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "platform/Geometry.h"
#include "platform/StatusBar.h"

namespace pelorix {

// A module's status view as its controller sees it: it draws presentations, and its hostable
// content goes once into a status item or into The Ambrel. The views layer supplies it; once
// the content is destroyed the handle's calls do nothing.
class ModuleStatusView {
public:
    virtual ~ModuleStatusView() = default;

    virtual void apply(const ModuleIndicatorPresentation& presentation) = 0;
    virtual void setToolTip(std::optional<std::string> text) = 0;
    virtual void setAccessibilityLabel(const std::string& label) = 0;
    virtual std::unique_ptr<platform::StatusItemContent> takeContent() = 0;
};

// Makes a status view of the given size. `isSegment` marks a view that stands alone inside
// The Ambrel, where it acts as a button for assistive technologies.
using ModuleStatusViewFactory = std::function<std::unique_ptr<ModuleStatusView>(platform::Size size, bool isSegment)>;

}  // namespace pelorix
