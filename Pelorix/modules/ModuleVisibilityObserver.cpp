#include "Pelorix/modules/ModuleVisibilityObserver.h"

namespace pelorix {

ModuleVisibilityObserver::ModuleVisibilityObserver(ModuleIdentity identity, ModulePlacementsSubscribe subscribe,
                                                   std::function<void(bool)> setVisible)
    : identity_(identity), subscribe_(std::move(subscribe)), setVisible_(std::move(setVisible)) {}

void ModuleVisibilityObserver::start() {
    if (observation_.isActive()) return;
    // The subscription lives in this object, so the callback cannot outlive it.
    observation_ = subscribe_([this](const ModulePlacementMap& placements) {
        auto found = placements.find(identity_);
        deliver(found == placements.end() || found->second != ModulePlacement::hidden);
    });
}

void ModuleVisibilityObserver::stop() {
    observation_.cancel();
    if (isVisible_) {
        isVisible_ = false;
        setVisible_(false);
    }
}

void ModuleVisibilityObserver::deliver(bool visible) {
    if (visible == isVisible_) return;
    isVisible_ = visible;
    setVisible_(visible);
}

}  // namespace pelorix
