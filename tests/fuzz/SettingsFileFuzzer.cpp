// The settings file as the program loads it at start, then a save of what was loaded, which
// must load again to the same values.
#include "platform/UserDefaults.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto folder = fuzz::ScratchFolder::freshSubfolder("config");
    const auto file = folder / "defaults.json";
    fuzz::writeFile(file, fuzz::textOf(data, size));
    platform::UserDefaultsValues loaded;
    {
        platform::FileUserDefaults defaults(file);
        // A change the program makes saves the whole domain.
        const auto failed = defaults.set("PelorixFuzzProbe", true);
        fuzz::require(!failed.has_value(), "a loaded domain saves");
        loaded = defaults.storedValues();
    }
    platform::FileUserDefaults reloaded(file);
    fuzz::require(reloaded.storedValues() == loaded, "what was saved loads again unchanged");
    return 0;
}
