#pragma once

#include <memory>
#include <vector>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/calendar/EventChangeStream.h"
#include "Pelorix/calendar/EventSnapshotDelivery.h"
#include "platform/Task.h"

namespace pelorix {

class EventRevealing;

// Whether the program may read the user's calendars.
enum class CalendarAccessState { notDetermined, granted, denied, restricted };

enum class EventProviderError { accessDenied };

// Thrown by a fetch that has no full access to the user's calendars.
struct EventProviderFailure {
    EventProviderError error = EventProviderError::accessDenied;
};

// The source of calendar events. Main thread only.
class EventProvider {
public:
    virtual ~EventProvider() = default;

    // Every event overlapping at least one interval of positive length, each once, with every
    // calendar the source knows. Throws EventProviderFailure when access is missing.
    virtual platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(std::vector<DateInterval> intervals) = 0;
    // A new, independent stream of change signals.
    virtual EventChangeStream changes() = 0;
    virtual CalendarAccessState accessState() const = 0;
    // Asks for full access where that is still possible; true when access is granted. Never throws.
    virtual platform::Task<bool> requestAccess() = 0;

    // The provider itself when it can also reveal events.
    virtual EventRevealing* asEventRevealing() { return nullptr; }

    // One interval.
    platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(DateInterval interval);
    // One interval's events, with the delivery presented.
    platform::Task<std::vector<Event>> fetchEvents(DateInterval interval);
};

}  // namespace pelorix
