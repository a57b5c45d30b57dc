#pragma once

#include <functional>

#include "platform/SubscriberList.h"
#include "platform/Subscription.h"

namespace pelorix::platform {

// The system's sleep and wake announcements, delivered on the main thread. Observers register
// with RAII subscriptions. Where the system cannot announce them (no system bus), nothing is
// ever delivered; that is not an error.
class SleepNotifier {
public:
    using Callback = std::function<void()>;

    virtual ~SleepNotifier() = default;

    Subscription onWillSleep(Callback callback) { return willSleep_.add(std::move(callback)); }
    Subscription onDidWake(Callback callback) { return didWake_.add(std::move(callback)); }

protected:
    SleepNotifier() = default;
    void notifyWillSleep() const { willSleep_.deliver(); }
    void notifyDidWake() const { didWake_.deliver(); }

private:
    SubscriberList<> willSleep_;
    SubscriberList<> didWake_;
};

// Driven by tests.
class FakeSleepNotifier final : public SleepNotifier {
public:
    void simulateWillSleep() const { notifyWillSleep(); }
    void simulateDidWake() const { notifyDidWake(); }
};

}  // namespace pelorix::platform
