#pragma once

#include <functional>

#include "platform/SubscriberList.h"
#include "platform/Subscription.h"

namespace pelorix::platform {

// Why the local date or time may read differently now.
enum class SystemTimeChange {
    dayChanged,       // local midnight passed
    clockChanged,     // the wall clock was set
    timeZoneChanged,  // the system's time zone was replaced
};

// The system's day, clock and time-zone changes, delivered on the main thread. Where the system
// cannot announce them, nothing is ever delivered; that is not an error.
class SystemTimeNotifier {
public:
    using Callback = std::function<void(SystemTimeChange)>;

    virtual ~SystemTimeNotifier() = default;

    Subscription onChange(Callback callback) { return changes_.add(std::move(callback)); }

protected:
    SystemTimeNotifier() = default;
    void notify(SystemTimeChange change) const { changes_.deliver(change); }

private:
    SubscriberList<SystemTimeChange> changes_;
};

// Driven by tests.
class FakeSystemTimeNotifier final : public SystemTimeNotifier {
public:
    void simulate(SystemTimeChange change) const { notify(change); }
};

}  // namespace pelorix::platform
