/*
 * Drives the date module's settings page through its public calls and checks what it leaves in the
 * preferences, the undo manager and the recorded telemetry. The fixture owns the preferences and
 * recorders that the page is given, so a test acts on the page and then reads the result from the
 * fixture. Clock ids exist once a city has been added, which is why tests add cities first and
 * look ids up afterwards. Grouping calendars by account and wording a clock's subtitle need no
 * page and are checked directly.
 */
#include "Pelorix/date/DateModuleSettingsPage.h"

#include <gtest/gtest.h>

#include "Pelorix/calendar/InMemoryEventProvider.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "platform/ManualMainQueue.h"
#include "tests/Pelorix/app/AppTestSupport.h"

namespace pelorix {
namespace {

// The coordinates are the same for every city made here, so a test can tell cities apart by name,
// zone and country but not by position.
WorldClockCity city(const char* name, const char* zone, const char* country) { return {name, zone, country, 10, 20}; }

const WorldClockCity kTokyo = city("Tokyo", "Asia/Tokyo", "JP");
const WorldClockCity kParis = city("Paris", "Europe/Paris", "FR");
const WorldClockCity kLima = city("Lima", "America/Lima", "PE");

// Reduces the clocks to city names so that one comparison checks both membership and order. A
// custom label does not show here: a clock relabelled "Office" is still listed under its city.
std::vector<std::string> names(const std::vector<WorldClock>& clocks) {
    std::vector<std::string> list;
    for (const auto& clock : clocks) list.push_back(clock.city.name);
    return list;
}

class DateModuleSettingsPageTest : public ::testing::Test {
protected:
    // Pages built by one test share the fixture's preferences and differ in the cities they offer.
    // The callback captures the fixture and records each destination in `opened` instead of
    // opening a window.
    std::unique_ptr<DateModuleSettingsPage> makePage(std::vector<WorldClockCity> cities) {
        return std::make_unique<DateModuleSettingsPage>(DateModuleSettingsPage::Sources{
            .preferences = *preferences,
            .eventProvider = provider,
            .telemetry = telemetry,
            .mainQueue = queue,
            .worldClockCities = std::move(cities),
            .openSystemSettings = [this](SystemSettingsDestination destination) { opened.push_back(destination); },
        });
    }
    const std::vector<WorldClock>& clocks() const { return preferences->worldClocks.value(); }
    // Finds the first clock with that city name in the current list, so an id needed after a
    // removal has to be fetched before it. A missing name gives a default Uuid, the same value the
    // tests pass as an unknown id.
    platform::Uuid idOf(const char* name) const {
        for (const auto& clock : clocks()) {
            if (clock.city.name == name) return clock.id;
        }
        return {};
    }

    platform::ManualMainQueue queue;
    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    InMemoryEventProvider provider{{}};
    testing::RecordingProductTelemetry telemetry;
    std::vector<SystemSettingsDestination> opened;
};

TEST(CalendarAccountGroupsTest, GroupsByAccountAndSortsTitlesIgnoringCase) {
    const EventColor blue{0, 0, 1, 1};
    const std::vector<ConnectedCalendar> calendars = {
        {"1", "Work", "iCloud", blue},   {"2", "Birthdays", "", blue}, {"3", "home", "iCloud", blue},
        {"4", "Team", "  ", blue},       {"5", "Same", "Office", blue}, {"6", "same", "Office", blue},
    };
    // The titles mix upper and lower case on purpose: compared byte by byte, "Office" would come
    // before "iCloud" and "Work" before "home", the reverse of what is expected below.
    const auto groups = calendarAccountGroups(calendars, "en_US");
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].title, "  ");  // a title of spaces is an account of its own
    // An empty account title is replaced by "Calendars", and the group is sorted under that
    // replacement, between the title of spaces and "iCloud".
    EXPECT_EQ(groups[1].title, "Calendars");
    EXPECT_EQ(groups[2].title, "iCloud");
    EXPECT_EQ(groups[3].title, "Office");
    EXPECT_EQ(groups[1].calendars[0].id, "2");
    EXPECT_EQ(groups[2].calendars[0].title, "home");
    EXPECT_EQ(groups[2].calendars[1].title, "Work");
    // Titles that compare the same keep the provider's order.
    EXPECT_EQ(groups[3].calendars[0].id, "5");
    EXPECT_EQ(groups[3].calendars[1].id, "6");
}

