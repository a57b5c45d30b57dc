#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Pelorix/network/NetworkSection.h"

namespace pelorix {

enum class WiFiBand { twoPointFourGHz, fiveGHz, sixGHz, unknown };

// The band of a channel's centre frequency in MHz. Mapped by frequency, not by the kernel's band
// numbers, which count 2.4, 5, 60 and 6 GHz in another order.
WiFiBand wifiBandForFrequency(std::uint32_t megahertz);

struct WiFiDetails {
    std::string networkName;                 // trimmed, never empty
    std::optional<int> signalStrengthDBM;    // absent when the interface reports 0
    WiFiBand band = WiFiBand::unknown;
    friend bool operator==(const WiFiDetails&, const WiFiDetails&) = default;
};

struct WiFiDetailsState {
    enum class Kind {
        known,
        disabled,
        checking,
        permissionNotRequested,
        permissionDenied,
        permissionRestricted,
        noHardware,
        notConnected,
        unavailable
    };

    Kind kind = Kind::disabled;
    std::optional<WiFiDetails> details;  // present exactly when known

    static WiFiDetailsState known(WiFiDetails details) { return {Kind::known, std::move(details)}; }
    static WiFiDetailsState of(Kind kind) { return {kind, std::nullopt}; }

    friend bool operator==(const WiFiDetailsState&, const WiFiDetailsState&) = default;
};

enum class WiFiSignalLevel { weak, fair, good, strong };
WiFiSignalLevel wifiSignalLevel(int signalStrengthDBM);

enum class WiFiDetailsRecoveryAction { requestAccess, openLocationSettings };

// Reads the Wi-Fi details and reports a state whenever they may have changed. Main thread only.
class WiFiDetailsProviding {
public:
    using Update = std::function<void(const WiFiDetailsState&)>;

    virtual ~WiFiDetailsProviding() = default;
    // Reports the first state before it returns.
    virtual void start(Update update) = 0;
    virtual void stop() = 0;
    virtual void requestAccess() = 0;
};

struct WiFiDetailsPresentation {
    struct Readings {
        std::string networkNameText;
        std::string signalStrengthText;
        std::optional<WiFiSignalLevel> signalLevel;
        std::string bandText;
        friend bool operator==(const Readings&, const Readings&) = default;
    };

    NetworkSectionContent<Readings> content;
    std::optional<std::string> guidance;
    std::optional<WiFiDetailsRecoveryAction> recoveryAction;
    std::optional<std::string> recoveryActionTitle;
    std::string accessibilityLabel;

    static WiFiDetailsPresentation make(const WiFiDetailsState& state);
    friend bool operator==(const WiFiDetailsPresentation&, const WiFiDetailsPresentation&) = default;
};

}  // namespace pelorix
