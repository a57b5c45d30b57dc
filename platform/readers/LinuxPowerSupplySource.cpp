/*
 * Builds the power source list by reading each supply's sysfs files and mapping them to the keys
 * the battery reader expects. Work is split in two: listSupplies finds the supplies and keeps
 * their folders in layout_, and describe reads the changing values through those folders on each
 * call. Both public methods take lock_ first and then go through ensureLayout; the private methods
 * take no lock and rely on the caller holding it. A null layout_ means no usable listing, which
 * callers see as a failed read, while a layout with no supplies is a valid, empty result.
 */
#include "platform/readers/LinuxPowerSupplySource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/KeptSysfsFolder.h"
#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

namespace {

using Folder = KeptSysfsFolder;

std::optional<double> number(Folder& folder, const char* name) { return folder.number(name); }

std::string textOr(Folder& folder, const char* name, std::string fallback = {}) {
    return folder.trimmed(name).value_or(std::move(fallback));
}

// A battery with no readable scope file counts as this machine's own, since only the exact value
// "Device" rules it out.
bool isInternalBattery(Folder& folder, const std::string& type) {
    // A battery with scope "Device" powers a peripheral (a mouse, a headset), not this machine.
    return type == "Battery" && textOr(folder, "scope") != "Device";
}

// Other types, such as UPS, are still listed but never sway a battery's power state.
bool isExternalPower(const std::string& type) {
    return type == "Mains" || type == "USB" || type == "Wireless";
}

// Energy in µWh, else charge in µAh: the pair a capacity and a time estimate are figured from.
struct Reserve {
    // now and full share a unit and draw is that unit per hour, so dividing one by the other gives
    // hours.
    double now;
    double full;
    std::optional<double> draw;  // µW or µA, as a magnitude
};

// Takes both figures from the same family, so energy and charge never mix: with energy_now but no
// energy_full, it moves on to the charge files. A missing draw still yields a reserve, good for
// capacity but not for a time estimate.
std::optional<Reserve> reserveOf(Folder& folder) {
    for (auto [now, full, draw] : {std::tuple{"energy_now", "energy_full", "power_now"},
                                   std::tuple{"charge_now", "charge_full", "current_now"}}) {
        auto nowValue = number(folder, now);
        auto fullValue = number(folder, full);
        if (!nowValue || !fullValue) continue;
        auto drawValue = number(folder, draw);
        // Some drivers report a negative current while discharging; minutes needs a positive
        // divisor.
        if (drawValue) *drawValue = std::fabs(*drawValue);
        return Reserve{*nowValue, *fullValue, drawValue};
    }
    return std::nullopt;
}

// The kernel's own seconds win over the estimate. Otherwise, with 30,000,000 µWh left of
// 50,000,000 and a draw of 10,000,000 µW, the time to empty is 3 h, or 180 minutes, and the time
// to full is 2 h, or 120 minutes.
std::optional<double> minutes(Folder& folder, const char* secondsFile, bool untilFull,
                              const std::optional<Reserve>& reserve) {
    if (auto seconds = number(folder, secondsFile)) return std::floor(*seconds / 60);
    // An idle battery draws 0, which would divide to infinity; writing the test as a negation
    // turns away NaN as well.
    if (!reserve || !reserve->draw || !(*reserve->draw > 0)) return std::nullopt;
    const double left = untilFull ? reserve->full - reserve->now : reserve->now;
    // now can exceed full, which would give a negative time to full.
    if (left < 0) return std::nullopt;
    return std::floor(left / *reserve->draw * 60);
}

void describeCapacity(Folder& folder, const std::optional<Reserve>& reserve,
                      PowerSourceDescription& description) {
    if (auto percent = number(folder, "capacity")) {
        description["Current Capacity"] = *percent;
        description["Max Capacity"] = 100.0;
    } else if (reserve) {
        // 41,500,900 µWh becomes 41500. The scale differs from the percent branch, so Current
        // Capacity means something only against Max Capacity. With neither source, both keys stay
        // absent.
        description["Current Capacity"] = std::floor(reserve->now / 1000);
        description["Max Capacity"] = std::floor(reserve->full / 1000);
    }
}

// A missing file or any other health value, such as "Overheat", sets neither key.
void describeHealth(Folder& folder, PowerSourceDescription& description) {
    const std::string health = textOr(folder, "health");
    if (health == "Good") description["BatteryHealth"] = std::string("Good");
    static const char* const failures[] = {"Dead", "Unspecified failure", "Over voltage", "Over current"};
    if (std::find(std::begin(failures), std::end(failures), health) != std::end(failures)) {
        description["Internal Failure"] = true;
    }
}

PowerSourceDescription describeBattery(Folder& folder, bool externalPowerOnline) {
    PowerSourceDescription description;
    description["Type"] = std::string("InternalBattery");
    auto present = folder.trimmed("present");
    description["Is Present"] = !present || *present != "0";

    const auto reserve = reserveOf(folder);
    describeCapacity(folder, reserve, description);

    // An unreadable status becomes "Unknown" and so takes the last branch below, where external
    // power decides the state.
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
    // Tests the state rather than the status, so a battery of unknown status with no external
    // supply online still gets a time to empty.
    if (auto empty = minutes(folder, "time_to_empty_now", false, reserve); empty && state == "Battery Power") {
        description["Time to Empty"] = *empty;
    }
    describeHealth(folder, description);
    return description;
}

}  // namespace

