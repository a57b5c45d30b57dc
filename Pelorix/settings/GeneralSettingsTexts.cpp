/*
 * Builds the settings texts that depend on runtime values: whether a privacy choice exists, the
 * crash service's name and the telemetry region. Texts without inserted values are returned as
 * views of literals, the others as new strings.
 */
#include "Pelorix/settings/GeneralSettingsTexts.h"

#include <cctype>

namespace pelorix {

namespace {

// Raises only the first character, so "crash host" becomes "Crash host"; empty text stays empty.
std::string sentenceStart(std::string_view text) {
    std::string start(text);
    // The cast to unsigned char matters because std::toupper is undefined for negative values
    // other than EOF, which a non-ASCII char can be.
    if (!start.empty()) start[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(start[0])));
    return start;
}

}  // namespace

std::string_view GeneralSettingsTexts::updatesFooter(bool isAnyPrivacyChoiceAvailable) {
    return isAnyPrivacyChoiceAvailable
               ? "Pelorix checks for updates over the internet. Product Telemetry sends only while a choice below is on."
               : "Pelorix checks for updates over the internet. This is the only network request it makes on its own.";
}

// The name stands mid-sentence here and keeps the caller's capitalization, unlike in
// privacyDisclosure.
std::string GeneralSettingsTexts::crashReportsDescription(std::string_view crashReportingServiceName) {
    return "Sends crash stacks and limited system compatibility details to " + std::string(crashReportingServiceName) +
           ". No analytics identity or app content.";
}

std::string GeneralSettingsTexts::privacyDisclosure(std::string_view crashReportingServiceName,
                                                    const std::optional<std::string>& telemetryRegion) {
    // An empty optional compares unequal to "eu", so a missing region, like any other value,
    // selects the United States sentence.
    const std::string_view storage = telemetryRegion == "eu" ? "Telemetry uses European Union storage."
                                                             : "Telemetry uses United States storage.";
    return "Both providers receive ordinary HTTPS connection metadata. " + std::string(storage) + " " +
           sentenceStart(crashReportingServiceName) +
           " retains crash events for 30 days. Mixpanel may retain raw analytics events for up to two years. The "
           "Privacy Policy explains historical deletion limits.";
}

}  // namespace pelorix
