/*
 * Stands in for a calendar store out of reach: fetching fails with accessDenied and asking for
 * access yields false.
 */
#include "Pelorix/calendar/UnavailableEventProvider.h"

namespace pelorix {

platform::Task<std::unique_ptr<EventSnapshotDelivery>> UnavailableEventProvider::fetchSnapshot(
    std::vector<DateInterval>) {
    throw EventProviderFailure{EventProviderError::accessDenied};
    // Never reached, but it makes the function a coroutine, so the exception goes into the task
    // and not straight out of the call.
    co_return nullptr;
}

platform::Task<bool> UnavailableEventProvider::requestAccess() { co_return false; }

}  // namespace pelorix
