#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/network/WiFiDetails.h"

namespace pelorix {

namespace platform {
class MainQueue;
}

// The default Wi-Fi interface as the system reports it.
struct WiFiInterfaceReading {
    bool powerOn = false;
    bool associated = false;                  // its mode is not "none"
    std::optional<std::string> networkName;   // untrimmed, as reported
    int signalStrengthDBM = 0;                // 0 when unknown
    std::optional<std::uint32_t> frequencyMHz;  // of the current channel
};

enum class WiFiEventKind { powerChanged, networkNameChanged, linkChanged, linkQualityChanged };
enum class WiFiClientEvent { powerChanged, networkNameChanged, linkChanged, linkQualityChanged,
                             connectionInterrupted, connectionInvalidated };

// The system's Wi-Fi: the default interface and its events. Events may arrive on any thread.
class WiFiClient {
public:
    using EventHandler = std::function<void(WiFiClientEvent)>;

    virtual ~WiFiClient() = default;
    // None when the machine has no Wi-Fi interface.
    virtual std::optional<WiFiInterfaceReading> defaultInterface() = 0;
    virtual bool startMonitoring(WiFiEventKind kind) = 0;
    virtual void stopMonitoring(WiFiEventKind kind) = 0;
    // The one receiver of events; a token names it so that only its owner withdraws it.
    virtual void setEventHandler(std::uint64_t owner, EventHandler handler) = 0;
    virtual void clearEventHandler(std::uint64_t owner) = 0;
};

enum class LocationAuthorizationStatus { notDetermined, restricted, denied, authorizedAlways, authorizedWhenInUse };

// Whether the program may learn the Wi-Fi network's name. Main thread only.
class LocationAuthorizing {
public:
    virtual ~LocationAuthorizing() = default;
    virtual bool servicesEnabled() const = 0;
    virtual LocationAuthorizationStatus status() const = 0;
    // The answer arrives later through the change handler, on the main thread.
    virtual void requestWhenInUse() = 0;
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

// Reads the default Wi-Fi interface, watches its events and the location permission, and
// reports a state whenever something may have changed. Main thread only; events from other
// threads come back through the main queue.
class WiFiDetailsProvider final : public WiFiDetailsProviding {
public:
    WiFiDetailsProvider(std::shared_ptr<WiFiClient> client, std::shared_ptr<LocationAuthorizing> location,
                        platform::MainQueue& mainQueue);
    ~WiFiDetailsProvider() override;

    void start(Update update) override;
    void stop() override;
    void requestAccess() override;

    bool observesAllRequiredEvents() const { return observesAllRequiredEvents_; }

private:
    bool startEventMonitors();
    void stopEventMonitors();
    void refresh();
    void report(const WiFiDetailsState& state);
    WiFiDetailsState readInterface(const WiFiInterfaceReading& reading) const;
    void handle(WiFiClientEvent event);

    std::shared_ptr<WiFiClient> client_;
    std::shared_ptr<LocationAuthorizing> location_;
    platform::MainQueue& mainQueue_;
    std::shared_ptr<bool> alive_;
    std::uint64_t ownerToken_;
    Update update_;
    std::vector<WiFiEventKind> activeMonitoredEvents_;
    bool observesAllRequiredEvents_ = false;
};

}  // namespace pelorix
