/*
 * Combines the Wi-Fi interface, its events and the location permission into one reported state.
 * start() registers for events and reports at once; later events and permission changes lead back
 * to refresh(), which reads everything anew and keeps no earlier result. Client events cross to
 * the main thread first, and update_ doubles as the sign that a run is in progress.
 */
#include "Pelorix/network/WiFiDetailsProvider.h"

#include <atomic>

#include "platform/MainQueue.h"

namespace pelorix {

namespace {

// Starts at 1, since SystemWiFiClient uses 0 for having no owner.
std::uint64_t nextOwnerToken() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::string trimmed(const std::string& text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

using Kind = WiFiDetailsState::Kind;

}  // namespace

WiFiDetailsProvider::WiFiDetailsProvider(std::shared_ptr<WiFiClient> client,
                                         std::shared_ptr<LocationAuthorizing> location, platform::MainQueue& mainQueue)
    : client_(std::move(client)), location_(std::move(location)), mainQueue_(mainQueue),
      alive_(std::make_shared<bool>(true)), ownerToken_(nextOwnerToken()) {
    // The handlers hold only a weak reference, so it expires with the provider and a late call
    // does nothing.
    std::weak_ptr<bool> alive = alive_;
    location_->setChangeHandler([this, alive] {
        if (!alive.expired() && update_) refresh();
    });
}

WiFiDetailsProvider::~WiFiDetailsProvider() {
    stop();
    // The authority is shared and may outlive this object, so its handler must not stay behind.
    location_->setChangeHandler({});
}

void WiFiDetailsProvider::start(Update update) {
    // A second start replaces the first run instead of adding to it. update_ is set before
    // refresh(), which does nothing without it, and the monitors start before it because their
    // success decides what it may report.
    stop();
    update_ = std::move(update);
    observesAllRequiredEvents_ = startEventMonitors();
    refresh();
}

void WiFiDetailsProvider::stop() {
    stopEventMonitors();
    observesAllRequiredEvents_ = false;
    update_ = nullptr;
}

bool WiFiDetailsProvider::startEventMonitors() {
    std::weak_ptr<bool> alive = alive_;
    platform::MainQueue* queue = &mainQueue_;
    // Set before monitoring starts, so that the earliest event already has a receiver.
    client_->setEventHandler(ownerToken_, [this, alive, queue](WiFiClientEvent event) {
        // Any thread: only hop to the main thread, where the provider may be gone already.
        queue->post([this, alive, event] {
            if (!alive.expired()) handle(event);
        });
    });
    for (auto kind : {WiFiEventKind::powerChanged, WiFiEventKind::networkNameChanged, WiFiEventKind::linkChanged,
                      WiFiEventKind::linkQualityChanged}) {
        // All four kinds or none: if the third fails, the first two are stopped again and the
        // handler is withdrawn.
        if (!client_->startMonitoring(kind)) {
            stopEventMonitors();
            return false;
        }
        activeMonitoredEvents_.push_back(kind);
    }
    return true;
}

void WiFiDetailsProvider::stopEventMonitors() {
    for (auto kind : activeMonitoredEvents_) client_->stopMonitoring(kind);
    activeMonitoredEvents_.clear();
    client_->clearEventHandler(ownerToken_);
}

void WiFiDetailsProvider::handle(WiFiClientEvent event) {
    // A lost connection is reported without reading the client again; the other events, an
    // interruption included, trigger a fresh read.
    if (event == WiFiClientEvent::connectionInvalidated) {
        if (update_) report(WiFiDetailsState::of(Kind::unavailable));
        return;
    }
    refresh();
}

void WiFiDetailsProvider::report(const WiFiDetailsState& state) {
    if (update_) update_(state);
}

void WiFiDetailsProvider::refresh() {
    // An event queued before stop() may still arrive afterwards and ends here.
    if (!update_) return;
    const auto reading = client_->defaultInterface();
    // The checks run in order of precedence: missing hardware hides a permission problem, and
    // permission is settled before anything from the reading is reported.
    if (!reading) return report(WiFiDetailsState::of(Kind::noHardware));
    if (!location_->servicesEnabled()) return report(WiFiDetailsState::of(Kind::permissionRestricted));
    switch (location_->status()) {
        case LocationAuthorizationStatus::notDetermined: return report(WiFiDetailsState::of(Kind::permissionNotRequested));
        case LocationAuthorizationStatus::restricted: return report(WiFiDetailsState::of(Kind::permissionRestricted));
        case LocationAuthorizationStatus::denied: return report(WiFiDetailsState::of(Kind::permissionDenied));
        case LocationAuthorizationStatus::authorizedAlways:
        case LocationAuthorizationStatus::authorizedWhenInUse:
            // Without all the events a reading could go stale unnoticed, so none is shown.
            if (!observesAllRequiredEvents_) return report(WiFiDetailsState::of(Kind::unavailable));
            return report(readInterface(*reading));
    }
    report(WiFiDetailsState::of(Kind::unavailable));
}

WiFiDetailsState WiFiDetailsProvider::readInterface(const WiFiInterfaceReading& reading) const {
    // Power off wins over any name still reported. With power on, " Cafe " becomes "Cafe", and a
    // blank name counts as missing.
    if (!reading.powerOn) return WiFiDetailsState::of(Kind::notConnected);
    const std::string name = reading.networkName ? trimmed(*reading.networkName) : std::string();
    // Associated but nameless: the system withholds the name.
    if (name.empty()) return WiFiDetailsState::of(reading.associated ? Kind::unavailable : Kind::notConnected);
    WiFiDetails details;
    details.networkName = name;
    if (reading.signalStrengthDBM != 0) details.signalStrengthDBM = reading.signalStrengthDBM;
    details.band = reading.frequencyMHz ? wifiBandForFrequency(*reading.frequencyMHz) : WiFiBand::unknown;
    return WiFiDetailsState::known(std::move(details));
}

void WiFiDetailsProvider::requestAccess() {
    if (!update_) return;
    if (!client_->defaultInterface()) return report(WiFiDetailsState::of(Kind::noHardware));
    if (!location_->servicesEnabled()) return report(WiFiDetailsState::of(Kind::permissionRestricted));
    switch (location_->status()) {
        // Only an undetermined permission leads to a question; nothing is reported now, because
        // the answer comes through the change handler, which refreshes.
        case LocationAuthorizationStatus::notDetermined: location_->requestWhenInUse(); return;
        case LocationAuthorizationStatus::restricted: return report(WiFiDetailsState::of(Kind::permissionRestricted));
        case LocationAuthorizationStatus::denied: return report(WiFiDetailsState::of(Kind::permissionDenied));
        case LocationAuthorizationStatus::authorizedAlways:
        case LocationAuthorizationStatus::authorizedWhenInUse: return refresh();
    }
    report(WiFiDetailsState::of(Kind::unavailable));
}

}  // namespace pelorix
