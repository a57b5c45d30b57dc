/*
 * Builds the JSON event for a captured crash and reduces such events to an allow list.
 * makeCrashEvent lays out the capture in the shape that sanitizedCrashEvent reads; the latter
 * copies only checked fields into a new object and adds release, build and environment from the
 * metadata. The lookup helpers treat a missing or wrongly typed value as absent, so malformed
 * input leads to omission, not an exception. Without a crashed thread with usable frames and an
 * unhandled exception of an accepted kind there is no event; other parts are dropped one by one.
 */
#include "Pelorix/telemetry/CrashEventSanitizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/CrashCapture.h"
#include "platform/Uuid.h"

namespace pelorix {

namespace {

using nlohmann::json;

// A type added here also needs a fallback name in sanitizedExceptionType, which treats whatever it
// does not test for as "mach".
constexpr std::array acceptedMechanismTypes{"mach", "signal", "nsexception", "cpp_exception"};
// The processors the program is built for, under the names the kernel and the service use.
constexpr std::array acceptedArchitectures{"arm64", "arm64e", "aarch64", "x86_64"};
constexpr std::string_view operatingSystemName = "Linux";
constexpr std::string_view imageType = "elf";
constexpr std::string_view platformName = "native";

// Plain range tests do not depend on the locale and are defined for negative char values, which
// std::isxdigit is not.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// "0x" and 1 to 16 hexadecimal digits.
bool isAddress(const json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    // The length is checked first, so begin() + 2 is valid by the time the digits are read. The
    // prefix must have a small x: "0x1F" passes, "0X1F" does not.
    return text.size() >= 3 && text.size() <= 18 && text.starts_with("0x") &&
           std::all_of(text.begin() + 2, text.end(), isHexDigit);
}

// Versions of the capture and the system: letters, digits and . + - _, at most 64.
bool isVersionText(const json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return isAsciiAlphanumeric(c) || c == '.' || c == '+' || c == '-' || c == '_';
    });
}

