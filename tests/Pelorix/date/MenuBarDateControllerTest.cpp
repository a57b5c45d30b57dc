/*
 * Runs the menu bar date's controller against a virtual clock, an in-memory status bar and a fake
 * popover host. Tests act from outside, by clicking the item, changing preferences, moving time or
 * calling the hooks handed to the popover's content, and then read the display, the item, the
 * popover record and the telemetry. The clock is set before a controller is made, and `start()`
 * must come before the item is looked up. The item exists while the date stands alone in the menu
 * bar and is gone when it is hidden or stopped.
 */
#include "Pelorix/date/MenuBarDateController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/date/DateTestDoubles.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using testing::FakeDateView;
using testing::FakePopoverHost;

// Friday 15 January 2027, 08:00:30 UTC: 03:00:30 in New York, 17:00:30 in Tokyo.
const std::chrono::system_clock::time_point kStart{std::chrono::seconds(1'800'000'030)};
constexpr const char* kTokyoID = "8E7B1A52-3F0C-4C55-9C1B-3D1F0A1B2C3D";
constexpr const char* kParisID = "1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F";

class StubContextMenu final : public StatusItemContextMenuPresenting {
public:
    platform::Menu makeMenu() const override {
        ++built;
        return platform::Menu("", {platform::MenuItem::separator()});
    }
    // Mutable because building a menu is a const operation in the interface.
    mutable int built = 0;
};

class MenuBarDateControllerTest : public ::testing::Test {
protected:
    // Sets the wall clock before any controller exists, so the first title and the first refresh
    // time are computed from the fixed start.
    MenuBarDateControllerTest() { queue.virtualClock().setWall(kStart); }

    // Without a popover the factory is left empty, which stands for a date that has nothing to
    // open on a click.
    std::unique_ptr<MenuBarDateController> makeController(bool withPopover = true) {
        return std::make_unique<MenuBarDateController>(MenuBarDateController::Dependencies{
            .statusBar = statusBar,
            .mainQueue = queue,
            .preferences = *preferences,
            .telemetry = telemetry,
            .contextMenu = contextMenu,
            .makeView = [] { return std::make_unique<FakeDateView>(); },
            .settingsAvailability = std::make_shared<ModuleSettingsAvailability>(),
            .openSettings = [this] { ++settingsOpened; },
            .makeSettingsPage = {},
            .makePopover = withPopover ? DatePopoverFactory([this](DatePopoverHooks given) {
                // Replaced whenever a popover's content is built. A test that wants to speak for
                // an earlier popover must copy the hooks before the next one opens.
                hooks = std::move(given);
                return std::make_unique<ModuleViewContent>();
            })
                                       : DatePopoverFactory{},
            .makePopoverHost = [record = popover](ModulePopoverHosting::Callbacks callbacks) {
                // The host gets a copy of the shared pointer, so the record outlives every host
                // and can be configured before the first is made.
                return std::make_unique<FakePopoverHost>(record, std::move(callbacks));
            },
            .systemTime = &systemTime,
            .calendar = [this] { return CalendarSettings{"gregorian", zone}; },
            .locale = [] { return LocaleSettings{"en_US"}; },
        });
    }

    // Looked up by name at each use, since hiding and showing the date removes the item and
    // creates it again. The result is null while the date is hidden.
    platform::InMemoryStatusItem* item() const { return statusBar.item(MenuBarDateController::autosaveName); }
    // The cast holds because the view factory above makes nothing but this fake. The item must
    // exist, so tests check for null first where it might not.
    const MenuBarDateDisplay& shown() const { return static_cast<FakeDateView*>(item()->content())->shown; }
    void click(platform::MouseButton button, platform::KeyModifiers modifiers = platform::noModifier) {
        item()->click({button, modifiers, {}});
    }
    void flagTokyo() {
        // Replaces the whole list, so Tokyo is the only clock afterwards.
        preferences->worldClocks.set({testing::worldClock("Tokyo", "Asia/Tokyo", true, kTokyoID)});
    }

    // Controllers are locals of the tests and are destroyed before these members, which they were
    // given to work with.
    platform::ManualMainQueue queue;
    platform::InMemoryStatusBar statusBar;
    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    pelorix::testing::RecordingProductTelemetry telemetry;
    std::shared_ptr<StubContextMenu> contextMenu = std::make_shared<StubContextMenu>();
    std::shared_ptr<FakePopoverHost::Record> popover = std::make_shared<FakePopoverHost::Record>();
    platform::FakeSystemTimeNotifier systemTime;
    std::optional<DatePopoverHooks> hooks;
    // Read by the calendar callback at each call, so assigning to it changes what the controller
    // finds at its next redraw, not before.
    std::string zone = "America/New_York";
    int settingsOpened = 0;
};

TEST_F(MenuBarDateControllerTest, TitleShowsTheDateThenEachFlaggedClockAndRefreshesAtMidnightOrEachMinute) {
    auto controller = makeController();
    controller->start();
    ASSERT_NE(item(), nullptr);
    EXPECT_EQ(item()->toolTip(), "Pelorix");
    EXPECT_EQ(shown().dayNumber, "15");
    EXPECT_EQ(shown().title, "Fri Jan");
    EXPECT_EQ(item()->accessibilityLabel(), "Pelorix 15 Fri Jan");
    // Midnight in New York is 05:00 UTC.
    EXPECT_EQ(controller->nextRefresh(), std::chrono::system_clock::time_point{std::chrono::seconds(1'800'075'600)});

    // A clock that stays off the menu bar changes nothing; a flagged one joins the title and the
    // title then follows every minute.
    preferences->worldClocks.set({testing::worldClock("Paris", "Europe/Paris", false, kParisID),
                                  testing::worldClock("Tokyo", "Asia/Tokyo", true, kTokyoID)});
    // Tokyo is at 17:00:30, shown without seconds. No queue is run between the change and this
    // check, so the redraw happens within the preference change itself.
    EXPECT_EQ(shown().title, "Fri Jan \u00B7 Tokyo 5:00 PM");
    // The start is 30 seconds past the minute, so the first tick is 30 seconds away, at 08:01:00
    // UTC. The one after it is a full minute later, at start plus 90 seconds.
    EXPECT_EQ(controller->nextRefresh(), kStart + 30s);
    EXPECT_NE(item()->accessibilityLabel().find("Pelorix 15 Fri Jan. "), std::string::npos);
    queue.advance(30s);
    EXPECT_EQ(shown().title, "Fri Jan \u00B7 Tokyo 5:01 PM");
    EXPECT_EQ(controller->nextRefresh(), kStart + 90s);

    preferences->worldClocks.set({});
    EXPECT_EQ(shown().title, "Fri Jan");
    // The clock stands at 08:01:00 UTC, and 21 hours more give 05:01 UTC, one minute past midnight
    // in New York. Removing the last flagged clock must have gone back to waiting for midnight.
    queue.advance(std::chrono::hours(21));  // past midnight in New York
    EXPECT_EQ(shown().dayNumber, "16");
    EXPECT_EQ(shown().title, "Sat Jan");
}

TEST_F(MenuBarDateControllerTest, ATimeZoneOrClockChangeRedrawsAtOnce) {
    auto controller = makeController();
    controller->start();
    EXPECT_EQ(shown().dayNumber, "15");
    zone = "Pacific/Pago_Pago";  // UTC-11: still Thursday
    systemTime.simulate(platform::SystemTimeChange::timeZoneChanged);
    // The system's notice takes effect through the main queue, unlike a preference change, so
    // pending work is run before looking.
    queue.runPending();
    // 08:00:30 UTC less 11 hours is 21:00:30 on the day before, the 14th.
    EXPECT_EQ(shown().dayNumber, "14");
    EXPECT_EQ(shown().title, "Thu Jan");

    // Three days on it is 08:00:30 UTC on 18 January, which in Pago Pago is still the evening of
    // the 17th.
    queue.virtualClock().setWall(kStart + std::chrono::hours(24 * 3));
    systemTime.simulate(platform::SystemTimeChange::clockChanged);
    queue.runPending();
    EXPECT_EQ(shown().dayNumber, "17");

    // Hidden, the date ignores the system's changes.
    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::date);
    EXPECT_EQ(item(), nullptr);
    EXPECT_FALSE(controller->isMonitoringVisibleEvents());
    // Hiding also cancels the refresh; a timer left running would try to redraw an item that is
    // gone.
    EXPECT_FALSE(controller->nextRefresh().has_value());
}

TEST_F(MenuBarDateControllerTest, ClicksToggleThePopoverWithADebounceAndOpenTheContextMenu) {
    auto controller = makeController();
    controller->start();

    click(platform::MouseButton::left);
    EXPECT_TRUE(controller->hasPresentedPopover());
    EXPECT_TRUE(item()->isHighlighted());
    // The tooltip is taken away while the popover is open, so that it cannot cover it, and comes
    // back on closing.
    EXPECT_EQ(item()->toolTip(), std::nullopt);
    EXPECT_EQ(telemetry.engagements, std::vector{EngagementEntryPoint::date});
    ASSERT_EQ(telemetry.signals.size(), 1u);
    EXPECT_EQ(telemetry.signals[0],
              ProductUsageSignal::modulePopoverOpened(ModulePopoverUsage::standalone(ModuleIdentity::date)));
    EXPECT_EQ(popover->size, (platform::Size{320, 575}));

    // A click on the open popover's item closes it; one 0.05 s later is the same gesture.
    click(platform::MouseButton::left);
    EXPECT_FALSE(controller->hasPresentedPopover());
    EXPECT_FALSE(item()->isHighlighted());
    EXPECT_EQ(item()->toolTip(), "Pelorix");
    // The click 50 ms after the close is swallowed, while one 200 ms after it opens the popover.
    // Without this pause, the gesture that closed the popover could open it again at once.
    queue.advance(50ms);
    click(platform::MouseButton::left);
    EXPECT_FALSE(controller->hasPresentedPopover());
    queue.advance(150ms);
    click(platform::MouseButton::left);
    EXPECT_TRUE(controller->hasPresentedPopover());

    // Command-click does nothing; right and Control-clicks open the menu and close the popover.
    click(platform::MouseButton::left, platform::commandModifier);
    EXPECT_TRUE(controller->hasPresentedPopover());
    EXPECT_EQ(item()->menusShown(), 0);
    click(platform::MouseButton::right);
    EXPECT_FALSE(controller->hasPresentedPopover());
    EXPECT_EQ(item()->menusShown(), 1);
    // The menu opens at the item's left edge, 4 points beyond the thickness of the bar.
    EXPECT_EQ(item()->lastMenuLocation(), (platform::Point{0, statusBar.thickness() + 4}));
    click(platform::MouseButton::left, platform::controlModifier);
    EXPECT_EQ(item()->menusShown(), 2);
    EXPECT_EQ(telemetry.engagements.back(), EngagementEntryPoint::contextMenu);
}

TEST_F(MenuBarDateControllerTest, APopoverThatFailsToShowIsForgottenAndSendsNoSignal) {
    auto controller = makeController();
    controller->start();
    // The record is set before any host exists; the host made by the click reads it when asked to
    // present.
    popover->refuse = true;
    click(platform::MouseButton::left);
    EXPECT_FALSE(controller->hasPresentedPopover());
    EXPECT_EQ(item()->toolTip(), "Pelorix");
    // The click counts as an engagement even though nothing was shown. The signal for an opened
    // popover is sent after a successful presentation, so it is absent.
    EXPECT_EQ(telemetry.engagements, std::vector{EngagementEntryPoint::date});
    EXPECT_TRUE(telemetry.signals.empty());

    auto without = makeController(false);
    // The first controller goes before the second starts, so two items never claim the same
    // autosave name.
    controller.reset();
    without->start();
    click(platform::MouseButton::left);
    EXPECT_EQ(popover->presented, 0);
}

TEST_F(MenuBarDateControllerTest, WhileAnActionHoldsThePopoverOnlyItsCompletionClosesIt) {
    auto controller = makeController();
    controller->start();
    click(platform::MouseButton::left);
    ASSERT_TRUE(hooks.has_value());
    hooks->setDismissalSuppressed(true);

    hooks->closePopoverUnlessSuppressed();  // Escape, a click elsewhere
    // Moves well clear of the click debounce, so the next click counts as a toggle of its own and
    // it is the hold that stops it.
    queue.advance(1s);
    click(platform::MouseButton::left);  // a toggle click
    click(platform::MouseButton::right);  // the context menu
    // While held, this request does neither half of its work: the popover stays and the settings
    // do not open.
    controller->closePopoverAndOpenSettings();
    EXPECT_TRUE(controller->hasPresentedPopover());
    EXPECT_EQ(item()->menusShown(), 0);
    EXPECT_EQ(settingsOpened, 0);

    // Unlike the hook used above, this one closes despite the hold and also lifts it. Afterwards,
    // with no popover in the way, settings open directly.
    hooks->closePopover();  // the reveal finished
    EXPECT_FALSE(controller->hasPresentedPopover());
    EXPECT_FALSE(controller->isPopoverDismissalSuppressed());
    controller->closePopoverAndOpenSettings();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(MenuBarDateControllerTest, ThePopoverStartsAtItsSizeForTheClocksAndFollowsItsContentHeight) {
    struct Case {
        std::size_t clocks;
        double height;
    };
    // The first clock adds 104 points to the starting height, the second adds 72 and a third adds
    // nothing, since from there the list scrolls.
    for (const Case& c : {Case{0, 575}, Case{1, 679}, Case{2, 751}, Case{3, 751}}) {
        EXPECT_EQ(MenuBarDateController::initialPopoverContentSize(c.clocks), (platform::Size{320, c.height}))
            << c.clocks << " clocks";
    }

    auto controller = makeController();
    controller->start();
    click(platform::MouseButton::left);
    // A copy, so that these hooks still belong to the first popover after the second has replaced
    // the fixture's own.
    const auto first = *hooks;
    // A height that is zero, negative or not finite is no usable measurement and must leave the
    // size as it was.
    for (double ignored : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        first.contentHeightDidChange(ignored);
        EXPECT_EQ(popover->size, (platform::Size{320, 575}));
    }
    const int placedBefore = popover->placed;
    first.contentHeightDidChange(612.4);
    // Rounded up from 612.4, since rounding down would cut off part of the content. The popover is
    // then placed again, because its size changed under the item.
    EXPECT_EQ(popover->size, (platform::Size{320, 613}));
    EXPECT_GT(popover->placed, placedBefore);

    // A closed popover's late report changes the next one in nothing.
    click(platform::MouseButton::left);
    queue.advance(1s);
    click(platform::MouseButton::left);
    // The second popover is open now, at its starting size. The report comes from the first one's
    // content and must not resize its successor.
    first.contentHeightDidChange(300);
    EXPECT_EQ(popover->size, (platform::Size{320, 575}));

    // A list change while open redraws the title and moves the popover under the item again.
    const int placedOpen = popover->placed;
    flagTokyo();
    EXPECT_EQ(shown().title, "Fri Jan \u00B7 Tokyo 5:00 PM");
    EXPECT_GT(popover->placed, placedOpen);
}

TEST_F(MenuBarDateControllerTest, HidingTheDateClosesThePopoverAndShowingItAgainRestoresTheItem) {
    auto controller = makeController();
    controller->start();
    flagTokyo();
    click(platform::MouseButton::left);
    ASSERT_TRUE(controller->hasPresentedPopover());

    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::date);
    EXPECT_FALSE(controller->hasPresentedPopover());
    EXPECT_EQ(item(), nullptr);
    EXPECT_FALSE(controller->nextRefresh().has_value());
    // Five minutes with a flagged clock would mean several ticks. Time still moves on while
    // hidden, which is why the title reads 5:05 PM when the date returns.
    queue.advance(5min);  // no timer left to fire

    preferences->setPlacement(ModulePlacement::standalone, ModuleIdentity::date);
    ASSERT_NE(item(), nullptr);
    // Spelled out instead of using the constant, so a change to the constant is noticed here.
    EXPECT_EQ(item()->autosaveName(), "Quarvel.MenuBarDate");
    EXPECT_EQ(shown().title, "Fri Jan \u00B7 Tokyo 5:05 PM");

    controller->stop();
    EXPECT_EQ(item(), nullptr);
    EXPECT_FALSE(controller->isMonitoringVisibleEvents());
}

}  // namespace
}  // namespace pelorix
