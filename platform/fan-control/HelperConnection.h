#pragma once

#include <functional>
#include <memory>

#include "shared/FanControlProtocol.h"

namespace pelorix::platform {

// What a connection to the fan-control helper reports, always on the main queue.
struct HelperConnectionEvents {
    std::function<void(shared::FanControlReplyFrame)> reply;
    // The connection ended: refused, closed by the helper, or its peer failed the check. Called
    // at most once; nothing is reported after it.
    std::function<void()> ended;
};

// One connection to the helper; closing it (or destroying it) reports nothing more.
class HelperConnection {
public:
    virtual ~HelperConnection() = default;
    // Writes one request frame without waiting; false when it could not be written whole.
    virtual bool send(const shared::FanControlRequest& request) = 0;
    virtual void close() = 0;
};

// Opens a connection; a connection that cannot be made reports ended() later instead.
using HelperConnector = std::function<std::unique_ptr<HelperConnection>(HelperConnectionEvents events)>;

}  // namespace pelorix::platform
