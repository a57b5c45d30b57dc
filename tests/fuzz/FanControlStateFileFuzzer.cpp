// The fan-control state file as the application loads it, and a save of what was loaded.
#include "Pelorix/fan-control/FanControlRecord.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    auto decoded = decodeFanControlRecord(fuzz::textOf(data, size));
    auto* record = std::get_if<FanControlRecord>(&decoded);
    // The application hands out only valid records and saves only valid ones.
    if (record == nullptr || !record->isValid()) return 0;
    const auto encoded = encodeFanControlRecord(*record);
    const auto* text = std::get_if<std::string>(&encoded);
    if (text == nullptr) return 0;  // texts that are not UTF-8 are refused, not written
    const auto again = decodeFanControlRecord(*text);
    const auto* reloaded = std::get_if<FanControlRecord>(&again);
    fuzz::require(reloaded != nullptr, "a saved record loads again");
    fuzz::require(*reloaded == *record, "a saved record loads as it was saved");
    return 0;
}
