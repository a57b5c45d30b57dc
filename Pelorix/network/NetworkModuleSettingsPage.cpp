/*
 * Supplies the network settings page with its footer texts and with the answers to which controls
 * are enabled. The answers are worked out from the module's placement on each call, and one footer
 * is built around the host taken from the configured echo service address.
 */
#include "Pelorix/network/NetworkModuleSettingsPage.h"

#include "Pelorix/preferences/AppPreferences.h"

namespace pelorix {

// Stricter than the check below: whenever the picker is enabled the feature controls are too,
// while a placement that is neither standalone nor hidden enables only those.
bool NetworkModuleSettingsPage::isPresentationPickerEnabled(const AppPreferences& preferences) {
    return preferences.placement(ModuleIdentity::network) == ModulePlacement::standalone;
}

bool NetworkModuleSettingsPage::areFeatureControlsEnabled(const AppPreferences& preferences) {
    return preferences.placement(ModuleIdentity::network) != ModulePlacement::hidden;
}

std::string NetworkModuleSettingsPage::menuBarFooter() {
    return "Text shows current upload and download rates. The graph shows both directions over the selected Recent "
           "Throughput History window. Every choice reads the same network measurement.";
}

std::string NetworkModuleSettingsPage::historyFooter() {
    return "Recent Peaks and both graphs use this rolling in-memory window. History resets whenever measurement stops "
           "or loses continuity and is never saved.";
}

std::string NetworkModuleSettingsPage::wifiFooter() {
    return "Off by default. Pelorix requires Location access to reveal a Wi-Fi network name. Pelorix reads only the "
           "current network name, signal strength, and band while the Network Module is visible; it does not request "
           "or store your location.";
}

std::string NetworkModuleSettingsPage::hostOf(const std::string& address) {
    const auto scheme = address.find("://");
    if (scheme == std::string::npos) return {};
    std::string rest = address.substr(scheme + 3);
    // The order of the cuts matters. The path goes first so that an '@' in it is not taken for the
    // end of credentials, and the credentials go before the port because they may hold a colon.
    // After the scheme, "a:b@host:8080/x" becomes "a:b@host:8080", then "host:8080", then "host".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const auto credentials = rest.rfind('@');
    if (credentials != std::string::npos) rest = rest.substr(credentials + 1);
    // A bracketed IPv6 host keeps its brackets and inner colons. Without a closing bracket, npos +
    // 1 wraps to 0 and the result is empty.
    if (!rest.empty() && rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

std::string NetworkModuleSettingsPage::publicStatusFooter(const std::string& echoServiceAddress) {
    const std::string host = hostOf(echoServiceAddress);
    // An address without "://" also yields an empty host, so it gets the same wording as no
    // address.
    const std::string service = host.empty() ? "the public-IP echo service configured for this build (none is)" : host;
    return "Off by default. When enabled, Pelorix checks " + service +
           " when visible network monitoring starts and every five minutes thereafter. The service sees your public "
           "IP, while Pelorix keeps the result only in memory. Turning this off stops all lookups.";
}

}  // namespace pelorix
