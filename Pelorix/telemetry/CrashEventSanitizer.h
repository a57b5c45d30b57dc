#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"

namespace pelorix::platform {
struct CapturedCrash;
}

namespace pelorix {

// The crash capture's own name in the events it makes; the filter lets only this name through.
inline constexpr std::string_view crashCaptureIdentifier = "pelorix.crash-capture";
inline constexpr std::string_view crashCaptureVersion = "1.0.0";

// The event the capture makes of a spooled crash, before the filter: everything it knows,
// in the crash service's event shape.
nlohmann::json makeCrashEvent(const platform::CapturedCrash& crash, std::string_view eventID, double timestamp);

// The filter every event passes before it leaves the machine. It builds a new event from an
// allow-list (the crashed thread's instruction addresses as one exception with its type and
// signal, the capture's name and version, the operating system and architecture, and the
// loaded images' identifiers and addresses); nothing else of the original is carried. None when
// the event does not describe a crash.
std::optional<nlohmann::json> sanitizedCrashEvent(const nlohmann::json& event,
                                                  const CrashReportingBuildMetadata& metadata);

// The parts of the filter.
std::optional<nlohmann::json> sanitizedStacktrace(const nlohmann::json& stacktrace);
std::string sanitizedExceptionType(const nlohmann::json& exception, std::string_view mechanismType);
nlohmann::json sanitizedMechanism(const nlohmann::json& mechanism);
std::optional<nlohmann::json> sanitizedSDK(const nlohmann::json& sdk);
std::optional<nlohmann::json> sanitizedContext(const nlohmann::json& contexts);
std::optional<nlohmann::json> sanitizedDebugImage(const nlohmann::json& image);

// "me.velkarin.Quarvel@<version>+<build>".
std::string crashReleaseName(const CrashReportingBuildMetadata& metadata);

}  // namespace pelorix
