#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/smc/AppleSMCFailure.h"
#include "shared/smc/SMCTransport.h"

namespace pelorix::smc {

struct SMCValue {
    std::vector<std::uint8_t> bytes;
    std::string type;
};

// Reads and writes SMC keys over one open user client, learning each key's size and type once.
// No lock: each owner uses its connection on one thread (the helper on its work thread).
class AppleSMCConnection {
public:
    explicit AppleSMCConnection(std::unique_ptr<SMCTransport> transport) : transport_(std::move(transport)) {}

    // Opens a connection; the opener's AppleSMCError passes through.
    static AppleSMCConnection open(const SMCOpener& opener);

    // The key's value and type; nothing when the key is not four bytes long or the SMC does not
    // know it. Throws smcTransportUnavailable when an exchange fails.
    std::optional<SMCValue> read(std::string_view key);
    // Throws writeFailed for a bad key or length, a failed exchange or a refusal by the SMC.
    void write(std::string_view key, std::span<const std::uint8_t> value);

private:
    struct KeyInfo {
        std::uint32_t size = 0;
        std::string type;
    };

    std::optional<KeyInfo> keyInfo(std::uint32_t code);

    std::unique_ptr<SMCTransport> transport_;
    std::map<std::uint32_t, KeyInfo> keyInfoByKey_;
};

}  // namespace pelorix::smc
