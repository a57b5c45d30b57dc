/*
 * Maps the login item's status to on or off and calls the service only when a change is needed. An
 * item awaiting approval counts as on, so it is not registered again.
 */
#include "Pelorix/preferences/LaunchAtLoginManager.h"

namespace pelorix {

namespace {

using platform::LoginItemStatus;

bool isOn(LoginItemStatus status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

bool isAbsent(LoginItemStatus status) {
    return status == LoginItemStatus::notRegistered || status == LoginItemStatus::notFound;
}

}  // namespace

bool LoginItemLaunchAtLoginManager::isEnabled() const { return isOn(service_->status()); }

std::optional<platform::LoginItemError> LoginItemLaunchAtLoginManager::setEnabled(bool enabled) {
    auto status = service_->status();
    if (enabled) {
        if (isOn(status)) return std::nullopt;
        return service_->registerItem();
    }
    // Tests for absence rather than for not being on, so a status in neither group is still
    // unregistered.
    if (isAbsent(status)) return std::nullopt;
    return service_->unregisterItem();
}

}  // namespace pelorix
