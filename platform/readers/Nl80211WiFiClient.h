#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace pelorix::platform {

// The default Wi-Fi interface through nl80211 (generic netlink): the first interface in station
// mode, its network name and channel frequency, the signal of the access point it is associated
// with, and whether it is up. Events come from nl80211's "mlme" and "config" multicast groups on
// a thread of its own. Without the nl80211 family (no Wi-Fi hardware or driver) there is no
// interface and no event can be monitored.
class Nl80211WiFiClient {
public:
    struct Interface {
        std::string name;
        bool up = false;
        bool associated = false;
        std::optional<std::string> networkName;
        int signalDBM = 0;  // 0 when unknown
        std::optional<std::uint32_t> frequencyMHz;
    };
    enum class Event { power, networkName, link, linkQuality, invalidated };
    using EventHandler = std::function<void(Event)>;

    explicit Nl80211WiFiClient(std::string sysRoot = "/sys");
    ~Nl80211WiFiClient();
    Nl80211WiFiClient(const Nl80211WiFiClient&) = delete;
    Nl80211WiFiClient& operator=(const Nl80211WiFiClient&) = delete;

    // One request per call; any thread.
    std::optional<Interface> defaultInterface() const;
    // Subscribes to the multicast groups once; false when they cannot be joined.
    bool startEvents(EventHandler handler);
    void stopEvents();

private:
    void listen(void* socket, int stopEvent);

    std::string sysRoot_;
    std::mutex lock_;
    std::thread listener_;
    int stopEvent_ = -1;
};

}  // namespace pelorix::platform
