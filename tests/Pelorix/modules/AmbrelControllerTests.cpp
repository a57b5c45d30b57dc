/*
 * Runs the controller against an in-memory status bar and a container that records what it is
 * handed. An install lays the strip out again: the item's length follows the composed width, the
 * container receives the views in order, and the installed segments' reposition callbacks run.
 * Clicks travel the other way, from the item by their x position to the callback of the segment
 * they hit. The item exists only while a segment is installed, so a test has to install before it
 * clicks.
 */
#include <gtest/gtest.h>

#include "Pelorix/modules/AmbrelController.h"
#include "platform/InMemoryStatusBar.h"

namespace pelorix {
namespace {

using platform::InMemoryStatusBar;
using platform::StatusItemClick;

// Keeps just the latest layout, since each apply overwrites the one before.
struct RecordingContainer final : AmbrelContainer {
    std::vector<PlacedView> placed;
    int applies = 0;
    std::unique_ptr<platform::StatusItemContent> takeContent() override {
        return std::make_unique<platform::StatusItemContent>();
    }
    void apply(const std::vector<PlacedView>& views, const AmbrelComposition&) override {
        placed = views;
        ++applies;
    }
};

struct AmbrelFixture : ::testing::Test {
    InMemoryStatusBar bar;
    RecordingContainer* container = nullptr;
    // The factory passes ownership to the controller and keeps a bare pointer for the tests, valid
    // only while the controller holds that container. bar and container are declared first, so
    // they are initialised before the controller and outlive it.
    AmbrelController ambrel{bar, [this] {
                                auto made = std::make_unique<RecordingContainer>();
                                container = made.get();
                                return made;
                            }};
    struct Interaction {
        ModuleIdentity identity;
        ClickModifiers modifiers;
        bool isSecondary;
    };
    std::vector<Interaction> interactions;
    std::vector<ModuleIdentity> repositions;

