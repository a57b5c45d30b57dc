#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Pelorix/modules/AmbrelComposition.h"
#include "Pelorix/modules/AmbrelSegmentHosting.h"

namespace pelorix {

// The view inside The Ambrel's item that hosts the segment views side by side and highlights
// the one under the pointer. The views layer supplies it; without one the item shows nothing.
// It outlives its content only as a handle: once the item destroyed the content, apply() does
// nothing.
class AmbrelContainer {
public:
    virtual ~AmbrelContainer() = default;

    // The hostable view, handed over once into The Ambrel's status item.
    virtual std::unique_ptr<platform::StatusItemContent> takeContent() = 0;

    struct PlacedView {
        platform::StatusItemContent* view = nullptr;
        AmbrelComposition::Segment segment;
    };

    // Hosts exactly these views at their segments' frames (views no longer listed leave), then
    // refreshes the hover highlight from where the pointer is now.
    virtual void apply(const std::vector<PlacedView>& placedViews, const AmbrelComposition& composition) = 0;
};

// The Ambrel: one compact status item with a segment per monitor whose placement is inAmbrel.
// It exists in the bar only while at least one segment is installed. Main thread only.
class AmbrelController final : public AmbrelSegmentHosting {
public:
    static constexpr const char* autosaveName = "Pelorix.TheAmbrel";

    using ContainerFactory = std::function<std::unique_ptr<AmbrelContainer>()>;

    AmbrelController(platform::StatusBar& statusBar, ContainerFactory makeContainer);
    ~AmbrelController() override;
    AmbrelController(const AmbrelController&) = delete;
    AmbrelController& operator=(const AmbrelController&) = delete;

    void install(AmbrelSegment segment) override;
    void removeSegment(ModuleIdentity identity) override;
    std::optional<PopoverAnchor> segmentAnchor(ModuleIdentity identity) const override;

    const AmbrelComposition& composition() const { return composition_; }
    platform::StatusItem* statusItem() const { return statusItem_.get(); }

private:
    void relayout();
    void makeStatusItemIfNeeded();
    void updateContainer();
    void handleClick(const platform::StatusItemClick& click);

    platform::StatusBar& statusBar_;
    ContainerFactory makeContainer_;
    std::map<ModuleIdentity, AmbrelSegment> segments_;
    std::unique_ptr<platform::StatusItem> statusItem_;
    std::unique_ptr<AmbrelContainer> container_;
    AmbrelComposition composition_;
};

}  // namespace pelorix