TEST_F(DateModuleSettingsPageTest, TheAddButtonExplainsWhyNoCityIsLeft) {
    // An empty list of cities from the system and a list that has been used up both disable the
    // button, but they give different tooltips; the second case is reached at the end of this
    // test.
    EXPECT_EQ(makePage({})->addWorldClockTooltip(), "No cities are currently available from the system.");
    EXPECT_FALSE(makePage({})->canAddWorldClock());

    auto page = makePage({kTokyo, kParis});
    EXPECT_EQ(page->addWorldClockTooltip(), "Add another city");
    // The flag is raised by hand, as if the picker were open, to show that adding a city also
    // closes the picker.
    page->isPresentingWorldClockPicker = true;
    page->addWorldClock(kTokyo);
    EXPECT_FALSE(page->isPresentingWorldClockPicker);
    // The cities on offer are the page's list less those already added: with Tokyo taken from two,
    // Paris remains.
    ASSERT_EQ(page->availableWorldClockCities().size(), 1u);
    EXPECT_EQ(page->availableWorldClockCities()[0].name, "Paris");
    page->addWorldClock(kTokyo);  // already there: nothing more
    EXPECT_EQ(clocks().size(), 1u);
    page->addWorldClock(kParis);
    EXPECT_EQ(page->addWorldClockTooltip(), "All available cities have been added.");
    EXPECT_FALSE(page->canAddWorldClock());
}

TEST_F(DateModuleSettingsPageTest, RemovingIsOneUndoableStepThatRecordsOnce) {
    auto page = makePage({kTokyo, kParis, kLima});
    for (const auto& place : {kTokyo, kParis, kLima}) page->addWorldClock(place);
    // Kept from before the removal, because the lookup finds listed clocks only and the second
    // removal below needs the same id.
    const auto paris = idOf("Paris");
    // Expansion and row frame are page state keyed by the clock's id. Both must go with the clock,
    // or the page would hold on to a row that no longer exists.
    page->setExpanded(paris, true);
    page->worldClockSummaryFrames[paris] = {0, 44, 200, 44};
    // Drops whatever the additions recorded, so the exact comparison below covers the removal
    // alone.
    telemetry.signals.clear();

    page->removeWorldClock(paris);
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Tokyo", "Lima"}));
    EXPECT_FALSE(page->expandedWorldClockID.has_value());
    EXPECT_FALSE(page->worldClockSummaryFrames.contains(paris));
    EXPECT_EQ(telemetry.signals, std::vector{ProductUsageSignal::featureSettingChanged(
                                     FeatureSettingUsage::worldClock(WorldClockUsageSelection::removed))});
    EXPECT_EQ(page->undoManager()->undoActionName(), "Remove World Clock");

    page->removeWorldClock(paris);  // already gone: nothing recorded, no step
    EXPECT_EQ(telemetry.signals.size(), 1u);
    // Paris returns to the middle, not to the end. Had the second, empty removal registered a
    // step, this undo would have used it up and Paris would still be missing.
    page->undoManager()->undo();
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Tokyo", "Paris", "Lima"}));
    page->undoManager()->redo();
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Tokyo", "Lima"}));
}

