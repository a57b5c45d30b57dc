#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/LoginItemService.h"

namespace pelorix {

// Launching the program when the user logs in.
class LaunchAtLoginManaging {
public:
    virtual ~LaunchAtLoginManaging() = default;

    // The login item is enabled or waiting for the user's approval.
    virtual bool isEnabled() const = 0;
    // Registers or unregisters the login item; the system's error is passed on.
    virtual std::optional<platform::LoginItemError> setEnabled(bool enabled) = 0;
};

// The switch over the system's login item for this program.
class LoginItemLaunchAtLoginManager final : public LaunchAtLoginManaging {
public:
    explicit LoginItemLaunchAtLoginManager(std::shared_ptr<platform::LoginItemService> service)
        : service_(std::move(service)) {}

    bool isEnabled() const override;
    // Switching on does nothing while enabled or awaiting approval; switching off does nothing
    // while not registered or not found.
    std::optional<platform::LoginItemError> setEnabled(bool enabled) override;

private:
    std::shared_ptr<platform::LoginItemService> service_;
};

}  // namespace pelorix
