#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/smc/SMCTransport.h"

namespace pelorix::smc {

struct FakeSMCKey {
    std::string type;  // four characters, "ui8 ", "flt " ...
    std::vector<std::uint8_t> bytes;
};

struct FakeSMCWrite {
    std::string key;
    std::vector<std::uint8_t> bytes;
    bool accepted = false;

    friend bool operator==(const FakeSMCWrite&, const FakeSMCWrite&) = default;
};

// An SMC in memory: a key table answering the key-data exchanges, switches that make opening,
// exchanges or writes fail, and a log of every write. Never installed.
class FakeSMC {
public:
    std::map<std::string, FakeSMCKey> keys;

    bool serviceUnavailable = false;     // opening fails with smcServiceUnavailable
    bool connectionUnavailable = false;  // opening fails with smcConnectionUnavailable
    bool failExchanges = false;          // every exchange returns a kernel error (EIO)
    bool refuseWrites = false;           // the SMC answers every write with a non-zero result
    std::set<std::string> refusedKeys;   // ... or writes of these keys only

    std::vector<FakeSMCWrite> writes;
    int opens = 0;
    int keyInfoRequests = 0;
    int exchanges = 0;

    // Hooks for the test flavour of the helper program, which drives the fake from a file:
    // refreshSwitches runs before every opening and exchange, onWrite after every write.
    std::function<void()> refreshSwitches;
    std::function<void(const FakeSMCWrite&)> onWrite;

    // A machine with the given number of fans: "FNum" (ui8), per fan a mode key ("F<n>Md", or
    // "F<n>md" when lowerCaseModes, so that "F0md" exists) set to manual (1) and a target "F<n>Tg" of the
    // given type ("flt " or "fpe2") set to 2000 RPM, and "Ftst" set to 1.
    static std::shared_ptr<FakeSMC> withFans(int count, const std::string& targetType = "flt ",
                                             bool lowerCaseModes = false);

    std::int32_t exchange(const SMCKeyData& input, SMCKeyData& output);

    // Writes of one key, accepted or not, oldest first.
    std::vector<FakeSMCWrite> writesOf(const std::string& key) const;
    std::vector<std::uint8_t> value(const std::string& key) const;
};

// Opens transports on a shared fake, honouring its opening switches.
SMCOpener fakeSMCOpener(std::shared_ptr<FakeSMC> smc);

}  // namespace pelorix::smc