// The result points into `object`, so it is valid only while that lives unchanged. A key holding
// JSON null still gives a pointer; nullptr means no such key, or not an object at all.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Absent and not a string both become the empty string, so callers can compare or validate the
// result without a check of their own.
std::string text(const json* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Threads and exceptions are both wrapped as {"values": [...]}; nullptr unless the whole path is
// there and ends in an array.
const json* values(const json& event, std::string_view key) {
    const json* container = member(event, key);
    const json* list = container ? member(*container, "values") : nullptr;
    return list && list->is_array() ? list : nullptr;
}

bool isAccepted(const auto& set, const std::string& value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The first 16 bytes of an ELF build identifier as the service's debug identifier: a GUID whose
// first three fields are stored little-endian.
std::string debugIdentifier(std::string_view buildID) {
    platform::Uuid uuid;
    // Two digits make one byte, and a pair is read only when both digits exist. With a shorter
    // identifier the remaining bytes keep their initial value.
    for (std::size_t i = 0; i < 16 && 2 * i + 1 < buildID.size(); ++i) {
        std::uint8_t byte = 0;
        std::from_chars(buildID.data() + 2 * i, buildID.data() + 2 * i + 2, byte, 16);
        uuid.bytes[i] = byte;
    }
    // Fields of 4, 2 and 2 bytes are turned round: an identifier starting 01 02 03 04 05 06 07 08
    // becomes 04 03 02 01 06 05 08 07, and the last eight bytes stay as they are.
    std::reverse(uuid.bytes.begin(), uuid.bytes.begin() + 4);
    std::reverse(uuid.bytes.begin() + 4, uuid.bytes.begin() + 6);
    std::reverse(uuid.bytes.begin() + 6, uuid.bytes.begin() + 8);
    return lowerCased(uuid.string());
}

std::string hexAddress(std::uint64_t value) {
    // Room for "0x" and the 16 digits of the largest value. to_chars writes no terminating zero,
    // so the string is made from the range up to `end`: 4096 gives "0x1000" and 0 gives "0x0",
    // both accepted by isAddress.
    char digits[19] = "0x";
    const auto [end, error] = std::to_chars(digits + 2, digits + sizeof digits, value, 16);
    return std::string(digits, end);
}

}  // namespace

// Version "1.2" with build "34" ends the name in "@1.2+34". The build also goes out by itself as
// "dist".
std::string crashReleaseName(const CrashReportingBuildMetadata& metadata) {
    return "me.velkarin.Quarvel@" + metadata.appVersion + "+" + metadata.appBuild;
}

// Release, dist and environment are not set here; sanitizedCrashEvent adds them from the build
// metadata.
json makeCrashEvent(const platform::CapturedCrash& crash, std::string_view eventID, double timestamp) {
    json frames = json::array();
    // The service lists frames outermost first; the capture wrote them innermost first.
    for (auto address = crash.frameAddresses.rbegin(); address != crash.frameAddresses.rend(); ++address) {
        frames.push_back({{"instruction_addr", hexAddress(*address)}});
    }
    json images = json::array();
    for (const auto& image : crash.images) {
        json entry{
            {"type", std::string(imageType)}, {"image_addr", hexAddress(image.address)}, {"image_size", image.size}};
        // An image without a build identifier is still listed here, but having no debug_id it does
        // not pass sanitizedDebugImage.
        if (!image.buildID.empty()) {
            entry["code_id"] = image.buildID;
            entry["debug_id"] = debugIdentifier(image.buildID);
        }
        images.push_back(std::move(entry));
    }
    json signal{{"number", crash.signalNumber}};
    if (!crash.signalName.empty()) signal["name"] = crash.signalName;
    // An uncaught C++ exception ends the process with an abort: its type says more than the signal.
    const bool isUncaughtException = !crash.exceptionType.empty();
    // The most telling name wins: the exception's type, then the signal's name, then plain
    // "Signal". An uncaught std::runtime_error is reported under that type with mechanism
    // "cpp_exception", and its signal stays under "meta".
    const std::string exceptionType = isUncaughtException        ? crash.exceptionType
                                      : crash.signalName.empty() ? std::string("Signal")
                                                                 : crash.signalName;
    // json::array is spelled out because a bare brace list whose items are all pairs starting with
    // a string would become an object. The frames hang on the crashed thread only;
    // sanitizedCrashEvent moves them to the exception.
    return json{
        {"event_id", std::string(eventID)},
        {"timestamp", timestamp},
        {"level", "fatal"},
        {"platform", std::string(platformName)},
        {"threads", {{"values", json::array({{{"crashed", true}, {"stacktrace", {{"frames", frames}}}}})}}},
        {"exception",
         {{"values", json::array({{{"type", exceptionType},
                                   {"mechanism",
                                    {{"type", isUncaughtException ? "cpp_exception" : "signal"},
                                     {"handled", false},
                                     {"meta", {{"signal", signal}}}}}}})}}},
        {"sdk", {{"name", std::string(crashCaptureIdentifier)}, {"version", std::string(crashCaptureVersion)}}},
        {"contexts",
         {{"os", {{"name", crash.operatingSystemName}, {"version", crash.operatingSystemVersion}}},
          {"device", {{"arch", crash.architecture}}}}},
        {"debug_meta", {{"images", images}}},
    };
}

// Keeps only the address of each frame and drops every other field. A frame with a bad address is
// skipped while the rest keep their order; if none is left the result is nullopt, and the caller
// then gives up the whole event.
std::optional<json> sanitizedStacktrace(const json& stacktrace) {
    const json* frames = member(stacktrace, "frames");
    if (!frames || !frames->is_array()) return std::nullopt;
    json kept = json::array();
    for (const auto& frame : *frames) {
        const json* address = member(frame, "instruction_addr");
        if (address && isAddress(*address))
            kept.push_back({{"instruction_addr", lowerCased(address->get<std::string>())}});
    }
    if (kept.empty()) return std::nullopt;
    return json{{"frames", std::move(kept)}};
}

std::string sanitizedExceptionType(const json& exception, std::string_view mechanismType) {
    const std::string type = text(member(exception, "type"));
    // Only characters of plain type and signal names pass, so a message with spaces put in this
    // field is not sent. "std::bad_alloc" is kept, while "Box<int>" fails at "<" and becomes the
    // general name for its mechanism, such as "C++Exception".
    const bool valid = !type.empty() && type.size() <= 128 && std::all_of(type.begin(), type.end(), [](char c) {
        return isAsciiAlphanumeric(c) || std::string_view("._:+-").find(c) != std::string_view::npos;
    });
    if (valid) return type;
    if (mechanismType == "signal") return "SignalException";
    if (mechanismType == "nsexception") return "NSException";
    if (mechanismType == "cpp_exception") return "C++Exception";
    return "MachException";
}

json sanitizedMechanism(const json& mechanism) {
    // The caller has already checked the type and chosen an exception not marked as handled, so
    // false is written even where the input had no such field.
    json result{{"type", text(member(mechanism, "type"))}, {"handled", false}};
    const json* meta = member(mechanism, "meta");
    const json* signal = meta ? member(*meta, "signal") : nullptr;
    json kept = json::object();
    if (signal) {
        const json* number = member(*signal, "number");
        if (number && number->is_number()) {
            const double value = number->get<double>();
            // Range and finiteness are tested before the cast, since converting a double that does
            // not fit an int is undefined. Fractions are cut off: 11.7 is kept as 11, and 0.9
            // becomes 0 and is dropped.
            if (std::isfinite(value) && std::trunc(value) >= 1 && std::trunc(value) <= 64) {
                kept["number"] = static_cast<int>(std::trunc(value));
            }
        }
        const std::string name = text(member(*signal, "name"));
        // "SIGSEGV" passes; "SIGRTMIN+1" fails at the plus sign. Name and number are judged
        // separately, so one can be kept without the other.
        if (name.starts_with("SIG") && name.size() <= 16 && std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            })) {
            kept["name"] = name;
        }
    }
    // With neither part left, "meta" is omitted instead of being sent empty.
    if (!kept.empty()) result["meta"] = {{"signal", std::move(kept)}};
    return result;
}

