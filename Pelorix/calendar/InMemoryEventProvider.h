#pragma once

#include <optional>
#include <vector>

#include "Pelorix/calendar/EventProvider.h"

namespace pelorix {

// A fixed set of events, for places that want no real calendar store (previews, tests).
class InMemoryEventProvider final : public EventProvider {
public:
    // Without calendars, the list is each event's calendar in event order, the first record
    // seen for an id winning.
    explicit InMemoryEventProvider(std::vector<Event> events,
                                   std::optional<std::vector<ConnectedCalendar>> calendars = std::nullopt);

    using EventProvider::fetchSnapshot;
    platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(std::vector<DateInterval> intervals) override;
    EventChangeStream changes() override { return EventChangeStream::ended(); }
    CalendarAccessState accessState() const override { return CalendarAccessState::granted; }
    platform::Task<bool> requestAccess() override;

    const EventSnapshot& snapshot() const { return snapshot_; }

private:
    EventSnapshot snapshot_;
};

// The events overlapping at least one interval, in stored order, each once.
std::vector<Event> eventsOverlapping(const std::vector<Event>& events, const std::vector<DateInterval>& intervals);

}  // namespace pelorix