// The supplies listed in the class, in name order, with what only changes when a supply is
// registered: its type and whether it is this machine's battery.
struct LinuxPowerSupplySource::Layout {
    struct Supply {
        std::string type;
        bool isInternalBattery = false;
        Folder files;
    };
    std::vector<std::optional<Supply>> supplies;  // none: a supply whose type cannot be read

    // Supplies without a readable type hold no folder to ask and are passed over.
    bool wentAway() const {
        return std::any_of(supplies.begin(), supplies.end(), [](const auto& supply) { return supply && supply->files.wentAway(); });
    }
};

LinuxPowerSupplySource::LinuxPowerSupplySource(std::string sysRoot, const Clock& clock)
    : classRoot_(sysRoot + "/class/power_supply"), recheck_(std::make_unique<TopologyRecheck>(clock)) {}

// Defined here because the unique_ptr members need the complete Layout and TopologyRecheck, which
// the header only declares.
LinuxPowerSupplySource::~LinuxPowerSupplySource() = default;

// Builds the new layout aside and stores it only at the end, so an error return leaves layout_ as
// it was.
std::optional<int> LinuxPowerSupplySource::listSupplies() const {
    auto listing = listDirectory(classRoot_);
    // Without the class the kernel keeps no power-supply information: nothing to power this
    // machine but the mains, as on a desktop.
    if (listing.error != 0 && listing.error != ENOENT) return listing.error;
    // The order decides which battery smartBattery picks: BAT0 comes before BAT1, but as text
    // BAT10 comes before BAT2.
    std::sort(listing.names.begin(), listing.names.end());
    auto layout = std::make_unique<Layout>();
    for (const auto& name : listing.names) {
        Folder files(classRoot_ + "/" + name);
        auto type = files.trimmed("type");
        if (!type) {
            layout->supplies.emplace_back();
            continue;
        }
        // Reads the scope file, so it must run before type and files are moved into the supply.
        const bool internal = isInternalBattery(files, *type);
        layout->supplies.push_back(Layout::Supply{std::move(*type), internal, std::move(files)});
    }
    layout_ = std::move(layout);
    return std::nullopt;
}

bool LinuxPowerSupplySource::ensureLayout() const {
    // listSupplies returns a value only on failure, so this body runs when a listing was due and
    // failed. A layout from an earlier listing is dropped too, rather than served stale.
    if (recheck_->isDue(!layout_) && listSupplies()) {
        // An unreadable class fails this read and is listed again on the next one.
        layout_.reset();
        recheck_->forget();
    }
    return layout_ != nullptr;
}

std::optional<PowerSourceList> LinuxPowerSupplySource::powerSources() const {
    std::lock_guard guard(lock_);
    if (!ensureLayout()) return std::nullopt;
    // The check for departed supplies follows the reads, so one that leaves while being described
    // is noticed, and the list it may have left incomplete is replaced.
    auto list = describe();
    // A supply that left (a dock, a peripheral) takes its files with it: list again at once.
    if (layout_->wentAway()) {
        recheck_->forget();
        if (!ensureLayout()) return std::nullopt;
        // One retry only: this second list is returned without another check.
        list = describe();
    }
    return list;
}

// Needs a non-null layout_. External power is settled in a first pass because a mains or USB
// supply may sort after the battery whose state depends on it.
PowerSourceList LinuxPowerSupplySource::describe() const {
    bool externalPowerOnline = false;
    for (auto& supply : layout_->supplies) {
        if (supply && isExternalPower(supply->type) && number(supply->files, "online") == 1.0) externalPowerOnline = true;
    }
    PowerSourceList list;
    for (auto& supply : layout_->supplies) {
        if (!supply) {
            // An empty description holds the place of a supply whose type could not be read, so
            // the list keeps one entry per supply.
            list.descriptions.emplace_back();
        } else if (supply->isInternalBattery) {
            list.descriptions.push_back(describeBattery(supply->files, externalPowerOnline));
        } else {
            list.descriptions.push_back(PowerSourceDescription{{"Type", supply->type}});
        }
    }
    return list;
}

// Reports the first internal battery by name and ignores further ones. A battery without a
// readable cycle_count still returns a service, just with no count set; no value means there is no
// internal battery or the listing failed.
std::optional<PowerSourceProviding::CycleCountService> LinuxPowerSupplySource::smartBattery() const {
    std::lock_guard guard(lock_);
    if (!ensureLayout()) return std::nullopt;
    for (auto& supply : layout_->supplies) {
        if (!supply || !supply->isInternalBattery) continue;
        CycleCountService service;
        if (auto count = number(supply->files, "cycle_count")) service.cycleCount = *count;
        return service;
    }
    return std::nullopt;
}

}  // namespace pelorix::platform
