#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pelorix::platform {
class BundleInfo;
}

namespace pelorix {

enum class ProductTelemetryRegion { eu, us };
std::string_view rawValue(ProductTelemetryRegion region);

// Sent and stored as its raw word; a valid configuration never carries nightly.
enum class DistributionChannel { nightly, beta, release };
std::string_view rawValue(DistributionChannel channel);

struct UsageAnalyticsBuildMetadata {
    std::string apiOrigin;  // scheme and host (and, for a loopback test origin, a port); no path
    std::string projectToken;
    DistributionChannel distributionChannel = DistributionChannel::release;
    std::string appVersion;
    std::string appBuild;
    friend bool operator==(const UsageAnalyticsBuildMetadata&, const UsageAnalyticsBuildMetadata&) = default;
};

struct CrashReportingBuildMetadata {
    std::string dsn;
    DistributionChannel environment = DistributionChannel::release;
    std::string appVersion;
    std::string appBuild;
    friend bool operator==(const CrashReportingBuildMetadata&, const CrashReportingBuildMetadata&) = default;
};

struct ProductTelemetryBuildMetadata {
    ProductTelemetryRegion region = ProductTelemetryRegion::us;
    UsageAnalyticsBuildMetadata usageAnalytics;
    CrashReportingBuildMetadata crashReporting;
    friend bool operator==(const ProductTelemetryBuildMetadata&, const ProductTelemetryBuildMetadata&) = default;
};

// Where the analytics and crash services take data, per region. They are facts of the services,
// not of the program, so the build sets them (Pelorix/telemetry/CMakeLists.txt); a loopback test
// build points them at 127.0.0.1.
struct TelemetryServiceEndpoints {
    std::string euAnalyticsOrigin;
    std::string usAnalyticsOrigin;
    std::string euCrashIngestSuffix;
    std::string defaultCrashIngestSuffix;
    std::string usCrashIngestSuffix;

    // The endpoints this build was configured with.
    static const TelemetryServiceEndpoints& built();
};

// The bundle texts the validation reads, by key; a key that is absent (or not text) is missing.
using TelemetryBundleTexts = std::map<std::string, std::string, std::less<>>;

// Either the whole telemetry is configured, or none of it: there is no mode with only analytics
// or only crash reporting.
struct ProductTelemetryBuildConfiguration {
    std::optional<ProductTelemetryBuildMetadata> metadata;  // none: unavailable

    bool isAvailable() const { return metadata.has_value(); }

    // Reads the telemetry keys of the bundle; a disabled build reads nothing.
    static ProductTelemetryBuildConfiguration fromBundle(
        const platform::BundleInfo& bundle, bool isDisabled,
        const TelemetryServiceEndpoints& endpoints = TelemetryServiceEndpoints::built());
    friend bool operator==(const ProductTelemetryBuildConfiguration&,
                           const ProductTelemetryBuildConfiguration&) = default;
};

// The all-or-nothing validation of the twelve texts.
ProductTelemetryBuildConfiguration validatedTelemetryConfiguration(const TelemetryBundleTexts& texts,
                                                                   const TelemetryServiceEndpoints& endpoints);

// Not empty, at most `maximumLength` characters, each a code point below 128 that is not white
// space. Length-aware: an embedded NUL is one more character, never the end.
bool isValidTelemetryToken(std::string_view text, std::size_t maximumLength);

// The crash-service address's region, or none when the address breaks any rule.
std::optional<ProductTelemetryRegion> crashReportingDSNRegion(std::string_view dsn,
                                                              const TelemetryServiceEndpoints& endpoints);

// The parts of a valid crash-service address that a report needs.
struct CrashReportingAddress {
    std::string publicKey;
    std::string host;  // lower-cased
    std::string projectNumber;
};
std::optional<CrashReportingAddress> parseCrashReportingDSN(std::string_view dsn);

}  // namespace pelorix
