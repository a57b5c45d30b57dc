#include "Pelorix/modules/AmbrelController.h"

namespace pelorix {

AmbrelController::AmbrelController(platform::StatusBar& statusBar, ContainerFactory makeContainer)
    : statusBar_(statusBar), makeContainer_(std::move(makeContainer)) {}

// The item goes first: its content (the container) still refers to the segment views.
AmbrelController::~AmbrelController() {
    statusItem_.reset();
    container_.reset();
}

void AmbrelController::install(AmbrelSegment segment) {
    const auto identity = segment.identity;
    segments_.insert_or_assign(identity, std::move(segment));
    relayout();
}

void AmbrelController::removeSegment(ModuleIdentity identity) {
    auto found = segments_.find(identity);
    if (found == segments_.end()) return;
    // Keep the view alive until the container has let go of it.
    auto removed = std::move(found->second);
    segments_.erase(found);
    relayout();
}

std::optional<PopoverAnchor> AmbrelController::segmentAnchor(ModuleIdentity identity) const {
    if (!statusItem_) return std::nullopt;
    auto segment = composition_.segment(identity);
    if (!segment) return std::nullopt;
    return PopoverAnchor{statusItem_.get(), {segment->minX, 0, segment->width, statusItem_->height()}};
}

void AmbrelController::relayout() {
    std::map<ModuleIdentity, double> widths;
    for (const auto& [identity, segment] : segments_) widths[identity] = segment.width;
    composition_ = AmbrelComposition::compose(widths);

    if (composition_.segments.empty()) {
        statusItem_.reset();
        container_.reset();
        return;
    }
    makeStatusItemIfNeeded();
    statusItem_->setLength(composition_.width);
    updateContainer();
    // Copies: a reposition may reach back into The Ambrel.
    std::vector<std::function<void()>> repositions;
    for (const auto& [identity, segment] : segments_) repositions.push_back(segment.repositionPopover);
    for (const auto& reposition : repositions) {
        if (reposition) reposition();
    }
}

void AmbrelController::makeStatusItemIfNeeded() {
    if (statusItem_) return;
    statusItem_ = statusBar_.makeItem(autosaveName, composition_.width);
    statusItem_->setClickHandler([this](const platform::StatusItemClick& click) { handleClick(click); });
    if (makeContainer_) {
        container_ = makeContainer_();
        if (container_) statusItem_->setContent(container_->takeContent());
    }
}

void AmbrelController::updateContainer() {
    if (!container_) return;
    std::vector<AmbrelContainer::PlacedView> placed;
    for (const auto& segment : composition_.segments) {
        placed.push_back({segments_.at(segment.identity).view.get(), segment});
    }
    container_->apply(placed, composition_);
}

void AmbrelController::handleClick(const platform::StatusItemClick& click) {
    // Without a container nothing is shown, so there is nothing to click.
    if (!container_) return;
    auto segment = composition_.segmentAt(click.location.x);
    if (!segment) return;
    auto found = segments_.find(segment->identity);
    if (found == segments_.end() || !found->second.handleInteraction) return;
    // Copy: the handler may remove this very segment.
    auto handler = found->second.handleInteraction;
    handler(clickModifiersOf(click), click.isSecondary());
}

}  // namespace pelorix
