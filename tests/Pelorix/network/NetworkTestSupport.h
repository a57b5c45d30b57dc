/*
 * Builders shared by the network tests, for both ends of the measuring path: raw counter snapshots
 * that go into the model, and the measured interfaces and known states that come out. Their
 * defaults agree, so measured(2, "eth0") equals what the model derives from physicalInterface(2,
 * "eth0", ...).
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/network/NetworkThroughput.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/InMemoryAppPreferencesStore.h"

namespace pelorix::testing {

// Accepts each change without an error but keeps reporting disabled, so no login item is touched.
class StaticLaunchAtLogin final : public LaunchAtLoginManaging {
public:
    bool isEnabled() const override { return false; }
    std::optional<platform::LoginItemError> setEnabled(bool) override { return std::nullopt; }
};

inline std::shared_ptr<AppPreferences> makeNetworkTestPreferences() {
    return std::make_shared<AppPreferences>(makeInMemoryAppPreferencesStore(), std::make_shared<StaticLaunchAtLogin>());
}

// The counters are running totals, received first. The fixed fields make the snapshot qualify for
// measuring; a test alters one of them to exclude it.
inline NetworkInterfaceSnapshot physicalInterface(std::uint32_t index, std::string name, std::uint64_t received,
                                                  std::uint64_t sent,
                                                  NetworkInterfaceFunctionalType type = NetworkInterfaceFunctionalType::wired,
                                                  std::optional<std::string> hardware = "02:00:00:00:00:01") {
    NetworkInterfaceSnapshot snapshot;
    snapshot.id = {index, std::move(name), std::move(hardware)};
    snapshot.receivedBytes = received;
    snapshot.sentBytes = sent;
    snapshot.isActive = true;
    snapshot.functionalType = type;
    snapshot.layer = NetworkInterfaceLayer::hardware;
    snapshot.relationship = NetworkInterfaceRelationship::standalone;
    return snapshot;
}

inline MeasuredInterface measured(std::uint32_t index, std::string name,
                                  NetworkInterfaceFunctionalType type = NetworkInterfaceFunctionalType::wired,
                                  std::optional<std::string> hardware = "02:00:00:00:00:01") {
    return {{index, std::move(name), std::move(hardware)}, type};
}

// Upload comes first here, unlike the counters above. Rates are passed on unchecked, so tests can
// hand in -1 or NaN.
inline NetworkThroughputState knownState(double upload, double download, std::vector<MeasuredInterface> interfaces,
                                         TopProcessesState top = TopProcessesState::unavailable()) {
    return NetworkThroughputState::known({upload, download, std::move(interfaces), std::move(top)});
}

}  // namespace pelorix::testing
