#pragma once

namespace pelorix {

// A view a module builds for its popover or its settings page, type-erased so that the pure
// module code can hand it along; only the views layer knows what is inside
// (see views/ModuleWidgetContent.h).
class ModuleViewContent {
public:
    virtual ~ModuleViewContent() = default;
};

}  // namespace pelorix