TEST_F(DateModuleSettingsPageTest, MovesOnePlaceOrByDragAndUndoesThem) {
    auto page = makePage({kTokyo, kParis, kLima});
    for (const auto& place : {kTokyo, kParis, kLima}) page->addWorldClock(place);
    const auto tokyo = idOf("Tokyo");
    const auto lima = idOf("Lima");
    // The flag is the direction: true moves a clock down the list and false moves it up. The first
    // clock therefore cannot go up, the last cannot go down, and an unknown id cannot move at all.
    EXPECT_FALSE(page->canMoveWorldClock(tokyo, false));
    EXPECT_TRUE(page->canMoveWorldClock(tokyo, true));
    EXPECT_FALSE(page->canMoveWorldClock(lima, true));
    EXPECT_FALSE(page->canMoveWorldClock(platform::Uuid{}, true));

    // Rows of 44 points, one under the other.
    for (std::size_t i = 0; i < clocks().size(); ++i) {
        // Frames are x, y, width and height, so Tokyo covers y 0 to 44, Paris 44 to 88 and Lima 88
        // to 132. Drags are resolved against these frames, which must be set before the first one.
        page->worldClockSummaryFrames[clocks()[i].id] = {0, 44.0 * static_cast<double>(i), 300, 44};
    }
    // Onto the lower half of the row just above, then the upper half of the row below: no change.
    page->dragChanged(idOf("Paris"), {10, 30});
    page->dragEnded(idOf("Paris"));
    // At y 90 the pointer is in Lima's row above its middle at 110, so the drop would land before
    // Lima, where Paris already stands. The earlier drag to y 30 was below Tokyo's middle at 22,
    // which means after Tokyo: again the same place.
    page->dragChanged(idOf("Paris"), {10, 90});
    page->dragEnded(idOf("Paris"));
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Tokyo", "Paris", "Lima"}));
    // Adding cities registers no undo step either, so the stack is still empty after three
    // additions and two drags without effect.
    EXPECT_FALSE(page->undoManager()->canUndo());

    // Over its own row no target; the first onto the lower half of the third: second, third, first.
    page->dragChanged(tokyo, {10, 20});
    EXPECT_FALSE(page->worldClockDropTarget.has_value());
    page->dragChanged(tokyo, {10, 88 + 22});  // exactly the middle counts as after
    ASSERT_TRUE(page->worldClockDropTarget.has_value());
    EXPECT_EQ(page->worldClockDropTarget->insertionEdge, WorldClockInsertionEdge::after);
    // The drop is carried out when the drag ends, not while it moves. Placed after Lima, Tokyo
    // becomes the last of three, and the drop target is cleared so that no insertion mark stays
    // behind.
    page->dragEnded(tokyo);
    EXPECT_FALSE(page->worldClockDropTarget.has_value());
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Paris", "Lima", "Tokyo"}));
    EXPECT_EQ(page->undoManager()->undoActionName(), "Reorder World Clocks");
    page->undoManager()->undo();
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Tokyo", "Paris", "Lima"}));
    page->undoManager()->redo();
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Paris", "Lima", "Tokyo"}));

    page->moveWorldClock(tokyo, false);
    EXPECT_EQ(names(clocks()), (std::vector<std::string>{"Paris", "Tokyo", "Lima"}));
    // Telemetry was not cleared in this test, so the check spans the additions, drags, undo, redo
    // and the single move: a reorder must not be counted as a removal.
    EXPECT_TRUE(std::none_of(telemetry.signals.begin(), telemetry.signals.end(), [](const ProductUsageSignal& signal) {
        return signal == ProductUsageSignal::featureSettingChanged(
                             FeatureSettingUsage::worldClock(WorldClockUsageSelection::removed));
    }));
}

