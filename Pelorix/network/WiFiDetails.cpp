/*
 * Turns a Wi-Fi state into the texts of its section, and sorts frequencies into bands and
 * strengths into levels. Each state without readings becomes a symbol and text, in places with
 * guidance and a recovery action. A known state becomes readings plus one spoken sentence built
 * from the same values.
 */
#include "Pelorix/network/WiFiDetails.h"

#include <cstdint>

namespace pelorix {

namespace {

std::string levelWord(WiFiSignalLevel level) {
    switch (level) {
        case WiFiSignalLevel::weak: return "weak";
        case WiFiSignalLevel::fair: return "fair";
        case WiFiSignalLevel::good: return "good";
        case WiFiSignalLevel::strong: return "strong";
    }
    // Reached only by a value outside the enum; the weakest word claims the least.
    return "weak";
}

std::string bandText(WiFiBand band) {
    switch (band) {
        case WiFiBand::twoPointFourGHz: return "2.4 GHz";
        case WiFiBand::fiveGHz: return "5 GHz";
        case WiFiBand::sixGHz: return "6 GHz";
        case WiFiBand::unknown: return "Unknown";
    }
    return "Unknown";
}

// Spells the unit out, because this text goes into the accessibility label and not on screen.
std::string spokenBand(WiFiBand band) {
    switch (band) {
        case WiFiBand::twoPointFourGHz: return "2.4 gigahertz";
        case WiFiBand::fiveGHz: return "5 gigahertz";
        case WiFiBand::sixGHz: return "6 gigahertz";
        case WiFiBand::unknown: return "unknown";
    }
    return "unknown";
}

using Kind = WiFiDetailsState::Kind;
using Action = WiFiDetailsRecoveryAction;
using Content = NetworkSectionContent<WiFiDetailsPresentation::Readings>;

// The title is derived from the action, so the two are present or absent together.
WiFiDetailsPresentation statusPresentation(const char* symbol, const char* text, std::optional<std::string> guidance,
                                           std::optional<Action> action, const char* label) {
    std::optional<std::string> title;
    if (action) {
        title = *action == Action::requestAccess ? "Allow Location Access\u2026" : "Open Location Privacy Settings";
    }
    return {Content::status({symbol, text}), std::move(guidance), action, std::move(title), label};
}

}  // namespace

// Both ends of each range count. 2437 gives 2.4 GHz and 5180 gives 5 GHz, while 5910 falls in the
// gap between 5895 and 5925 and stays unknown.
WiFiBand wifiBandForFrequency(std::uint32_t megahertz) {
    if (megahertz >= 2400 && megahertz <= 2500) return WiFiBand::twoPointFourGHz;
    if (megahertz >= 5150 && megahertz <= 5895) return WiFiBand::fiveGHz;
    if (megahertz >= 5925 && megahertz <= 7125) return WiFiBand::sixGHz;
    return WiFiBand::unknown;
}

// Tested from the strongest down, so each step needs only its lower bound: -60 fails -55 but
// passes -67 and is good, -67 itself is still good, and -76 is weak.
WiFiSignalLevel wifiSignalLevel(int dbm) {
    if (dbm >= -55) return WiFiSignalLevel::strong;
    if (dbm >= -67) return WiFiSignalLevel::good;
    if (dbm >= -75) return WiFiSignalLevel::fair;
    return WiFiSignalLevel::weak;
}

// Each kind but known returns from the switch; known leaves it and builds the readings below.
WiFiDetailsPresentation WiFiDetailsPresentation::make(const WiFiDetailsState& state) {
    switch (state.kind) {
        case Kind::disabled:
            return statusPresentation("gearshape", "Off", "Enable Wi-Fi Details in Settings.", std::nullopt,
                                      "Wi-Fi details are off.");
        case Kind::checking:
            return statusPresentation("wifi", "Checking\u2026", std::nullopt, std::nullopt, "Checking Wi-Fi details.");
        case Kind::permissionNotRequested:
            return statusPresentation("location", "Permission Required",
                                      "Location access is used only to reveal the current Wi-Fi network.",
                                      Action::requestAccess, "Location permission is required to show Wi-Fi details.");
        // The provider's requestAccess() asks only while the permission is undetermined, so a
        // denial offers the settings action instead.
        case Kind::permissionDenied:
            return statusPresentation("location.slash", "Permission Denied",
                                      "Allow Pelorix in Location Services to reveal the current Wi-Fi network.",
                                      Action::openLocationSettings,
                                      "Location permission was denied. Wi-Fi details are unavailable.");
        case Kind::permissionRestricted:
            return statusPresentation("lock", "Location Restricted",
                                      "Location Services are unavailable or restricted on this computer.",
                                      Action::openLocationSettings, "Location Services are unavailable or restricted.");
        case Kind::noHardware:
            return statusPresentation("antenna.radiowaves.left.and.right.slash", "No Wi-Fi Hardware",
                                      "This computer does not report a Wi-Fi interface.", std::nullopt,
                                      "No Wi-Fi hardware is available.");
        case Kind::notConnected:
            return statusPresentation("wifi.slash", "Not Connected", "Wi-Fi is off or not connected to a network.",
                                      std::nullopt, "Wi-Fi is not connected.");
        case Kind::unavailable:
            return statusPresentation("wifi.exclamationmark", "Unavailable", "Wi-Fi details are currently unavailable.",
                                      std::nullopt, "Wi-Fi details are unavailable.");
        case Kind::known: break;
    }
    // A known state should carry details; one without them is shown as unavailable, so the
    // dereference below never meets an empty value.
    if (!state.details) {
        return statusPresentation("wifi.exclamationmark", "Unavailable", "Wi-Fi details are currently unavailable.",
                                  std::nullopt, "Wi-Fi details are unavailable.");
    }
    const auto& details = *state.details;
    Readings readings;
    readings.networkNameText = details.networkName;
    std::string spokenSignal = "unavailable";
    // A strength of -60 shows as "-60 dBm", has the level good and is spoken as "good at -60
    // decibels relative to one milliwatt". Without a strength the level stays empty and both texts
    // say it is unavailable.
    if (details.signalStrengthDBM) {
        const int dbm = *details.signalStrengthDBM;
        readings.signalStrengthText = std::to_string(dbm) + " dBm";
        readings.signalLevel = wifiSignalLevel(dbm);
        spokenSignal = levelWord(*readings.signalLevel) + " at " + std::to_string(dbm) +
                       " decibels relative to one milliwatt";
    } else {
        readings.signalStrengthText = "Unavailable";
    }
    readings.bandText = bandText(details.band);
    // For a 5 GHz network named Home without a strength this reads "Wi-Fi network: Home, signal
    // strength: unavailable, band: 5 gigahertz."
    std::string label = "Wi-Fi network: " + details.networkName + ", signal strength: " + spokenSignal +
                        ", band: " + spokenBand(details.band) + ".";
    return {Content::readings(std::move(readings)), std::nullopt, std::nullopt, std::nullopt, std::move(label)};
}

}  // namespace pelorix
