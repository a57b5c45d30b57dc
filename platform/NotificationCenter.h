#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/SubscriberList.h"
#include "platform/Subscription.h"

namespace pelorix::platform {

struct Notification {
    std::string name;
    // Who posted it; observers may filter on it. Compared by identity only, never dereferenced.
    const void* sender = nullptr;
};

// In-process named notifications ("Pelorix.productTelemetryPreferenceDidChange"), main-thread
// only. post() delivers synchronously, in registration order, to the observers of that name
// registered when the post began; an observer may remove itself or others during a post.
// Observations are RAII Subscriptions and may outlive the centre.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Notifications of this name from any sender.
    Subscription observe(const std::string& name, Callback callback);
    // Only those posted by `sender`.
    Subscription observe(const std::string& name, const void* sender, Callback callback);

    void post(const std::string& name, const void* sender = nullptr);

private:
    using Observers = SubscriberList<const Notification&>;
    std::map<std::string, std::unique_ptr<Observers>> observers_;
};

}  // namespace pelorix::platform
