#include "platform/readers/LinuxPowerSupplySource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

struct Supply {
    std::string folder;
    std::string type;
};

std::optional<double> number(const std::string& folder, const char* name) {
    auto text = readTrimmedFile(folder + "/" + name);
    if (!text) return std::nullopt;
    auto value = parseDouble(*text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string textOr(const std::string& folder, const char* name, std::string fallback = {}) {
    return readTrimmedFile(folder + "/" + name).value_or(std::move(fallback));
}

bool isInternalBattery(const std::string& folder, const std::string& type) {
    // A battery with scope "Device" powers a peripheral (a mouse, a headset), not this machine.
    return type == "Battery" && textOr(folder, "scope") != "Device";
}

bool isExternalPower(const std::string& type) {
    return type == "Mains" || type == "USB" || type == "Wireless";
}

// Energy in µWh, else charge in µAh: the pair a capacity and a time estimate are figured from.
struct Reserve {
    double now;
    double full;
    std::optional<double> draw;  // µW or µA, as a magnitude
};

std::optional<Reserve> reserveOf(const std::string& folder) {
    for (auto [now, full, draw] : {std::tuple{"energy_now", "energy_full", "power_now"},
                                   std::tuple{"charge_now", "charge_full", "current_now"}}) {
        auto nowValue = number(folder, now);
        auto fullValue = number(folder, full);
        if (!nowValue || !fullValue) continue;
        auto drawValue = number(folder, draw);
        if (drawValue) *drawValue = std::fabs(*drawValue);
        return Reserve{*nowValue, *fullValue, drawValue};
    }
    return std::nullopt;
}

std::optional<double> minutes(const std::string& folder, const char* secondsFile, bool untilFull,
                              const std::optional<Reserve>& reserve) {
    if (auto seconds = number(folder, secondsFile)) return std::floor(*seconds / 60);
    if (!reserve || !reserve->draw || !(*reserve->draw > 0)) return std::nullopt;
    const double left = untilFull ? reserve->full - reserve->now : reserve->now;
    if (left < 0) return std::nullopt;
    return std::floor(left / *reserve->draw * 60);
}

void describeCapacity(const std::string& folder, const std::optional<Reserve>& reserve,
                      PowerSourceDescription& description) {
    if (auto percent = number(folder, "capacity")) {
        description["Current Capacity"] = *percent;
        description["Max Capacity"] = 100.0;
    } else if (reserve) {
        description["Current Capacity"] = std::floor(reserve->now / 1000);
        description["Max Capacity"] = std::floor(reserve->full / 1000);
    }
}

void describeHealth(const std::string& folder, PowerSourceDescription& description) {
    const std::string health = textOr(folder, "health");
    if (health == "Good") description["BatteryHealth"] = std::string("Good");
    static const char* const failures[] = {"Dead", "Unspecified failure", "Over voltage", "Over current"};
    if (std::find(std::begin(failures), std::end(failures), health) != std::end(failures)) {
        description["Internal Failure"] = true;
    }
}

PowerSourceDescription describeBattery(const std::string& folder, bool externalPowerOnline) {
    PowerSourceDescription description;
    description["Type"] = std::string("InternalBattery");
    auto present = readTrimmedFile(folder + "/present");
    description["Is Present"] = !present || *present != "0";

    const auto reserve = reserveOf(folder);
    describeCapacity(folder, reserve, description);

    const std::string status = textOr(folder, "status", "Unknown");
    description["Is Charging"] = status == "Charging";
    if (status == "Full") description["Is Charged"] = true;
    std::string state;
    if (status == "Discharging") {
        state = "Battery Power";
    } else if (status == "Charging" || status == "Full" || status == "Not charging") {
        state = "AC Power";
    } else {
        state = externalPowerOnline ? "AC Power" : "Battery Power";
    }
    description["Power Source State"] = state;
    if (auto full = minutes(folder, "time_to_full_now", true, reserve); full && status == "Charging") {
        description["Time to Full Charge"] = *full;
    }
    if (auto empty = minutes(folder, "time_to_empty_now", false, reserve); empty && state == "Battery Power") {
        description["Time to Empty"] = *empty;
    }
    describeHealth(folder, description);
    return description;
}

}  // namespace

LinuxPowerSupplySource::LinuxPowerSupplySource(std::string sysRoot) : classRoot_(sysRoot + "/class/power_supply") {}

std::optional<PowerSourceList> LinuxPowerSupplySource::powerSources() const {
    auto listing = listDirectory(classRoot_);
    // Without the class the kernel keeps no power-supply information: nothing to power this
    // machine but the mains, as on a desktop.
    if (listing.error == ENOENT) return PowerSourceList{};
    if (listing.error != 0) return std::nullopt;
    std::sort(listing.names.begin(), listing.names.end());

    std::vector<std::optional<Supply>> supplies;
    bool externalPowerOnline = false;
    for (const auto& name : listing.names) {
        const std::string folder = classRoot_ + "/" + name;
        auto type = readTrimmedFile(folder + "/type");
        if (!type) {
            supplies.emplace_back();
            continue;
        }
        if (isExternalPower(*type) && number(folder, "online") == 1.0) externalPowerOnline = true;
        supplies.push_back(Supply{folder, *type});
    }

    PowerSourceList list;
    for (const auto& supply : supplies) {
        if (!supply) {
            list.descriptions.emplace_back();
        } else if (isInternalBattery(supply->folder, supply->type)) {
            list.descriptions.push_back(describeBattery(supply->folder, externalPowerOnline));
        } else {
            list.descriptions.push_back(PowerSourceDescription{{"Type", supply->type}});
        }
    }
    return list;
}

std::optional<PowerSourceProviding::CycleCountService> LinuxPowerSupplySource::smartBattery() const {
    auto listing = listDirectory(classRoot_);
    std::sort(listing.names.begin(), listing.names.end());
    for (const auto& name : listing.names) {
        const std::string folder = classRoot_ + "/" + name;
        auto type = readTrimmedFile(folder + "/type");
        if (!type || !isInternalBattery(folder, *type)) continue;
        CycleCountService service;
        if (auto count = number(folder, "cycle_count")) service.cycleCount = *count;
        return service;
    }
    return std::nullopt;
}

}  // namespace pelorix::platform
