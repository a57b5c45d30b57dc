#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "shared/smc/SMCKeyData.h"

namespace pelorix::smc {

// One open SMC user client: each exchange sends a request record and fills a reply record.
// Destroying the object closes the client.
class SMCTransport {
public:
    virtual ~SMCTransport() = default;

    // The kernel status of the exchange: 0 when it went through (the SMC's own verdict is the
    // reply's result byte), otherwise the errno of the failed call.
    virtual std::int32_t exchange(const SMCKeyData& input, SMCKeyData& output) = 0;
};

// Opens the SMC service; throws AppleSMCError smcServiceUnavailable when there is none and
// smcConnectionUnavailable when it cannot be opened.
using SMCOpener = std::function<std::unique_ptr<SMCTransport>()>;

}  // namespace pelorix::smc
