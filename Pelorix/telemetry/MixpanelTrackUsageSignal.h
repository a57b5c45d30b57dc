#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"
#include "Pelorix/vocabulary/EngagementEntryPoint.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"
#include "platform/Uuid.h"

namespace pelorix {

// What one event reports.
struct AppDailyActiveUsage {
    friend bool operator==(const AppDailyActiveUsage&, const AppDailyActiveUsage&) = default;
};
using TrackedUsageSignal = std::variant<AppDailyActiveUsage, EngagementEntryPoint, ProductUsageSignal>;

struct MixpanelTrackProperties {
    std::string token;
    std::int64_t time = 0;  // whole seconds since 1970 UTC
    platform::Uuid distinctID;
    platform::Uuid insertID;
    int schemaVersion = 1;
    std::string appVersion;
    std::string appBuild;
    DistributionChannel distributionChannel = DistributionChannel::release;
    TrackedUsageSignal usageSignal;
    friend bool operator==(const MixpanelTrackProperties&, const MixpanelTrackProperties&) = default;
};

// One queued analytics event.
struct MixpanelTrackUsageSignal {
    UsageSignalName name = UsageSignalName::appDailyActive;
    MixpanelTrackProperties properties;
    friend bool operator==(const MixpanelTrackUsageSignal&, const MixpanelTrackUsageSignal&) = default;

    static MixpanelTrackUsageSignal make(const UsageAnalyticsBuildMetadata& configuration, TrackedUsageSignal signal,
                                         std::chrono::system_clock::time_point date, platform::Uuid pseudonym,
                                         platform::Uuid insertID);
};

// The JSON array of a batch, in queue order.
std::string encodeTrackBatch(const std::vector<MixpanelTrackUsageSignal>& batch);

// An HTTP request as the transport sends it.
struct UsageSignalHttpRequest {
    std::string url;
    std::string method = "POST";
    std::vector<std::string> headers{};  // "Name: value"
    std::string body{};
    std::chrono::seconds timeout{60};
    friend bool operator==(const UsageSignalHttpRequest&, const UsageSignalHttpRequest&) = default;
};

// POST <origin>/track?ip=0 with the batch as JSON; none without a configuration.
std::optional<UsageSignalHttpRequest> makeTrackRequest(const std::optional<UsageAnalyticsBuildMetadata>& configuration,
                                                       const std::vector<MixpanelTrackUsageSignal>& batch);

// What came back: an HTTP status and body, or something that was not an HTTP response.
struct UsageSignalHttpResponse {
    std::optional<long> status;  // none: not an HTTP response
    std::string body{};
};

enum class UsageSignalDeliveryOutcome { delivered, retry, rejected };

UsageSignalDeliveryOutcome classifyUsageSignalResponse(const UsageSignalHttpResponse& response);

}  // namespace pelorix
