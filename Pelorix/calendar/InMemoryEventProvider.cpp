/*
 * Serves fetches from a snapshot fixed at construction. Each fetch copies the matching events into
 * a delivery that has no finish callback, so presenting or discarding it changes nothing here.
 */
#include "Pelorix/calendar/InMemoryEventProvider.h"

#include <algorithm>
#include <unordered_set>

namespace pelorix {
namespace {

std::vector<ConnectedCalendar> calendarsOf(const std::vector<Event>& events) {
    std::vector<ConnectedCalendar> calendars;
    std::unordered_set<std::string> seen;
    for (const Event& event : events) {
        if (seen.insert(event.connectedCalendar.id).second) {
            calendars.push_back(event.connectedCalendar);
        }
    }
    return calendars;
}

}  // namespace

InMemoryEventProvider::InMemoryEventProvider(std::vector<Event> events,
                                             std::optional<std::vector<ConnectedCalendar>> calendars) {
    // The calendars must be derived before the next line moves the events away.
    snapshot_.connectedCalendars = calendars ? std::move(*calendars) : calendarsOf(events);
    snapshot_.events = std::move(events);
}

platform::Task<std::unique_ptr<EventSnapshotDelivery>> InMemoryEventProvider::fetchSnapshot(
    std::vector<DateInterval> intervals) {
    // The calendar list is not filtered, so a calendar with no event in the intervals is still
    // reported.
    EventSnapshot taken{eventsOverlapping(snapshot_.events, intervals), snapshot_.connectedCalendars};
    co_return std::make_unique<EventSnapshotDelivery>(std::move(taken));
}

platform::Task<bool> InMemoryEventProvider::requestAccess() { co_return true; }

std::vector<Event> eventsOverlapping(const std::vector<Event>& events, const std::vector<DateInterval>& intervals) {
    std::vector<Event> taken;
    for (const Event& event : events) {
        // The search stops at the first match, so an event that overlaps two intervals is taken
        // once. With no intervals it is false for each event and the result is empty.
        bool inAny = std::any_of(intervals.begin(), intervals.end(), [&](const DateInterval& interval) {
            return overlaps(event.startDate, event.endDate, interval);
        });
        if (inAny) {
            taken.push_back(event);
        }
    }
    return taken;
}

}  // namespace pelorix
