#pragma once

#include <functional>
#include <memory>

#include "Pelorix/calendar/Event.h"

namespace pelorix::platform {
class MainQueue;
}

namespace pelorix {

enum class EventSnapshotDisposition { presented, discarded };

// One fetched snapshot on its way to whoever shows it. The receiver reports exactly once
// whether it showed the snapshot, so the source can let go of what it keeps for those events;
// a delivery dropped unfinished counts as discarded. Main thread only, except that the last
// reference may go away on any thread: the report then still runs on the main thread.
class EventSnapshotDelivery {
public:
    using Finish = std::function<void(EventSnapshotDisposition)>;

    // mainQueue, when given, is where a report on destruction from another thread is posted.
    explicit EventSnapshotDelivery(EventSnapshot snapshot, Finish onFinish = {},
                                   platform::MainQueue* mainQueue = nullptr);
    ~EventSnapshotDelivery();
    EventSnapshotDelivery(const EventSnapshotDelivery&) = delete;
    EventSnapshotDelivery& operator=(const EventSnapshotDelivery&) = delete;

    const EventSnapshot& snapshot() const { return snapshot_; }
    // Reports presented the first time; always returns the snapshot.
    const EventSnapshot& present();
    // Reports discarded unless something was already reported.
    void discard();

private:
    Finish takeFinish();

    const EventSnapshot snapshot_;
    Finish onFinish_;
    platform::MainQueue* mainQueue_;
};

}  // namespace pelorix
