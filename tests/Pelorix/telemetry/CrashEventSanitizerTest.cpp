/*
 * Checks the filter between a captured crash and the event sent to the crash service. A large JSON
 * event that mixes wanted and unwanted fields goes through sanitizedCrashEvent with build
 * metadata, and the result is compared as a whole with the expected event. Copies of that event
 * with one needed part taken away must give no event. The smaller filters for exception type,
 * mechanism, context and capture name are also called directly with edge values, and a captured
 * abort runs through makeCrashEvent and then the filter. The tests share no state: each one builds
 * its own input.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Pelorix/telemetry/CrashEventSanitizer.h"
#include "TelemetryTestSupport.h"
#include "platform/CrashCapture.h"

namespace pelorix {
namespace {

using nlohmann::json;

// An event as the capture makes it, plus everything a filter must never let through.
json fullEvent() {
    // Only the second thread is marked as crashed, and the first and last of its five frames are
    // usable: the others have no address, no digits after 0x, or 17 hex digits, more than 64 bits
    // hold. Of the three exceptions, the last one is the signal. The image whose id is no UUID and
    // the one of size 0 must go, while the fourth is complete and stays.
    return json::parse(R"({
        "event_id": "0123456789ABCDEF0123456789abcdef",
        "timestamp": 1797411600.5,
        "level": "fatal",
        "message": "user text",
        "user": {"id": "someone"},
        "tags": {"host": "laptop"},
        "breadcrumbs": {"values": [{"message": "opened /home/someone/secret"}]},
        "request": {"url": "https://private.example"},
        "server_name": "laptop.local",
        "extra": {"path": "/home/someone"},
        "unknown_future_field": {"anything": "at all"},
        "threads": {"values": [
            {"crashed": false, "stacktrace": {"frames": [{"instruction_addr": "0x1"}]}},
            {"crashed": true, "name": "main", "stacktrace": {"frames": [
                {"instruction_addr": "0x7F00AB", "function": "secret_name", "filename": "/home/someone/a.cpp"},
                {"function": "no address"},
                {"instruction_addr": "0x"},
                {"instruction_addr": "0x12345678901234567"},
                {"instruction_addr": "0x4000"}
            ], "registers": {"rip": "0x1"}}}
        ]},
        "exception": {"values": [
            {"type": "NSException", "value": "handled", "mechanism": {"type": "nsexception", "handled": true}},
            {"type": "Other", "mechanism": {"type": "unknown"}},
            {"type": "SIGSEGV", "value": "Segmentation fault at /home/someone", "mechanism": {"type": "signal",
              "description": "private", "meta": {"signal": {"number": 11, "name": "SIGSEGV", "code": 1},
              "errno": {"number": 2}}}}
        ]},
        "sdk": {"name": "pelorix.crash-capture", "version": "1.0.0", "integrations": ["x"]},
        "contexts": {"os": {"name": "Linux", "version": "6.1.0-18-amd64", "kernel_version": "private"},
                     "device": {"arch": "x86_64", "hostname": "laptop"}, "app": {"app_name": "x"}},
        "debug_meta": {"images": [
            {"type": "elf", "debug_id": "8a1b2c3d-0000-4000-8000-00000000abcd", "code_id": "8A1B2C3D00ff",
             "image_addr": "0x55AA0000", "image_size": 4096, "code_file": "/home/someone/bin/pelorix"},
            {"type": "elf", "debug_id": "not-a-uuid", "image_addr": "0x1000", "image_size": 10},
            {"type": "elf", "debug_id": "8a1b2c3d-0000-4000-8000-00000000abce", "image_addr": "0x1000", "image_size": 0},
            {"type": "elf", "debug_id": "8a1b2c3d-0000-4000-8000-00000000abcf", "image_addr": "0x1000",
             "image_size": 10, "image_vmaddr": "0xABC"}
        ]}
    })");
}

TEST(CrashEventSanitizerTest, BuildsTheSentEventFromTheAllowListOnly) {
    const auto sanitized = sanitizedCrashEvent(fullEvent(), testing::testCrashMetadata());
    ASSERT_TRUE(sanitized);
    // Kept values are also brought to one spelling: the event id, code id and addresses become
    // lower case (0x7F00AB gives 0x7f00ab), while debug ids become upper case. The platform,
    // release, dist and environment have no counterpart in the input event, and the frames move
    // from the crashed thread into the exception.
    const json expected = json::parse(R"({
        "event_id": "0123456789abcdef0123456789abcdef",
        "timestamp": 1797411600.5,
        "platform": "native",
        "release": "me.velkarin.Quarvel@1.2.3+202612160001",
        "dist": "202612160001",
        "environment": "release",
        "exception": {"values": [{"type": "SIGSEGV",
            "mechanism": {"type": "signal", "handled": false, "meta": {"signal": {"number": 11, "name": "SIGSEGV"}}},
            "stacktrace": {"frames": [{"instruction_addr": "0x7f00ab"}, {"instruction_addr": "0x4000"}]}}]},
        "sdk": {"name": "pelorix.crash-capture", "version": "1.0.0"},
        "contexts": {"os": {"name": "Linux", "version": "6.1.0-18-amd64"}, "device": {"arch": "x86_64"}},
        "debug_meta": {"images": [
            {"type": "elf", "debug_id": "8A1B2C3D-0000-4000-8000-00000000ABCD", "code_id": "8a1b2c3d00ff",
             "image_addr": "0x55aa0000", "image_size": 4096},
            {"type": "elf", "debug_id": "8A1B2C3D-0000-4000-8000-00000000ABCF", "image_addr": "0x1000",
             "image_size": 10, "image_vmaddr": "0xabc"}
        ]}
    })");
    EXPECT_EQ(*sanitized, expected);
    // Searches the whole serialized text, so a home directory path nested at any depth would be
    // found.
    EXPECT_EQ(sanitized->dump().find("someone"), std::string::npos);
    EXPECT_FALSE(sanitized->contains("unknown_future_field"));
}

TEST(CrashEventSanitizerTest, EventsThatAreNoCrashAreDropped) {
    const auto metadata = testing::testCrashMetadata();
    // Index 1 is the one thread the fixture marks as crashed; with the flag cleared there is no
    // thread to take frames from.
    auto noCrashedThread = fullEvent();
    noCrashedThread["threads"]["values"][1]["crashed"] = false;
    auto noUsableFrame = fullEvent();
    // The crashed thread stays, but its frames have no address, no digits, or too many digits, so
    // no stack is left to report.
    noUsableFrame["threads"]["values"][1]["stacktrace"]["frames"] =
        json::parse(R"([{"function":"f"},{"instruction_addr":"0x"},{"instruction_addr":"0x12345678901234567"}])");
    auto onlyHandled = fullEvent();
    // Index 2 is the SIGSEGV entry. What remains is an NSException marked as handled and an entry
    // with an unknown mechanism, and neither counts as a crash.
    onlyHandled["exception"]["values"].erase(2);
    const json messageOnly{{"message", "hello"}, {"level", "info"}};
    for (const auto& event : {noCrashedThread, noUsableFrame, onlyHandled, messageOnly}) {
        EXPECT_EQ(sanitizedCrashEvent(event, metadata), std::nullopt) << event.dump();
    }
}

TEST(CrashEventSanitizerTest, ExceptionTypesAndSignals) {
    // A plain type name passes unchanged. A name with a space, one of 129 letters, or a missing
    // one is replaced by a general name chosen from the mechanism, the second argument.
    EXPECT_EQ(sanitizedExceptionType({{"type", "std::bad_alloc"}}, "cpp_exception"), "std::bad_alloc");
    EXPECT_EQ(sanitizedExceptionType({{"type", "has space"}}, "cpp_exception"), "C++Exception");
    EXPECT_EQ(sanitizedExceptionType({{"type", std::string(129, 'A')}}, "signal"), "SignalException");
    EXPECT_EQ(sanitizedExceptionType(json::object(), "nsexception"), "NSException");
    EXPECT_EQ(sanitizedExceptionType(json::object(), "mach"), "MachException");

    struct Case {
        json signal;
        json kept;  // the signal part that survives, null for no metadata
    };
    // Number and name are judged separately, so one can survive without the other: the text "11"
    // is dropped as a number while SIGSEGV stays. Numbers 0 and 65 lie outside the accepted range,
    // and 64.7 is cut to 64, which is still inside it. When both parts fail, the meta object is
    // left out instead of being sent empty.
    const Case cases[] = {
        {{{"number", 0}, {"name", "SIGsegv"}}, nullptr},
        {{{"number", 65}, {"name", "SEGV"}}, nullptr},
        {{{"number", 64.7}, {"name", "SIGRTMAX"}}, {{"number", 64}, {"name", "SIGRTMAX"}}},
        {{{"number", "11"}, {"name", "SIGSEGV"}}, {{"name", "SIGSEGV"}}},
        {{{"name", "SIG12345678901234"}}, nullptr},
    };
    for (const auto& c : cases) {
        // The input claims that the signal was handled, so the check below shows that the flag is
        // set to false and not copied.
        const auto mechanism =
            sanitizedMechanism({{"type", "signal"}, {"handled", true}, {"meta", {{"signal", c.signal}}}});
        EXPECT_EQ(mechanism["handled"], false);
        if (c.kept.is_null()) {
            // The mechanism is const, and reading a missing key of a const json with [] is not
            // allowed, so absence is tested with contains.
            EXPECT_FALSE(mechanism.contains("meta")) << c.signal.dump();
        } else {
            EXPECT_EQ(mechanism["meta"]["signal"], c.kept) << c.signal.dump();
        }
    }
}

TEST(CrashEventSanitizerTest, UncaughtExceptionIsSentAsItsTypeWithTheAbort) {
    platform::CapturedCrash crash;
    crash.signalNumber = 6;
    crash.signalName = "SIGABRT";
    crash.operatingSystemName = "Linux";
    // One usable address is enough for a stack; without it the filter would drop the event before
    // its type could be checked.
    crash.frameAddresses = {0x4000};
    const struct {
        std::string capturedType;
        std::string sentType;
        std::string mechanism;
    } cases[] = {
        {"std::runtime_error", "std::runtime_error", "cpp_exception"},
        {"std::vector<int, std::allocator<int> >", "C++Exception", "cpp_exception"},  // not a type the service takes
        {"", "SIGABRT", "signal"},  // an abort without an exception
    };
    for (const auto& c : cases) {
        // The same crash is used for each case and only the type changes, so the signal stays
        // SIGABRT throughout.
        crash.exceptionType = c.capturedType;
        const auto sent = sanitizedCrashEvent(makeCrashEvent(crash, "0123456789abcdef0123456789abcdef", 1.8e9),
                                              testing::testCrashMetadata());
        // Stops here when nothing was sent, because the next line dereferences the optional.
        ASSERT_TRUE(sent) << c.capturedType;
        const auto& exception = (*sent)["exception"]["values"][0];
        EXPECT_EQ(exception["type"], c.sentType);
        EXPECT_EQ(exception["mechanism"]["type"], c.mechanism);
        // The signal stays in the metadata even when the mechanism is cpp_exception, so the report
        // still shows how the process ended.
        EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["name"], "SIGABRT");
    }
}

TEST(CrashEventSanitizerTest, ContextAndCaptureNameKeepOnlyKnownValues) {
    // Neither the system name nor the architecture is accepted, and with both parts gone the
    // result is nullopt, not an empty object.
    EXPECT_EQ(sanitizedContext({{"os", {{"name", "Windows"}, {"version", "10"}}}, {"device", {{"arch", "i386"}}}}),
              std::nullopt);
    // The device part stands without an os part.
    EXPECT_EQ(sanitizedContext({{"device", {{"arch", "aarch64"}}}}), (json{{"device", {{"arch", "aarch64"}}}}));
    // The system name is accepted here, but a version with a space and brackets is not, and the
    // name is not sent alone.
    EXPECT_EQ(sanitizedContext({{"os", {{"name", "Linux"}, {"version", "6.1 (x)"}}}}), std::nullopt);
    // The capture name must match and the version must not be empty; failing either one removes
    // the whole sdk part.
    EXPECT_EQ(sanitizedSDK({{"name", "another.capture"}, {"version", "1.0"}}), std::nullopt);
    EXPECT_EQ(sanitizedSDK({{"name", "pelorix.crash-capture"}, {"version", ""}}), std::nullopt);
}

}  // namespace
}  // namespace pelorix
