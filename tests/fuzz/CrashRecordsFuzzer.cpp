// A crash record left in the spool folder by an earlier run (a crash may have cut or damaged it),
// as the crash reporter reads it at start: parsed, made into an event, filtered, and written as
// the body it would send.
#include <nlohmann/json.hpp>

#include "Pelorix/telemetry/CrashEventSanitizer.h"
#include "platform/CrashCapture.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto crash = platform::parseCapturedCrash(fuzz::textOf(data, size));
    if (!crash) return 0;
    const CrashReportingBuildMetadata metadata{"https://publickey@o1.ingest.us.example/42", DistributionChannel::release,
                                              "1.2.3", "202612160001"};
    const auto event = sanitizedCrashEvent(makeCrashEvent(*crash, "0123456789abcdef0123456789abcdef", 1.8e9), metadata);
    if (!event) return 0;
    const auto body = event->dump();
    fuzz::require(nlohmann::json::parse(body) == *event, "the body reads back as the event");
    return 0;
}
