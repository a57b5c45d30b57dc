/*
 * Turns the readers' snapshot values into ordered JSON, so keys print in the order they are
 * written here. Each toJSON overload walks one snapshot, building arrays for its lists and objects
 * for its records. Enum values pass through the nameOf overloads, and values that may be missing
 * pass through optionalJSON, which keeps their key and gives it null. The functions share no state
 * and change nothing in their input, so they can be called in any order.
 */
#include "tools/readings/ReadingsJSON.h"

#include <optional>
#include <string>

namespace pelorix::tools {

namespace {

using JSON = nlohmann::ordered_json;

// The argument's enum type picks the overload. The result is a string literal, so callers never
// free it.
const char* nameOf(CPUCoreClusterKind kind) {
    switch (kind) {
        case CPUCoreClusterKind::efficiency: return "efficiency";
        case CPUCoreClusterKind::performance: return "performance";
        case CPUCoreClusterKind::super: return "super";
        case CPUCoreClusterKind::unspecified: return "unspecified";
    }
    // Marks a value outside the listed enumerators, which keeps it distinct from "unspecified", a
    // real kind.
    return "?";
}

const char* nameOf(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::normal: return "normal";
        case MemoryPressureLevel::warning: return "warning";
        case MemoryPressureLevel::critical: return "critical";
    }
    return "?";
}

const char* nameOf(DiskVolumeKind kind) {
    switch (kind) {
        case DiskVolumeKind::internal: return "internal";
        case DiskVolumeKind::local: return "local";
        case DiskVolumeKind::external: return "external";
        case DiskVolumeKind::network: return "network";
    }
    return "?";
}

const char* nameOf(NetworkInterfaceFunctionalType type) {
    switch (type) {
        case NetworkInterfaceFunctionalType::wired: return "wired";
        case NetworkInterfaceFunctionalType::wifiInfrastructure: return "wifiInfrastructure";
        case NetworkInterfaceFunctionalType::cellular: return "cellular";
        case NetworkInterfaceFunctionalType::unknown: return "unknown";
    }
    // Differs from "unknown", which is an enumerator of its own; "?" means that no case matched.
    return "?";
}

const char* nameOf(NetworkInterfaceLayer layer) {
    switch (layer) {
        case NetworkInterfaceLayer::hardware: return "hardware";
        case NetworkInterfaceLayer::loopback: return "loopback";
        case NetworkInterfaceLayer::directLink: return "directLink";
        // The enumerator ends in an underscore because virtual is a C++ keyword; the JSON name
        // drops it.
        case NetworkInterfaceLayer::virtual_: return "virtual";
        case NetworkInterfaceLayer::tunnel: return "tunnel";
        case NetworkInterfaceLayer::aggregate: return "aggregate";
        case NetworkInterfaceLayer::unknown: return "unknown";
    }
    return "?";
}

const char* nameOf(NetworkInterfaceRelationship relationship) {
    switch (relationship) {
        case NetworkInterfaceRelationship::standalone: return "standalone";
        case NetworkInterfaceRelationship::layered: return "layered";
        case NetworkInterfaceRelationship::unknown: return "unknown";
    }
    return "?";
}

// Runs convert only when a value is present, so converters need no empty case of their own.
template <typename T, typename Convert>
JSON optionalJSON(const std::optional<T>& value, Convert convert) {
    // Keep the parentheses: JSON{...} around a single value can wrap it in a one-element array. A
    // present zero stays 0 and only a missing value becomes null.
    return value ? JSON(convert(*value)) : JSON(nullptr);
}

}  // namespace

JSON toJSON(const CPUSnapshot& snapshot) {
    // A default JSON value is null, so the explicit array is what makes an empty list print as [].
    JSON ticks = JSON::array();
    for (const auto& core : snapshot.coreTicks) {
        ticks.push_back({{"user", core.user}, {"system", core.system}, {"idle", core.idle}, {"nice", core.nice}});
    }
    JSON clusters = JSON::array();
    for (const auto& cluster : snapshot.clusters) {
        clusters.push_back({{"kind", nameOf(cluster.kind)}, {"coreCount", cluster.coreCount}});
    }
    // The top-level count is the number of tick entries, so 8 entries give 8. It is not checked
    // against the sum of the clusters' own coreCount values.
    return {{"coreCount", snapshot.coreTicks.size()},
            {"coreTicks", ticks},
            {"clusters", clusters},
            {"loadAverages",
             {{"oneMinute", snapshot.loadAverages.oneMinute},
              {"fiveMinutes", snapshot.loadAverages.fiveMinutes},
              {"fifteenMinutes", snapshot.loadAverages.fifteenMinutes}}},
            {"uptime", snapshot.uptime}};
}

