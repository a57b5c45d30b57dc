/*
 * Turns the stored world clocks and connected calendars into what a settings page shows, and turns
 * the user's choices back into preference changes. The clock list is not copied into the page:
 * queries read it from preferences_ on each call, so their answers follow the latest stored value.
 * Adding, moving and removing go through featureSettingActions_, with the page's one undo manager
 * passed for moves and removals. The page itself keeps view state such as the expanded row, the
 * row frames and the drop target, which dragChanged sets and dragEnded uses up.
 * calendarAccountGroups stands apart and uses no page state.
 */
#include "Pelorix/date/DateModuleSettingsPage.h"

#include <unicode/coll.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/world-clocks/WorldClockPresentation.h"
#include "Pelorix/world-clocks/WorldClockText.h"

namespace pelorix {

namespace {

// Also serves as the grouping key, so an account really titled "Calendars" shares its group with
// calendars that have no account title.
constexpr const char* kNoAccountTitle = "Calendars";

// The locale's comparison that ignores case (but not accents), as people sort names.
class TitleOrder {
public:
    explicit TitleOrder(const std::string& localeIdentifier) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = localeIdentifier.empty() ? icu::Locale::getDefault() : icu::Locale(localeIdentifier.c_str());
        // The POSIX locale's collation orders by code point, capitals first; its users get the
        // common order instead, which ignores case as the page promises.
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        collator_.reset(icu::Collator::createInstance(locale, status));
        // ICU reports failure through status; dropping the collator then makes operator() fall
        // back to plain byte order.
        if (U_FAILURE(status)) collator_.reset();
        // Secondary strength compares letters and accents but not case: "work" equals "Work",
        // while "resume" and "résumé" differ.
        if (collator_) collator_->setStrength(icu::Collator::SECONDARY);
    }

    // A strict less-than: equal titles give false both ways, which std::stable_sort requires and
    // which lets it keep their incoming order.
    bool operator()(const std::string& a, const std::string& b) const {
        if (!collator_) return a < b;
        UErrorCode status = U_ZERO_ERROR;
        return collator_->compareUTF8(a, b, status) == UCOL_LESS;
    }

private:
    std::shared_ptr<icu::Collator> collator_;
};

}  // namespace

// Groups are collected in first-seen order and sorted afterwards. For example, b in Work, x
// without an account and A in Work give Work{b, A} and Calendars{x}, which end as Calendars{x},
// Work{A, b}.
std::vector<CalendarAccountGroup> calendarAccountGroups(const std::vector<ConnectedCalendar>& calendars,
                                                        const std::string& localeIdentifier) {
    std::vector<CalendarAccountGroup> groups;
    for (const ConnectedCalendar& calendar : calendars) {
        // No trimming: a title of spaces is an account of its own.
        const std::string key = calendar.accountTitle.empty() ? kNoAccountTitle : calendar.accountTitle;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const CalendarAccountGroup& candidate) { return candidate.title == key; });
        // The iterator returned by insert must be used, because growing the vector may invalidate
        // the old one.
        if (group == groups.end()) group = groups.insert(groups.end(), CalendarAccountGroup{key, {}});
        group->calendars.push_back(calendar);
    }
    const TitleOrder before(localeIdentifier);
    for (CalendarAccountGroup& group : groups) {
        std::stable_sort(group.calendars.begin(), group.calendars.end(),
                         [&](const ConnectedCalendar& a, const ConnectedCalendar& b) { return before(a.title, b.title); });
    }
    // Keys are matched exactly but ordered without case, so "Work" and "work" stay two groups,
    // side by side in first-seen order.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const CalendarAccountGroup& a, const CalendarAccountGroup& b) { return before(a.title, b.title); });
    return groups;
}

// The sources are taken by value, so the city list and the callback can be moved out; the
// referenced services must outlive the page.
DateModuleSettingsPage::DateModuleSettingsPage(Sources sources)
    : preferences_(sources.preferences),
      telemetry_(sources.telemetry),
      // No software updater: this page changes no update setting.
      featureSettingActions_(sources.preferences, nullptr, sources.telemetry),
      moduleLayoutActions_(sources.preferences, sources.telemetry),
      connectedCalendarsModel_(sources.eventProvider, sources.telemetry, sources.mainQueue),
      worldClockCities_(std::move(sources.worldClockCities)),
      openSystemSettings_(std::move(sources.openSystemSettings)) {}

bool DateModuleSettingsPage::isDateModuleHidden() const {
    return preferences_.placement(ModuleIdentity::date) == ModulePlacement::hidden;
}

// The catalogue's order is kept. Cities are compared by id, so two clocks for the same city still
// exclude just that one entry.
std::vector<WorldClockCity> DateModuleSettingsPage::availableWorldClockCities() const {
    std::set<std::string> configured;
    for (const WorldClock& clock : preferences_.worldClocks.value()) configured.insert(clock.city.id());
    std::vector<WorldClockCity> available;
    for (const WorldClockCity& city : worldClockCities_) {
        if (!configured.contains(city.id())) available.push_back(city);
    }
    return available;
}

