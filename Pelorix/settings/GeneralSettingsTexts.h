#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelorix {

// The fixed texts of the General settings page and the ones chosen by what the build offers.
struct GeneralSettingsTexts {
    static constexpr std::string_view startupSection = "Startup";
    static constexpr std::string_view launchAtLogin = "Launch at Login";
    static constexpr std::string_view ambrelSection = "The Ambrel";
    static constexpr std::string_view separateAll = "Separate All";
    static constexpr std::string_view mergeAll = "Merge All into The Ambrel";
    static constexpr std::string_view ambrelFooter =
        "The Ambrel is one compact status item that hosts any monitor's segment. Each Module's own page chooses "
        "its placement.";
    static constexpr std::string_view updatesSection = "Updates";
    static constexpr std::string_view checkForUpdates = "Check for Updates";
    static constexpr std::string_view checkNow = "Check Now";
    static constexpr std::string_view includeBetaBuilds = "Include beta builds";
    static constexpr std::string_view privacySection = "Privacy";
    static constexpr std::string_view shareUsageAnalytics = "Share usage analytics";
    static constexpr std::string_view usageAnalyticsDescription =
        "Sends daily app activity and named feature actions to Mixpanel using a random identifier that resets each "
        "UTC day. No calendar content, names, links, process names, or hardware readings.";
    static constexpr std::string_view sendCrashReports = "Send crash reports";
    static constexpr std::string_view privacyFooter =
        "Usage Analytics and Crash Reporting are enabled by default when available. Turn either one off at any time.";
    static constexpr std::string_view payloadCatalogLink = "Complete payload catalog";
    static constexpr std::string_view privacyPolicyLink = "Privacy Policy";

    // With telemetry in the build the footer says when it sends: usage analytics is on until
    // the user turns it off, so it must not claim to wait for the user to turn it on.
    static std::string_view updatesFooter(bool isAnyPrivacyChoiceAvailable);
    static std::string crashReportsDescription(std::string_view crashReportingServiceName);
    // The storage sentence follows the build's telemetry region ("eu" or "us").
    static std::string privacyDisclosure(std::string_view crashReportingServiceName,
                                         const std::optional<std::string>& telemetryRegion);
};

}  // namespace pelorix
