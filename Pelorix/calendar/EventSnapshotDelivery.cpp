/*
 * Reports what became of a snapshot through a callback that is taken out on first use. present(),
 * discard() and the destructor all go through takeFinish(), so the first of them reports and the
 * later ones find nothing to call.
 */
#include "Pelorix/calendar/EventSnapshotDelivery.h"

#include <utility>

#include "platform/MainQueue.h"

namespace pelorix {

EventSnapshotDelivery::EventSnapshotDelivery(EventSnapshot snapshot, Finish onFinish, platform::MainQueue* mainQueue)
    : snapshot_(std::move(snapshot)), onFinish_(std::move(onFinish)), mainQueue_(mainQueue) {}

EventSnapshotDelivery::~EventSnapshotDelivery() {
    Finish finish = takeFinish();
    if (!finish) {
        return;
    }
    if (mainQueue_ != nullptr && !mainQueue_->isCurrentThread()) {
        // The callback moves into the posted task, which must not refer to this object because it
        // is being destroyed.
        mainQueue_->post([finish = std::move(finish)] { finish(EventSnapshotDisposition::discarded); });
        return;
    }
    finish(EventSnapshotDisposition::discarded);
}

const EventSnapshot& EventSnapshotDelivery::present() {
    if (Finish finish = takeFinish()) {
        finish(EventSnapshotDisposition::presented);
    }
    return snapshot_;
}

void EventSnapshotDelivery::discard() {
    if (Finish finish = takeFinish()) {
        finish(EventSnapshotDisposition::discarded);
    }
}

// Exchanging with null matters: a merely moved-from std::function has an unspecified value and
// might still test as set.
EventSnapshotDelivery::Finish EventSnapshotDelivery::takeFinish() { return std::exchange(onFinish_, nullptr); }

}  // namespace pelorix
