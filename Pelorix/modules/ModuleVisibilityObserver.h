#pragma once

#include <functional>
#include <map>

#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"
#include "platform/Subscription.h"

namespace pelorix {

using ModulePlacementMap = std::map<ModuleIdentity, ModulePlacement>;

// Subscribes to the preferences' published placements: the callback gets the current map at
// once and every later one, on the main thread.
using ModulePlacementsSubscribe =
    std::function<platform::Subscription(std::function<void(const ModulePlacementMap&)>)>;

// Turns the placements into "shown" or "hidden" for one module (a missing entry reads as
// shown) and reports every change. Main thread only.
class ModuleVisibilityObserver {
public:
    ModuleVisibilityObserver(ModuleIdentity identity, ModulePlacementsSubscribe subscribe,
                             std::function<void(bool)> setVisible);
    ~ModuleVisibilityObserver() = default;
    ModuleVisibilityObserver(const ModuleVisibilityObserver&) = delete;
    ModuleVisibilityObserver& operator=(const ModuleVisibilityObserver&) = delete;

    // Reports the current visibility at once when it is shown.
    void start();
    // Reports hidden when it had reported shown.
    void stop();

    bool isVisible() const { return isVisible_; }

private:
    void deliver(bool visible);

    ModuleIdentity identity_;
    ModulePlacementsSubscribe subscribe_;
    std::function<void(bool)> setVisible_;
    platform::Subscription observation_;
    bool isVisible_ = false;
};

}  // namespace pelorix
