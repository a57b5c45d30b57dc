// The fan files of the kernel's applesmc driver, as the privileged helper reads them through its
// key exchange: the fan count, each fan's mode and its target speed.
#include "shared/smc/AppleSMCConnection.h"
#include "shared/smc/AppleSMCDriverTransport.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files the input fills, in the order of its NUL-separated parts; an empty part leaves its
// file out, so the fan count varies too.
constexpr const char* files[] = {"fan1_input", "fan1_manual", "fan1_output", "fan2_input", "fan2_manual", "fan2_output"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), std::size(files));
    const auto device = fuzz::ScratchFolder::freshSubfolder("applesmc.768");
    for (std::size_t i = 0; i < std::size(files); ++i) {
        if (!parts[i].empty()) fuzz::writeFile(device / files[i], parts[i]);
    }
    smc::AppleSMCConnection connection(std::make_unique<smc::AppleSMCDriverTransport>(device));
    for (const char* key : {"FNum", "F0Md", "F0Tg", "F1Md", "F1Tg", "F2Tg"}) {
        try {
            if (auto value = connection.read(key)) {
                fuzz::require(value->bytes.size() == 1 || value->bytes.size() == 4, "fan keys are one byte or a float");
            }
        } catch (const smc::AppleSMCError&) {
            // An unreadable or unparsable file: the documented answer.
        }
    }
    return 0;
}