    // Each call makes a new view, so a replacement for the same identity can be told apart by its
    // pointer. The callbacks log into this fixture.
    AmbrelSegment segment(ModuleIdentity identity, double width) {
        return {identity, std::make_shared<platform::StatusItemContent>(), width,
                [this, identity](ClickModifiers m, bool secondary) { interactions.push_back({identity, m, secondary}); },
                [this, identity] { repositions.push_back(identity); }};
    }
    // Looked up afresh on each call, because the item goes away with the last segment and a later
    // install makes another. Null means that none is shown.
    platform::InMemoryStatusItem* item() const { return bar.item(AmbrelController::autosaveName); }
    // Needs an installed segment, as the item is used without a null check.
    void clickAt(double x, platform::MouseButton button = platform::MouseButton::left,
                 platform::KeyModifiers modifiers = platform::noModifier) {
        item()->click(StatusItemClick{button, modifiers, {x, 10}});
    }
};

TEST_F(AmbrelFixture, ShowsOneItemWhileSegmentsAreInstalled) {
    EXPECT_EQ(item(), nullptr);
    ambrel.install(segment(ModuleIdentity::cpu, 14));
    ASSERT_NE(item(), nullptr);
    // This is 14 plus an inset of 2 on either side. Battery then makes it 2 + 14 + 2 + 24 + 2 =
    // 44, by resizing the same item.
    EXPECT_EQ(item()->length(), 18);
    ambrel.install(segment(ModuleIdentity::battery, 24));
    EXPECT_EQ(item()->length(), 44);
    EXPECT_EQ(bar.itemsMade(), 1);

    ambrel.removeSegment(ModuleIdentity::cpu);
    EXPECT_EQ(item()->length(), 28);
    ambrel.removeSegment(ModuleIdentity::battery);
    EXPECT_EQ(item(), nullptr);
    ambrel.removeSegment(ModuleIdentity::battery);  // nothing installed: nothing happens
    ambrel.install(segment(ModuleIdentity::gpu, 14));
    // Removing the last segment dropped the first item, so this install had to make a second.
    EXPECT_EQ(bar.itemsMade(), 2);
}

TEST_F(AmbrelFixture, ContainerHostsViewsInSegmentOrderAndDropsReplacedOnes) {
    auto cpu = segment(ModuleIdentity::cpu, 14);
    auto network = segment(ModuleIdentity::network, 30);
    ambrel.install(cpu);
    ambrel.install(network);
    ASSERT_EQ(container->placed.size(), 2u);
    // network was installed second but comes first, because the order follows the module and not
    // the installation.
    EXPECT_EQ(container->placed[0].view, network.view.get());
    EXPECT_EQ(container->placed[0].segment.minX, 2);
    EXPECT_EQ(container->placed[1].view, cpu.view.get());
    EXPECT_EQ(container->placed[1].segment.minX, 34);

    auto replacement = segment(ModuleIdentity::cpu, 14);
    ambrel.install(replacement);
    EXPECT_EQ(container->placed[1].view, replacement.view.get());
    // Every relayout lets each open popover follow its segment.
    EXPECT_EQ(repositions.size(), 1u + 2u + 2u);
}

TEST_F(AmbrelFixture, RoutesClicksByZoneWithModifiersAndSecondaryFlag) {
    ambrel.install(segment(ModuleIdentity::cpu, 14));
    ambrel.install(segment(ModuleIdentity::battery, 24));
    // cpu's zone ends at 17, halfway through the gap from 16 to 18, so 16.9 and 17 reach different
    // segments.
    clickAt(16.9);
    clickAt(17, platform::MouseButton::right);
    clickAt(3, platform::MouseButton::left, platform::controlModifier);
    clickAt(3, platform::MouseButton::left, platform::commandModifier);
    clickAt(44);  // beyond the item: nobody's
    ASSERT_EQ(interactions.size(), 4u);
    EXPECT_EQ(interactions[0].identity, ModuleIdentity::cpu);
    EXPECT_FALSE(interactions[0].isSecondary);
    EXPECT_EQ(interactions[1].identity, ModuleIdentity::battery);
    EXPECT_TRUE(interactions[1].isSecondary);
    // A left click with control counts as secondary and still reports the modifier, while command
    // is reported but leaves the click primary.
    EXPECT_TRUE(interactions[2].isSecondary);
    EXPECT_TRUE(interactions[2].modifiers.control);
    EXPECT_TRUE(interactions[3].modifiers.command);
    EXPECT_FALSE(interactions[3].isSecondary);
}

TEST_F(AmbrelFixture, AnchorsPopoversToTheSegmentStrip) {
    EXPECT_FALSE(ambrel.segmentAnchor(ModuleIdentity::cpu));
    ambrel.install(segment(ModuleIdentity::cpu, 14));
    ambrel.install(segment(ModuleIdentity::battery, 24));
    auto anchor = ambrel.segmentAnchor(ModuleIdentity::battery);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->item, item());
    // The strip starts at 2 + 14 + 2 = 18 and is as high as the bar is thick.
    EXPECT_EQ(anchor->rect, (platform::Rect{18, 0, 24, bar.thickness()}));
    EXPECT_FALSE(ambrel.segmentAnchor(ModuleIdentity::gpu));
}

TEST(AmbrelWithoutContainer, ItemExistsButIgnoresClicks) {
    InMemoryStatusBar bar;
    // With no factory there is no container, yet the item is still made. The click at x = 5 lies
    // within cpu's strip from 2 to 16, so the count of 0 is not the result of a miss.
    AmbrelController ambrel{bar, nullptr};
    int clicks = 0;
    ambrel.install({ModuleIdentity::cpu, nullptr, 14, [&](ClickModifiers, bool) { ++clicks; }, nullptr});
    ASSERT_NE(bar.item(AmbrelController::autosaveName), nullptr);
    bar.item(AmbrelController::autosaveName)->click(StatusItemClick{platform::MouseButton::left, 0, {5, 5}});
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace pelorix