std::string DateModuleSettingsPage::addWorldClockTooltip() const {
    // Must be tested first: an empty catalogue also leaves no available city and would otherwise
    // claim that all were added.
    if (worldClockCities_.empty()) return noCatalogTooltip;
    if (availableWorldClockCities().empty()) return everyCityAddedTooltip;
    return addAnotherTooltip;
}

void DateModuleSettingsPage::addWorldClock(const WorldClockCity& city) {
    featureSettingActions_.addWorldClock(city);
    isPresentingWorldClockPicker = false;
}

// With three clocks, the one at index 2 cannot move later (3 < 3 fails) and the one at index 0
// cannot move earlier. An unknown id can move nowhere.
bool DateModuleSettingsPage::canMoveWorldClock(const platform::Uuid& id, bool later) const {
    const auto& clocks = preferences_.worldClocks.value();
    const auto index = indexOfWorldClock(clocks, id);
    if (!index) return false;
    if (later) return *index + 1 < clocks.size();
    return *index > 0;
}

void DateModuleSettingsPage::moveWorldClock(const platform::Uuid& id, bool later) {
    featureSettingActions_.moveWorldClock(id, later, undoManager_);
}

void DateModuleSettingsPage::removeWorldClock(const platform::Uuid& id) {
    // The row's page state goes first and whatever the action reports, so no expansion or stale
    // drop frame remains for this id.
    if (expandedWorldClockID == id) expandedWorldClockID.reset();
    worldClockSummaryFrames.erase(id);
    // The removal is counted only when the action reports that it took place.
    if (featureSettingActions_.removeWorldClock(id, undoManager_)) {
        telemetry_.record(ProductUsageSignal::featureSettingChanged(
            FeatureSettingUsage::worldClock(WorldClockUsageSelection::removed)));
    }
}

std::vector<std::string> DateModuleSettingsPage::worldClockAccessibilityActions(const platform::Uuid& id) const {
    const auto& clocks = preferences_.worldClocks.value();
    const auto index = indexOfWorldClock(clocks, id);
    // An unknown id offers nothing, which also makes performWorldClockAccessibilityAction refuse
    // every name for it.
    if (!index) return {};
    std::vector<std::string> names;
    if (canMoveWorldClock(id, false)) names.emplace_back(moveUpAction);
    if (canMoveWorldClock(id, true)) names.emplace_back(moveDownAction);
    if (hasCustomLabel(clocks[*index])) names.emplace_back(resetDisplayNameAction);
    names.push_back("Remove " + worldClockDisplayLabel(clocks[*index]) + " World Clock");
    return names;
}

bool DateModuleSettingsPage::performWorldClockAccessibilityAction(const platform::Uuid& id, const std::string& name) {
    // The list is built again at the time of the call, so a name offered earlier that no longer
    // applies, such as "Move Up" on a clock now first, is refused.
    const auto offered = worldClockAccessibilityActions(id);
    if (std::find(offered.begin(), offered.end(), name) == offered.end()) return false;
    if (name == moveUpAction || name == moveDownAction) {
        moveWorldClock(id, name == moveDownAction);
    } else if (name == resetDisplayNameAction) {
        preferences_.updateWorldClock(id, "");
    } else {
        removeWorldClock(id);  // the last one offered
    }
    return true;
}

// A clock labelled "Office" for Oslo gives "Oslo · " and the zone text. A label that displays as
// the city's own name gives the zone text alone, since repeating the city would add nothing.
std::string DateModuleSettingsPage::worldClockSubtitle(const WorldClock& clock, const std::string& timeZoneText) {
    if (hasCustomLabel(clock) && worldClockDisplayLabel(clock) != clock.city.name) {
        return clock.city.name + " \u00B7 " + timeZoneText;
    }
    return timeZoneText;
}

bool DateModuleSettingsPage::hasCustomLabel(const WorldClock& clock) {
    // Trimmed first, so a label of nothing but spaces counts as no label.
    return !worldclocks::trimmedText(clock.customLabel).empty();
}

void DateModuleSettingsPage::setExpanded(const platform::Uuid& id, bool expanded) {
    if (expanded) {
        expandedWorldClockID = id;
    } else if (expandedWorldClockID == id) {
        expandedWorldClockID.reset();
    }
}

void DateModuleSettingsPage::dragChanged(const platform::Uuid& id, platform::Point location) {
    draggedWorldClockID = id;
    // Worked out afresh on each pointer move from the frames last reported, replacing the previous
    // target.
    worldClockDropTarget = WorldClockDropTarget::at(location, worldClockSummaryFrames, id);
}

void DateModuleSettingsPage::dragEnded(const platform::Uuid& id) {
    // A drag that ends without a target moves nothing. The drag state is cleared in both cases,
    // but only after the move has read it.
    if (worldClockDropTarget) {
        featureSettingActions_.moveWorldClock(id, worldClockDropTarget->clockID,
                                              worldClockDropTarget->insertionEdge == WorldClockInsertionEdge::after,
                                              undoManager_);
    }
    worldClockDropTarget.reset();
    draggedWorldClockID.reset();
}

void DateModuleSettingsPage::openCalendarPrivacySettings() const {
    if (openSystemSettings_) openSystemSettings_(SystemSettingsDestination::calendarPrivacy);
}

}  // namespace pelorix