std::optional<json> sanitizedSDK(const json& sdk) {
    const json* name = member(sdk, "name");
    const json* version = member(sdk, "version");
    // Both parts must be right or the whole entry goes. The name has to equal this program's own
    // capture identifier; a missing one reads as empty text.
    if (text(name) != crashCaptureIdentifier || !version || !isVersionText(*version)) return std::nullopt;
    return json{{"name", std::string(crashCaptureIdentifier)}, {"version", *version}};
}

// System and device are judged independently, so either may be sent alone; nullopt when neither
// passes, and the event then has no "contexts".
std::optional<json> sanitizedContext(const json& contexts) {
    json result = json::object();
    if (const json* os = member(contexts, "os")) {
        const json* version = member(*os, "version");
        // The name must be exactly the expected one and the version well formed, otherwise the
        // system entry is left out as a whole.
        if (text(member(*os, "name")) == operatingSystemName && version && isVersionText(*version)) {
            result["os"] = {{"name", std::string(operatingSystemName)}, {"version", *version}};
        }
    }
    if (const json* device = member(contexts, "device")) {
        const std::string arch = text(member(*device, "arch"));
        if (isAccepted(acceptedArchitectures, arch)) result["device"] = {{"arch", arch}};
    }
    if (result.empty()) return std::nullopt;
    return result;
}

// Debug identifier, type, address and size are all required, and one bad value rejects the image.
// The build identifier and the preferred address are optional: a bad one is merely left out.
std::optional<json> sanitizedDebugImage(const json& image) {
    const json* debugID = member(image, "debug_id");
    if (!debugID || !debugID->is_string() || !platform::Uuid::fromString(debugID->get<std::string>()))
        return std::nullopt;
    if (text(member(image, "type")) != imageType) return std::nullopt;
    const json* address = member(image, "image_addr");
    if (!address || !isAddress(*address)) return std::nullopt;
    const json* size = member(image, "image_size");
    // Negative and fractional sizes are refused, as is a number stored from a signed C++ integer,
    // because the library keeps signed and unsigned values as different kinds.
    if (!size || !size->is_number_unsigned() || size->get<std::uint64_t>() == 0) return std::nullopt;
    // The debug identifier is sent in capitals, whereas addresses and code_id are sent in lower
    // case.
    std::string upper = debugID->get<std::string>();
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    json result{{"debug_id", upper},
                {"type", std::string(imageType)},
                {"image_addr", lowerCased(address->get<std::string>())},
                {"image_size", *size}};
    // An ELF image is found by its full build identifier; it names the build, nothing personal.
    const std::string codeID = text(member(image, "code_id"));
    // A build identifier that is too long or not hexadecimal costs the image only this field.
    if (!codeID.empty() && codeID.size() <= 128 && std::all_of(codeID.begin(), codeID.end(), isHexDigit)) {
        result["code_id"] = lowerCased(codeID);
    }
    const json* vmAddress = member(image, "image_vmaddr");
    if (vmAddress && isAddress(*vmAddress)) result["image_vmaddr"] = lowerCased(vmAddress->get<std::string>());
    return result;
}

