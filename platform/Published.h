#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/SubscriberList.h"
#include "platform/Subscription.h"

namespace pelorix::platform {

// An observable value, main-thread only.
//
//   Published<int> count{0};
//   Subscription s = count.subscribe([&](const int& v) { ... });   // called at once with 0
//   count.set(3);                                                   // called with 3
//
// "Will set" semantics: set() tells every subscriber the new value before the stored value
// changes, so a subscriber that reads value() inside its callback still sees the old one.
// Every set() delivers, also when the value is equal to the stored one.
// A subscriber may unsubscribe anyone during a delivery; a Subscription that outlives its
// Published is harmless; a subscriber may even destroy the Published during a delivery (the
// new value is then simply not stored).
template <typename T>
class Published {
public:
    using Callback = std::function<void(const T&)>;

    explicit Published(T initial = T{}) : value_(std::move(initial)), alive_(std::make_shared<bool>(true)) {}
    ~Published() { *alive_ = false; }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return value_; }

    Subscription subscribe(Callback callback) {
        callback(value_);
        return subscribers_.add(std::move(callback));
    }

    void set(T newValue) {
        auto alive = alive_;
        subscribers_.deliver(static_cast<const T&>(newValue));
        if (*alive) {
            value_ = std::move(newValue);
        }
    }

    // Changes the value through `change`. With subscribers it is set() of a changed copy; with none
    // the stored value changes in place, so a large value (a history) is not copied for a delivery
    // nobody hears.
    template <typename Change>
    void update(Change&& change) {
        if (subscribers_.size() == 0) {
            change(value_);
            return;
        }
        T next = value_;
        change(next);
        set(std::move(next));
    }

    std::size_t subscriberCount() const { return subscribers_.size(); }

private:
    T value_;
    std::shared_ptr<bool> alive_;
    SubscriberList<const T&> subscribers_;
};

}  // namespace pelorix::platform
