/*
 * Performs a reveal by preparing it and then awaiting the prepared operation.
 */
#include "Pelorix/calendar/EventRevealing.h"

namespace pelorix {

platform::Task<EventRevealOutcome> EventRevealing::reveal(EventRevealRequest request) {
    // Held in the coroutine frame so the operation outlives its task.
    PreparedEventReveal prepared = prepareReveal(request);
    co_return co_await prepared.operation();
}

}  // namespace pelorix
