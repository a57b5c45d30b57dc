#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Pelorix/network/NetworkSection.h"

namespace pelorix {

struct PublicNetworkStatus {
    std::string publicIPAddress;  // trimmed and valid
    friend bool operator==(const PublicNetworkStatus&, const PublicNetworkStatus&) = default;
};

struct PublicNetworkStatusState {
    enum class Kind { known, disabled, checking, unavailable };

    Kind kind = Kind::disabled;
    std::optional<PublicNetworkStatus> status;  // present exactly when known

    static PublicNetworkStatusState known(std::string address) { return {Kind::known, PublicNetworkStatus{std::move(address)}}; }
    static PublicNetworkStatusState disabled() { return {Kind::disabled, std::nullopt}; }
    static PublicNetworkStatusState checking() { return {Kind::checking, std::nullopt}; }
    static PublicNetworkStatusState unavailable() { return {Kind::unavailable, std::nullopt}; }

    friend bool operator==(const PublicNetworkStatusState&, const PublicNetworkStatusState&) = default;
};

// Asks a public echo service which address the internet sees: once when started, then again one
// refresh interval after each result, until stopped. Main thread only.
class PublicNetworkStatusLookingUp {
public:
    // The address, or none when a lookup failed; always called on the main thread.
    using Update = std::function<void(const std::optional<std::string>&)>;

    virtual ~PublicNetworkStatusLookingUp() = default;
    // Stops a run in progress first. Returns at once.
    virtual void start(Update update) = 0;
    // After it returns, the ended run's update is never called again.
    virtual void stop() = 0;
};

// The address an echo service's answer carries: a JSON object whose text "ip", trimmed, is an
// IPv4 or IPv6 address; none for anything else.
std::optional<std::string> publicIPAddressFromEchoBody(std::string_view body);

struct PublicNetworkStatusPresentation {
    struct Readings {
        std::string connectivityText;
        std::string publicIPAddressText;
        friend bool operator==(const Readings&, const Readings&) = default;
    };

    NetworkSectionContent<Readings> content;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static PublicNetworkStatusPresentation make(const PublicNetworkStatusState& state);
    friend bool operator==(const PublicNetworkStatusPresentation&, const PublicNetworkStatusPresentation&) = default;
};

}  // namespace pelorix
