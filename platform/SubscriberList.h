#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Subscription.h"

namespace pelorix::platform {

// The observer list behind Published<T> and the notification centre: main-thread only.
// Delivery works on a snapshot, so a callback may subscribe or unsubscribe anyone (itself
// included) while a delivery runs: a removed subscriber is not called again, one added during a
// delivery first hears the next one. Subscriptions hold the list weakly and outlive it safely.
template <typename... Args>
class SubscriberList {
public:
    using Callback = std::function<void(Args...)>;

    SubscriberList() : state_(std::make_shared<State>()) {}
    SubscriberList(const SubscriberList&) = delete;
    SubscriberList& operator=(const SubscriberList&) = delete;

    Subscription add(Callback callback) {
        auto entry = std::make_shared<Entry>(Entry{std::move(callback), true});
        state_->entries.push_back(entry);
        std::weak_ptr<State> weakState = state_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry) {
                return;
            }
            entry->active = false;
            if (auto state = weakState.lock()) {
                std::erase(state->entries, entry);
            }
            // The callback may own captured objects whose destructors re-enter the list;
            // release it only after the list is consistent.
            auto callback = std::move(entry->callback);
        });
    }

    // Calls every active subscriber with the arguments. The list itself may be destroyed by a
    // callback: the snapshot keeps every entry alive until the delivery ends.
    template <typename... CallArgs>
    void deliver(CallArgs&&... args) const {
        auto snapshot = state_->entries;
        for (const auto& entry : snapshot) {
            if (entry->active) {
                auto callback = entry->callback;  // a callback may cancel itself mid-call
                callback(args...);
            }
        }
    }

    std::size_t size() const { return state_->entries.size(); }

private:
    struct Entry {
        Callback callback;
        bool active;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        // A list destroyed during its own delivery must not call its remaining subscribers.
        ~State() {
            for (auto& entry : entries) {
                entry->active = false;
            }
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace pelorix::platform
