/*
 * Adapts the nl80211 client to the WiFiClient interface, copying its readings and translating its
 * events for one registered handler. The set of monitored kinds decides when the shared
 * subscription starts and ends. The handler has its own lock, because it is replaced on one thread
 * and called on another.
 */
#include "Pelorix/network/SystemWiFiClient.h"

namespace pelorix {

SystemWiFiClient::~SystemWiFiClient() {
    // Ends the events before the members go: the lock and handler that deliver() uses are
    // destroyed before client_.
    client_.stopEvents();
}

std::optional<WiFiInterfaceReading> SystemWiFiClient::defaultInterface() {
    const auto found = client_.defaultInterface();
    if (!found) return std::nullopt;
    return WiFiInterfaceReading{found->up, found->associated, found->networkName, found->signalDBM, found->frequencyMHz};
}

bool SystemWiFiClient::startMonitoring(WiFiEventKind kind) {
    // A failed subscription leaves the set empty, so the next call tries again.
    if (monitored_.empty() && !client_.startEvents([this](platform::Nl80211WiFiClient::Event event) { deliver(event); })) {
        return false;
    }
    monitored_.insert(kind);
    return true;
}

void SystemWiFiClient::stopMonitoring(WiFiEventKind kind) {
    monitored_.erase(kind);
    if (monitored_.empty()) client_.stopEvents();
}

void SystemWiFiClient::setEventHandler(std::uint64_t owner, EventHandler handler) {
    std::lock_guard guard(handlerLock_);
    handlerOwner_ = owner;
    handler_ = std::move(handler);
}

void SystemWiFiClient::clearEventHandler(std::uint64_t owner) {
    std::lock_guard guard(handlerLock_);
    if (handlerOwner_ != owner) return;  // another receiver is left alone
    handlerOwner_ = 0;
    handler_ = nullptr;
}

void SystemWiFiClient::deliver(platform::Nl80211WiFiClient::Event event) {
    using Event = platform::Nl80211WiFiClient::Event;
    WiFiClientEvent mapped = WiFiClientEvent::linkQualityChanged;
    switch (event) {
        case Event::power: mapped = WiFiClientEvent::powerChanged; break;
        case Event::networkName: mapped = WiFiClientEvent::networkNameChanged; break;
        case Event::link: mapped = WiFiClientEvent::linkChanged; break;
        case Event::linkQuality: mapped = WiFiClientEvent::linkQualityChanged; break;
        case Event::invalidated: mapped = WiFiClientEvent::connectionInvalidated; break;
    }
    std::lock_guard guard(handlerLock_);
    // Runs with the lock held, so the handler must not set or clear itself from here.
    if (handler_) handler_(mapped);
}

}  // namespace pelorix
