#include "platform/NotificationCenter.h"

#include <utility>

namespace pelorix::platform {

Subscription NotificationCenter::observe(const std::string& name, Callback callback) {
    auto& observers = observers_[name];
    if (!observers) {
        observers = std::make_unique<Observers>();
    }
    return observers->add(std::move(callback));
}

Subscription NotificationCenter::observe(const std::string& name, const void* sender, Callback callback) {
    return observe(name, [sender, callback = std::move(callback)](const Notification& notification) {
        if (notification.sender == sender) {
            callback(notification);
        }
    });
}

void NotificationCenter::post(const std::string& name, const void* sender) {
    auto found = observers_.find(name);
    if (found == observers_.end()) {
        return;
    }
    const Notification notification{name, sender};
    found->second->deliver(notification);
}

}  // namespace pelorix::platform