// Assistive tools get only the actions that apply, named after the clock as shown.
TEST_F(DateModuleSettingsPageTest, AccessibilityActionsFollowTheRowsPlaceAndLabel) {
    using Names = std::vector<std::string>;
    auto page = makePage({kTokyo, kParis, kLima});
    page->addWorldClock(kTokyo);
    EXPECT_EQ(page->worldClockAccessibilityActions(idOf("Tokyo")), (Names{"Remove Tokyo World Clock"}))
        << "one clock cannot move";
    page->addWorldClock(kParis);
    page->addWorldClock(kLima);
    // The spaces around "Office" are trimmed where the label is spoken, as the expected "Remove
    // Office World Clock" shows.
    preferences->updateWorldClock(idOf("Lima"), "  Office ");
    preferences->updateWorldClock(idOf("Paris"), "   ");  // blank: no display name of its own
    EXPECT_EQ(page->worldClockAccessibilityActions(idOf("Tokyo")), (Names{"Move Down", "Remove Tokyo World Clock"}));
    EXPECT_EQ(page->worldClockAccessibilityActions(idOf("Paris")),
              (Names{"Move Up", "Move Down", "Remove Paris World Clock"}));
    // Lima is last, so it has no "Move Down", and of the three it alone has a label to reset.
    // Paris's blank label counts as none, so its action names the city.
    EXPECT_EQ(page->worldClockAccessibilityActions(idOf("Lima")),
              (Names{"Move Up", "Reset Display Name", "Remove Office World Clock"}));
    EXPECT_TRUE(page->worldClockAccessibilityActions(platform::Uuid{}).empty());

    // An action is carried out only if the row offers it at that moment; the result tells whether
    // it was. Tokyo is first, so "Move Up" is refused.
    EXPECT_FALSE(page->performWorldClockAccessibilityAction(idOf("Tokyo"), "Move Up")) << "not offered";
    EXPECT_TRUE(page->performWorldClockAccessibilityAction(idOf("Lima"), "Move Up"));
    EXPECT_EQ(names(clocks()), (Names{"Tokyo", "Lima", "Paris"}));
    EXPECT_EQ(page->undoManager()->undoActionName(), "Reorder World Clocks");
    EXPECT_TRUE(page->performWorldClockAccessibilityAction(idOf("Lima"), "Reset Display Name"));
    EXPECT_EQ(clocks()[1].customLabel, "");
    // The removal action is matched by its current wording. The reset has just emptied the label,
    // so the name now contains the city instead of "Office".
    EXPECT_TRUE(page->performWorldClockAccessibilityAction(idOf("Lima"), "Remove Lima World Clock"));
    EXPECT_EQ(names(clocks()), (Names{"Tokyo", "Paris"}));
    EXPECT_EQ(page->undoManager()->undoActionName(), "Remove World Clock");
}

TEST_F(DateModuleSettingsPageTest, TheSubtitleNamesTheCityOnlyBesideADifferentDisplayName) {
    WorldClock clock;
    clock.city = kTokyo;
    struct Case {
        const char* label;
        const char* subtitle;
        bool resettable;
    };
    // A label equal to the city's name still counts as custom and can be reset, but the subtitle
    // leaves the city out because it would repeat the title. With " Office " the city is needed to
    // tell which place is meant.
    for (const Case& c : {Case{"", "Japan Time", false}, Case{"   ", "Japan Time", false},
                          Case{"Tokyo", "Japan Time", true}, Case{" Office ", "Tokyo \u00B7 Japan Time", true}}) {
        clock.customLabel = c.label;
        EXPECT_EQ(DateModuleSettingsPage::worldClockSubtitle(clock, "Japan Time"), c.subtitle) << '"' << c.label << '"';
        EXPECT_EQ(DateModuleSettingsPage::hasCustomLabel(clock), c.resettable) << '"' << c.label << '"';
    }
}

TEST_F(DateModuleSettingsPageTest, ThePrivacyButtonOpensTheCalendarPrivacyPanel) {
    auto page = makePage({});
    page->openCalendarPrivacySettings();
    EXPECT_EQ(opened, std::vector{SystemSettingsDestination::calendarPrivacy});
    // The page was built before this change, so the answer has to follow the preferences rather
    // than a value read at construction.
    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::date);
    EXPECT_TRUE(page->isDateModuleHidden());
}

}  // namespace
}  // namespace pelorix
