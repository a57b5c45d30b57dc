#pragma once

#include <memory>
#include <mutex>
#include <set>

#include "Pelorix/network/WiFiDetailsProvider.h"
#include "platform/readers/Nl80211WiFiClient.h"

namespace pelorix {

// The Wi-Fi client over nl80211: the four kinds of events share one subscription, made when the
// first kind is monitored and dropped when none is.
class SystemWiFiClient final : public WiFiClient {
public:
    SystemWiFiClient() = default;
    ~SystemWiFiClient() override;

    std::optional<WiFiInterfaceReading> defaultInterface() override;
    bool startMonitoring(WiFiEventKind kind) override;
    void stopMonitoring(WiFiEventKind kind) override;
    void setEventHandler(std::uint64_t owner, EventHandler handler) override;
    void clearEventHandler(std::uint64_t owner) override;

private:
    void deliver(platform::Nl80211WiFiClient::Event event);

    platform::Nl80211WiFiClient client_;
    std::set<WiFiEventKind> monitored_;
    std::mutex handlerLock_;  // events arrive on the client's thread
    std::uint64_t handlerOwner_ = 0;
    EventHandler handler_;
};

}  // namespace pelorix
