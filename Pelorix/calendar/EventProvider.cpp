/*
 * Builds the single-interval fetches on the virtual fetch for several intervals, which is the one
 * a provider implements.
 */
#include "Pelorix/calendar/EventProvider.h"

namespace pelorix {

platform::Task<std::unique_ptr<EventSnapshotDelivery>> EventProvider::fetchSnapshot(DateInterval interval) {
    std::vector<DateInterval> intervals;
    intervals.push_back(interval);
    co_return co_await fetchSnapshot(std::move(intervals));
}

platform::Task<std::vector<Event>> EventProvider::fetchEvents(DateInterval interval) {
    std::unique_ptr<EventSnapshotDelivery> delivery = co_await fetchSnapshot(interval);
    // Without present(), destroying the delivery here would report it as discarded.
    co_return delivery->present().events;
}

}  // namespace pelorix
