#pragma once

#include <optional>
#include <string>

namespace pelorix::platform {

// The state of the program's own login item.
enum class LoginItemStatus {
    notRegistered,     // no login item
    enabled,           // the program starts at login
    requiresApproval,  // registered, waiting for the user to allow it
    notFound,          // the program cannot be found to register it
};

// A login item could not be changed; errorNumber is the failing call's errno.
struct LoginItemError {
    int errorNumber = 0;
    std::string description;
};

// The program's login item: whether the session starts it when the user logs in.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    virtual std::optional<LoginItemError> registerItem() = 0;
    virtual std::optional<LoginItemError> unregisterItem() = 0;
};

}  // namespace pelorix::platform
