#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "shared/smc/SMCTransport.h"

namespace pelorix::smc {

// Where the kernel's applesmc driver publishes an Intel Mac's SMC.
inline const std::filesystem::path appleSMCDriverDirectory = "/sys/devices/platform/applesmc.768";

// Answers SMC key-data exchanges from the applesmc driver's sysfs files. The driver exposes the
// fans rather than raw keys, so only the fan keys exist here: "FNum" (ui8, the count of
// fanN_input files), "F<n>Md" (ui8, fan<n+1>_manual) and "F<n>Tg" ("flt ", fan<n+1>_output in
// RPM). "F0md" and "Ftst" read as absent, so the upper-case mode keys are used and the fan-test
// step is skipped. An exchange that fails on a file reports that call's errno as its status.
class AppleSMCDriverTransport final : public SMCTransport {
public:
    explicit AppleSMCDriverTransport(std::filesystem::path deviceDirectory)
        : deviceDirectory_(std::move(deviceDirectory)) {}

    std::int32_t exchange(const SMCKeyData& input, SMCKeyData& output) override;

private:
    enum class KeyKind { fanCount, mode, target };
    struct ResolvedKey {
        KeyKind kind = KeyKind::fanCount;
        int fan = 0;
    };

    std::optional<ResolvedKey> resolve(std::uint32_t code) const;
    int fanCount() const;
    std::filesystem::path fanFile(int fan, const char* attribute) const;
    std::int32_t readValue(const ResolvedKey& key, SMCKeyData& output) const;
    std::int32_t writeValue(const ResolvedKey& key, const SMCKeyData& input, SMCKeyData& output) const;

    std::filesystem::path deviceDirectory_;
};

// Opens the driver's SMC: smcServiceUnavailable when the device directory does not exist,
// smcConnectionUnavailable when it cannot be read.
SMCOpener appleSMCDriverOpener(std::filesystem::path deviceDirectory = appleSMCDriverDirectory);

}  // namespace pelorix::smc
