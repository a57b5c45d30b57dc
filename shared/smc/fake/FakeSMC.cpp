/*
 * Plays the SMC from a key table in memory. The opener checks the opening switches and hands out
 * thin transports that forward to one shared FakeSMC, so a test can change keys or switches while
 * a client is open and read the counters and write log afterwards. Failures come at two levels: a
 * non-zero return stands for the kernel call, and the reply's result byte for the SMC's own
 * verdict.
 */
#include "shared/smc/fake/FakeSMC.h"

#include <algorithm>
#include <cerrno>

#include "shared/smc/AppleSMCFailure.h"

namespace pelorix::smc {
namespace {

class FakeSMCTransport final : public SMCTransport {
public:
    explicit FakeSMCTransport(std::shared_ptr<FakeSMC> smc) : smc_(std::move(smc)) {}
    std::int32_t exchange(const SMCKeyData& input, SMCKeyData& output) override {
        return smc_->exchange(input, output);
    }

private:
    std::shared_ptr<FakeSMC> smc_;
};

// Any type other than "fpe2" is encoded as a little-endian float, whatever its name.
std::vector<std::uint8_t> targetBytes(const std::string& type, int rpm) {
    if (type == "fpe2") {
        const auto bytes = fpe2Bytes(static_cast<std::uint16_t>(rpm));
        return {bytes.begin(), bytes.end()};
    }
    const auto bytes = littleEndianFloatBytes(static_cast<float>(rpm));
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::shared_ptr<FakeSMC> FakeSMC::withFans(int count, const std::string& targetType, bool lowerCaseModes) {
    auto smc = std::make_shared<FakeSMC>();
    smc->keys["FNum"] = {"ui8 ", {static_cast<std::uint8_t>(count)}};
    for (int fan = 0; fan < count; ++fan) {
        const std::string prefix = "F" + std::to_string(fan);
        smc->keys[prefix + (lowerCaseModes ? "md" : "Md")] = {"ui8 ", {1}};
        smc->keys[prefix + "Tg"] = {targetType, targetBytes(targetType, 2000)};
    }
    smc->keys["Ftst"] = {"ui8 ", {1}};
    return smc;
}

std::int32_t FakeSMC::exchange(const SMCKeyData& input, SMCKeyData& output) {
    // Runs before anything is read, so a switch or key changed by the hook already applies to this
    // exchange.
    if (refreshSwitches) refreshSwitches();
    ++exchanges;
    // The reply is cleared even when the exchange then fails, so no field of an earlier reply
    // survives.
    output = SMCKeyData{};
    if (failExchanges) return EIO;
    const std::string key = fourCharacterString(input.key);
    const auto found = keys.find(key);
    if (found == keys.end()) {
        output.result = smcResultKeyNotFound;
        return 0;
    }
    FakeSMCKey& entry = found->second;
    switch (static_cast<SMCCommand>(input.data8)) {
        case SMCCommand::readKeyInfo:
            ++keyInfoRequests;
            output.keyInfo.dataSize = static_cast<std::uint32_t>(entry.bytes.size());
            output.keyInfo.dataType = fourCharacterCode(entry.type);
            return 0;
        case SMCCommand::readValue:
            // The reply carries no length: a caller learns the size and type through readKeyInfo
            // first.
            std::copy_n(entry.bytes.begin(), std::min(entry.bytes.size(), smcValueCapacity), output.bytes.begin());
            return 0;
        case SMCCommand::writeValue: {
            // Capped at 32 so that a larger declared size cannot read past the record's byte
            // array.
            const std::size_t length = std::min<std::size_t>(input.keyInfo.dataSize, smcValueCapacity);
            FakeSMCWrite write{
                key, {input.bytes.begin(), input.bytes.begin() + static_cast<std::ptrdiff_t>(length)}, false};
            // The declared size is compared uncapped and must match the stored value exactly: two
            // bytes sent to a four-byte "flt " key are refused.
            write.accepted =
                !refuseWrites && !refusedKeys.contains(key) && input.keyInfo.dataSize == entry.bytes.size();
            // The table and the log are updated before onWrite runs, so the hook sees the state
            // after the write. Refused writes are logged too.
            if (write.accepted) entry.bytes = write.bytes;
            writes.push_back(write);
            if (onWrite) onWrite(write);
            if (!write.accepted) output.result = smcResultRefused;
            return 0;
        }
    }
    output.result = smcResultRefused;
    return 0;
}

std::vector<FakeSMCWrite> FakeSMC::writesOf(const std::string& key) const {
    std::vector<FakeSMCWrite> matching;
    std::copy_if(writes.begin(), writes.end(), std::back_inserter(matching),
                 [&](const FakeSMCWrite& write) { return write.key == key; });
    return matching;
}

std::vector<std::uint8_t> FakeSMC::value(const std::string& key) const {
    const auto found = keys.find(key);
    return found == keys.end() ? std::vector<std::uint8_t>{} : found->second.bytes;
}

SMCOpener fakeSMCOpener(std::shared_ptr<FakeSMC> smc) {
    return [smc = std::move(smc)]() -> std::unique_ptr<SMCTransport> {
        if (smc->refreshSwitches) smc->refreshSwitches();
        if (smc->serviceUnavailable) throw AppleSMCError(AppleSMCFailure::smcServiceUnavailable, ENOENT);
        if (smc->connectionUnavailable) throw AppleSMCError(AppleSMCFailure::smcConnectionUnavailable, EACCES);
        // Counts successful openings only, since both failures throw before this line.
        ++smc->opens;
        return std::make_unique<FakeSMCTransport>(smc);
    };
}

}  // namespace pelorix::smc
