#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Published.h"
#include "platform/Task.h"

namespace pelorix {

// Whether a module's settings page is usable on this machine; one object per module, shared by
// the module and its settings page, main thread only. Starts enabled. The module controller
// writes it after every published state; a module may add a one-time check (the battery module
// asks whether the machine has a battery at all) that the settings window runs before it first
// shows the page.
class ModuleSettingsAvailability : public std::enable_shared_from_this<ModuleSettingsAvailability> {
public:
    using Check = std::function<platform::Task<bool>()>;

    explicit ModuleSettingsAvailability(Check resolveOnce = nullptr) : resolveOnce_(std::move(resolveOnce)) {}

    bool isEnabled() const { return isEnabled_.value(); }
    // Subscribers get the current value at once and every value set afterwards.
    platform::Subscription subscribeIsEnabled(std::function<void(const bool&)> subscriber) {
        return isEnabled_.subscribe(std::move(subscriber));
    }
    void setEnabled(bool enabled) { isEnabled_.set(enabled); }

    bool hasPendingCheck() const { return static_cast<bool>(resolveOnce_); }

    // Runs the check at most once per object, and only while the page is enabled. A cancelled
    // task, or a page disabled meanwhile, keeps the current value; subscribers hear only a real
    // change. Keeps the object alive while it runs when it is owned by a shared_ptr.
    platform::Task<void> resolveIfNeeded();

private:
    Check resolveOnce_;
    platform::Published<bool> isEnabled_{true};
};

}  // namespace pelorix
