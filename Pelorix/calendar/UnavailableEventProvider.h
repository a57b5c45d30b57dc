#pragma once

#include "Pelorix/calendar/EventProvider.h"

namespace pelorix {

// The provider used when the calendar store cannot be reached (no session bus, no source
// registry): access is denied, there are no events and no changes.
class UnavailableEventProvider final : public EventProvider {
public:
    using EventProvider::fetchSnapshot;
    platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(std::vector<DateInterval> intervals) override;
    EventChangeStream changes() override { return EventChangeStream::ended(); }
    CalendarAccessState accessState() const override { return CalendarAccessState::denied; }
    platform::Task<bool> requestAccess() override;
};

}  // namespace pelorix