std::optional<json> sanitizedCrashEvent(const json& event, const CrashReportingBuildMetadata& metadata) {
    const json* threads = values(event, "threads");
    if (!threads) return std::nullopt;
    // The first thread whose flag is the boolean true decides; 1 or "true" does not count. If its
    // stack has no usable frame the event is refused.
    const auto crashed = std::find_if(threads->begin(), threads->end(), [](const json& thread) {
        const json* flag = member(thread, "crashed");
        return flag && flag->is_boolean() && flag->get<bool>();
    });
    if (crashed == threads->end()) return std::nullopt;
    const json* stacktrace = member(*crashed, "stacktrace");
    const auto frames = stacktrace ? sanitizedStacktrace(*stacktrace) : std::nullopt;
    if (!frames) return std::nullopt;

    const json* exceptions = values(event, "exception");
    if (!exceptions) return std::nullopt;
    // A missing or non-boolean "handled" counts as unhandled. The first exception that fits is
    // taken, and the others are not sent.
    const auto chosen = std::find_if(exceptions->begin(), exceptions->end(), [](const json& exception) {
        const json* mechanism = member(exception, "mechanism");
        if (!mechanism || !mechanism->is_object()) return false;
        const json* handled = member(*mechanism, "handled");
        const bool isHandled = handled && handled->is_boolean() && handled->get<bool>();
        return !isHandled && isAccepted(acceptedMechanismTypes, text(member(*mechanism, "type")));
    });
    if (chosen == exceptions->end()) return std::nullopt;
    // The dereference cannot fail: the search accepted this entry only after finding its mechanism
    // to be an object.
    const json& mechanism = *member(*chosen, "mechanism");
    const std::string mechanismType = text(member(mechanism, "type"));

    // A new event: only what is named here leaves the machine, whatever else the original holds.
    json sanitized{
        {"platform", std::string(platformName)},
        {"release", crashReleaseName(metadata)},
        {"dist", metadata.appBuild},
        {"environment", std::string(rawValue(metadata.environment))},
        {"exception",
         {{"values", json::array({{{"type", sanitizedExceptionType(*chosen, mechanismType)},
                                   {"mechanism", sanitizedMechanism(mechanism)},
                                   {"stacktrace", *frames}}})}}},
    };
    // The event's own identity and time, when they have their proper forms.
    const std::string eventID = text(member(event, "event_id"));
    // Exactly 32 digits without hyphens, so a hyphenated identifier of 36 characters does not
    // match and the event goes without one.
    if (eventID.size() == 32 && std::all_of(eventID.begin(), eventID.end(), isHexDigit)) {
        sanitized["event_id"] = lowerCased(eventID);
    }
    // A number is copied unchanged; a time given as text is left out.
    if (const json* timestamp = member(event, "timestamp"); timestamp && timestamp->is_number()) {
        sanitized["timestamp"] = *timestamp;
    }
    if (const json* sdk = member(event, "sdk")) {
        if (auto kept = sanitizedSDK(*sdk)) sanitized["sdk"] = std::move(*kept);
    }
    if (const json* contexts = member(event, "contexts")) {
        if (auto kept = sanitizedContext(*contexts)) sanitized["contexts"] = std::move(*kept);
    }
    // A rejected image leaves out only itself. The list is written even when it ends up empty, so
    // "debug_meta" is present in every sanitized event.
    json images = json::array();
    if (const json* debugMeta = member(event, "debug_meta")) {
        if (const json* list = member(*debugMeta, "images"); list && list->is_array()) {
            for (const auto& image : *list) {
                if (auto kept = sanitizedDebugImage(image)) images.push_back(std::move(*kept));
            }
        }
    }
    sanitized["debug_meta"] = {{"images", std::move(images)}};
    return sanitized;
}

}  // namespace pelorix