// The pressure level goes through a lambda because nameOf is overloaded and its bare name could
// not be deduced as a template argument.
JSON toJSON(const MemorySnapshot& snapshot) {
    const auto& b = snapshot.breakdown;
    return {{"installedMemoryBytes", snapshot.installedMemoryBytes},
            {"breakdown",
             {{"appBytes", b.appBytes},
              {"wiredBytes", b.wiredBytes},
              {"compressedBytes", b.compressedBytes},
              {"cachedFilesBytes", b.cachedFilesBytes}}},
            {"swap", optionalJSON(snapshot.swap,
                                  [](const MemorySwapUsage& s) {
                                      // JSON is spelled out because a lambda cannot deduce its
                                      // return type from a bare braced list. Two pairs that each
                                      // start with a string become an object.
                                      return JSON{{"usedBytes", s.usedBytes}, {"totalBytes", s.totalBytes}};
                                  })},
            {"pressureLevel", optionalJSON(snapshot.pressureLevel, [](MemoryPressureLevel l) { return nameOf(l); })}};
}

// Volumes and devices are written as two separate lists, with nothing here linking a volume to its
// device. A volume without capacity figures stays in the list with a null capacity.
JSON toJSON(const DiskSnapshot& snapshot) {
    JSON volumes = JSON::array();
    for (const auto& v : snapshot.volumes) {
        volumes.push_back({{"id", v.id},
                           {"name", v.name},
                           {"mountPath", v.mountPath},
                           {"kind", nameOf(v.kind)},
                           {"capacity", optionalJSON(v.capacity,
                                                     [](const DiskVolumeCapacity& c) {
                                                         return JSON{{"totalBytes", c.totalBytes},
                                                                     {"reportedUsedBytes", c.reportedUsedBytes},
                                                                     {"availableBytes", c.availableBytes}};
                                                     })},
                           {"isStartup", v.isStartup}});
    }
    JSON devices = JSON::array();
    for (const auto& d : snapshot.devices) {
        devices.push_back({{"id", d.id}, {"readBytes", d.readBytes}, {"writtenBytes", d.writtenBytes}});
    }
    return {{"volumes", volumes}, {"devices", devices}};
}

JSON toJSON(const std::vector<NetworkInterfaceSnapshot>& interfaces) {
    JSON list = JSON::array();
    for (const auto& i : interfaces) {
        // The fields of the nested id are lifted to the same level as the counters. A missing
        // hardware identity gives null, while a present but empty one gives "".
        list.push_back({{"index", i.id.index},
                        {"name", i.id.name},
                        {"hardwareIdentity", optionalJSON(i.id.hardwareIdentity, [](const std::string& s) { return s; })},
                        {"receivedBytes", i.receivedBytes},
                        {"sentBytes", i.sentBytes},
                        {"isActive", i.isActive},
                        {"functionalType", nameOf(i.functionalType)},
                        {"layer", nameOf(i.layer)},
                        {"relationship", nameOf(i.relationship)}});
    }
    return list;
}

// Channels keep their snapshot order, and so do the states within each channel.
JSON toJSON(const IOReportSnapshot& snapshot) {
    JSON channels = JSON::array();
    for (const auto& c : snapshot.channels) {
        JSON states = JSON::array();
        for (const auto& s : c.states) states.push_back({{"name", s.name}, {"residency", s.residency}});
        // A channel without frequencies gives null, an empty vector gives [], and {600, 1200}
        // gives a two-number array. Its length is not compared with the number of states.
        channels.push_back(
            {{"group", c.group},
             {"subgroup", c.subgroup},
             {"name", c.name},
             {"states", states},
             {"activeStateFrequenciesMHz",
              optionalJSON(c.activeStateFrequenciesMHz, [](const std::vector<double>& f) { return JSON(f); })},
             {"energyJoules", optionalJSON(c.energyJoules, [](double j) { return j; })}});
    }
    // The capture time is written as a 64-bit integer with no unit conversion.
    return {{"channels", channels}, {"capturedAt", optionalJSON(snapshot.capturedAt, [](std::int64_t t) { return t; })}};
}

}  // namespace pelorix::tools
