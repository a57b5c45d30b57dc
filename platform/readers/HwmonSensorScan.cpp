/*
 * Turns the hwmon and thermal folders of sysfs into temperature, fan and zone readings, and its
 * block folder into a list of drives with their temperature files. A Layout first lists the
 * folders and reads names and labels; its read() then fetches just the values, through descriptors
 * that stay open. The two Kept classes hold their lock while a TopologyRecheck decides whether to
 * list again, and the free scan functions list on every call. A value that is missing, malformed
 * or implausible travels as none, so its channel still appears.
 */
#include "platform/readers/HwmonSensorScan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/KeptSysfsFolder.h"
#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

namespace {

namespace fs = std::filesystem;

// Channels that read outside what a sensor can report (unconnected inputs often read -62 °C or
// 127 °C and up) have no value rather than a wrong one.
std::optional<double> plausibleCelsius(double celsius) {
    // Accepts 0 up to, but not including, 150. NaN needs the isfinite test, because both
    // comparisons are false for it and it would pass as a reading.
    if (!std::isfinite(celsius) || celsius < 0 || celsius >= 150) return std::nullopt;
    return celsius;
}

// A failed read and an empty file look the same to callers, which test for an empty string.
std::string readText(const std::string& path) { return readTrimmedFile(path).value_or(""); }

// The chip's device below /sys/devices, from where the class entry really lives:
// ".../devices/platform/coretemp.0/hwmon/hwmon3" gives "platform/coretemp.0". A chip without
// a parent device ("virtual/hwmon/hwmon2") gives "virtual".
std::string devicePathOf(const fs::path& classEntry, const fs::path& devicesRoot) {
    std::error_code error;
    // The class entry is a symbolic link, so it must be resolved to learn the device. The
    // error_code form reports a chip that has just left instead of throwing.
    const fs::path real = fs::canonical(classEntry, error);
    if (error) return {};
    fs::path device = real.parent_path();
    // Some chips sit in a "hwmon" folder and others directly below their device:
    // ".../nvme0/hwmon3" loses one level, ".../coretemp.0/hwmon/hwmon3" loses two.
    if (device.filename() == "hwmon") device = device.parent_path();
    // This compares path text only, so devicesRoot has to be resolved as well; a result starting
    // with ".." lies outside it.
    const fs::path relative = device.lexically_relative(devicesRoot);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.generic_string();
}

// Channel numbers of files such as "temp3_input".
std::vector<unsigned> channelNumbers(const std::vector<std::string>& names, std::string_view prefix) {
    std::vector<unsigned> numbers;
    for (const auto& name : names) {
        if (!name.starts_with(prefix) || !name.ends_with("_input")) continue;
        // 6 is the length of "_input": "temp3_input" has 11 characters, and 11 - 4 - 6 leaves the
        // single digit "3".
        const std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - 6);
        if (auto number = parseUnsigned(digits); number && *number < 1000) numbers.push_back(static_cast<unsigned>(*number));
    }
    // Directory order is arbitrary, and sorting numbers rather than names puts channel 2 before
    // channel 10.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The channels of files such as "temp3_input", each with its label ("temp3_label").
std::vector<std::pair<unsigned, std::string>> labelledChannels(const std::string& chip, const std::vector<std::string>& names,
                                                               std::string_view prefix) {
    std::vector<std::pair<unsigned, std::string>> channels;
    for (unsigned n : channelNumbers(names, prefix)) {
        channels.emplace_back(n, readText(chip + "/" + std::string(prefix) + std::to_string(n) + "_label"));
    }
    return channels;
}

// The file holds thousandths of a degree: "45000" gives 45.0.
std::optional<double> celsiusOf(KeptSysfsFolder& files, const std::string& name) {
    auto text = files.trimmed(name);
    if (!text) return std::nullopt;
    auto value = parseDouble(*text);
    if (!value) return std::nullopt;
    return plausibleCelsius(*value / 1000);
}

// Zero stays a value, so a fan standing still differs from one that cannot be read.
std::optional<double> rpmOf(KeptSysfsFolder& files, const std::string& name) {
    auto value = files.unsignedValue(name);
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

bool isWholeDiskName(const std::string& name) {
    // These match only at the start of the name, which is why "zram" is listed beside "ram".
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "nbd"}) {
        if (name.starts_with(prefix)) return false;
    }
    return true;
}

// The hwmon chip directly below a device folder, with its name.
std::optional<std::pair<std::string, std::string>> chipBelow(const std::string& deviceFolder) {
    // The first matching entry wins. A missing hwmon folder lists as empty and ends in none, while
    // a chip with an unreadable name is returned with an empty one.
    for (const auto& entry : listDirectory(deviceFolder + "/hwmon").names) {
        if (!numberedName(entry, "hwmon")) continue;
        const std::string chip = deviceFolder + "/hwmon/" + entry;
        return std::pair{chip, readText(chip + "/name")};
    }
    return std::nullopt;
}

}  // namespace

// What one listing found. Names, paths and labels stay as they were listed; only the `files`
// members change, as reads open descriptors and note missing attributes, which is why read() is
// not const.
struct KeptHwmonSensors::Layout {
    struct Chip {
        std::string name;
        std::string devicePath;
        std::vector<std::pair<unsigned, std::string>> temperatures;  // channel and label
        std::vector<std::pair<unsigned, std::string>> fans;
        KeptSysfsFolder files;
    };
    struct Zone {
        std::string type;
        unsigned zone = 0;
        KeptSysfsFolder files;
    };
    std::vector<Chip> chips;
    std::vector<Zone> zones;

    static Layout of(const std::string& sysRoot);
    HwmonSensorScan read();
    bool wentAway() const;
};

KeptHwmonSensors::Layout KeptHwmonSensors::Layout::of(const std::string& sysRoot) {
    Layout layout;
    const fs::path sys = sysRoot;
    std::error_code error;
    // Chip paths are resolved before they are compared with this root. If sysRoot itself led
    // through a link, an unresolved root would put them all outside it and leave their device
    // paths empty.
    fs::path devicesRoot = fs::canonical(sys / "devices", error);
    if (error) devicesRoot = sys / "devices";
    const std::string classRoot = (sys / "class" / "hwmon").string();
    // Filled by the chip loop and used by the zone loop, so the chips must be listed first.
    std::set<std::string> chipNames;
    for (const auto& name : listDirectory(classRoot).names) {
        if (!numberedName(name, "hwmon")) continue;
        const std::string chip = classRoot + "/" + name;
        std::string chipName = readText(chip + "/name");
        if (chipName.empty()) continue;
        chipNames.insert(chipName);
        const auto files = listDirectory(chip).names;
        // The name was copied into chipNames before this move empties it.
        layout.chips.push_back({std::move(chipName), devicePathOf(chip, devicesRoot), labelledChannels(chip, files, "temp"),
                                labelledChannels(chip, files, "fan"), KeptSysfsFolder(chip)});
    }
    const std::string thermalRoot = (sys / "class" / "thermal").string();
    for (const auto& name : listDirectory(thermalRoot).names) {
        auto zone = numberedName(name, "thermal_zone");
        if (!zone) continue;
        const std::string folder = thermalRoot + "/" + name;
        std::string type = readText(folder + "/type");
        // With a chip named "acpitz" present, a zone of type "acpitz" is dropped, so the same
        // sensor is not reported twice.
        if (type.empty() || chipNames.contains(type)) continue;
        layout.zones.push_back({std::move(type), static_cast<unsigned>(*zone), KeptSysfsFolder(folder)});
    }
    // Sorting once is enough, since read() keeps this order; the number separates zones of equal
    // type.
    std::sort(layout.zones.begin(), layout.zones.end(),
              [](const auto& a, const auto& b) { return std::tie(a.type, a.zone) < std::tie(b.type, b.zone); });
    return layout;
}

HwmonSensorScan KeptHwmonSensors::Layout::read() {
    HwmonSensorScan scan;
    for (auto& chip : chips) {
        for (const auto& [n, label] : chip.temperatures) {
            scan.temperatures.push_back(
                {chip.name, chip.devicePath, n, label, celsiusOf(chip.files, "temp" + std::to_string(n) + "_input")});
        }
        for (const auto& [n, label] : chip.fans) {
            const std::string stem = "fan" + std::to_string(n);
            // A fan without limit files costs little here: after the first attempt the folder
            // remembers them as missing and answers without a system call.
            scan.fans.push_back({chip.name, chip.devicePath, n, label, rpmOf(chip.files, stem + "_input"),
                                 rpmOf(chip.files, stem + "_min"), rpmOf(chip.files, stem + "_max")});
        }
    }
    // The chips are still in listing order. The device path leads because several chips can share
    // one name, as with two NVMe drives.
    std::sort(scan.temperatures.begin(), scan.temperatures.end(), [](const auto& a, const auto& b) {
        return std::tie(a.devicePath, a.chipName, a.channel) < std::tie(b.devicePath, b.chipName, b.channel);
    });
    std::sort(scan.fans.begin(), scan.fans.end(), [](const auto& a, const auto& b) {
        return std::tie(a.devicePath, a.chipName, a.channel) < std::tie(b.devicePath, b.chipName, b.channel);
    });
    for (auto& zone : zones) scan.thermalZones.push_back({zone.type, zone.zone, celsiusOf(zone.files, "temp")});
    return scan;
}

// A folder never clears this flag, so it stays true until the whole Layout is replaced.
bool KeptHwmonSensors::Layout::wentAway() const {
    return std::any_of(chips.begin(), chips.end(), [](const auto& chip) { return chip.files.wentAway(); }) ||
           std::any_of(zones.begin(), zones.end(), [](const auto& zone) { return zone.files.wentAway(); });
}

// The temporary Layout closes its descriptors when this statement ends, so nothing is kept between
// calls.
HwmonSensorScan scanHwmonSensors(const std::string& sysRoot) { return KeptHwmonSensors::Layout::of(sysRoot).read(); }

KeptHwmonSensors::KeptHwmonSensors(std::string sysRoot, const Clock& clock)
    : sysRoot_(std::move(sysRoot)), recheck_(std::make_unique<TopologyRecheck>(clock)) {}

// Defined here because unique_ptr needs the complete Layout and TopologyRecheck types to destroy
// them.
KeptHwmonSensors::~KeptHwmonSensors() = default;

HwmonSensorScan KeptHwmonSensors::scan() {
    // Held through the file reads too, since the kept folders have no lock of their own.
    std::lock_guard guard(lock_);
    // isDue has to answer true when told that nothing is kept yet, because layout_ is dereferenced
    // next.
    if (recheck_->isDue(!layout_)) layout_ = std::make_unique<Layout>(Layout::of(sysRoot_));
    auto scan = layout_->read();
    // A chip or zone that left takes its files with it: list again at once, so that it does
    // not linger as a channel without a value.
    if (layout_->wentAway()) {
        // The answer is ignored because the layout is rebuilt either way; the call only tells
        // recheck_ of this extra listing.
        recheck_->isDue(true);
        layout_ = std::make_unique<Layout>(Layout::of(sysRoot_));
        scan = layout_->read();
    }
    return scan;
}

std::optional<std::vector<DriveTemperatureSource>> scanDriveTemperatureSources(const std::string& sysRoot) {
    const std::string blockRoot = (fs::path(sysRoot) / "block").string();
    auto listing = listDirectory(blockRoot);
    if (listing.error != 0) return std::nullopt;
    // Plain text order: sda, sdaa, sdb.
    std::sort(listing.names.begin(), listing.names.end());
    std::vector<DriveTemperatureSource> drives;
    for (const auto& name : listing.names) {
        if (!isWholeDiskName(name)) continue;
        const std::string block = blockRoot + "/" + name;
        const std::string device = block + "/device";
        // Block devices without hardware behind them have no "device" entry.
        if (!pathExists(device)) continue;
        DriveTemperatureSource drive;
        if (auto number = parseDeviceNumber(readText(block + "/dev"))) {
            // 8:1 becomes 8 * 1048576 + 1 = 8388609. The disk counter ids shift the major number
            // by 32 instead, so the two are not interchangeable. Without a readable "dev" file the
            // number stays 0.
            drive.deviceNumber = (static_cast<std::uint64_t>(number->first) << 20) | number->second;
        }
        drive.model = readText(device + "/model");
        drive.serial = readText(device + "/serial");
        drive.worldWideName = readText(block + "/wwid");
        // NVMe namespaces have the identifier on the block device, SCSI and ATA disks on the
        // device below it.
        if (drive.worldWideName.empty()) drive.worldWideName = readText(device + "/wwid");
        // An NVMe namespace's device is its controller, which carries the nvme chip; an ATA
        // disk's device carries a drivetemp chip when that driver is loaded.
        if (auto chip = chipBelow(device)) {
            if (chip->second == "nvme") drive.kind = DriveTemperatureSource::Kind::nvme;
            if (chip->second == "drivetemp") drive.kind = DriveTemperatureSource::Kind::ata;
            // A chip of another name leaves both kind and path unset, so a path is present only
            // together with a kind.
            if (drive.kind) drive.temperatureInput = chip->first + "/temp1_input";
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

KeptDriveTemperatureSources::KeptDriveTemperatureSources(std::string sysRoot, const Clock& clock)
    : sysRoot_(std::move(sysRoot)), recheck_(std::make_unique<TopologyRecheck>(clock)) {}

KeptDriveTemperatureSources::~KeptDriveTemperatureSources() = default;

std::optional<std::vector<DriveTemperatureSource>> KeptDriveTemperatureSources::drives() {
    std::lock_guard guard(lock_);
    if (recheck_->isDue(!drives_)) drives_ = scanDriveTemperatureSources(sysRoot_);
    // The copy is made before the guard releases the lock, so callers never share drives_.
    return drives_;
}

// Opens the file on each call, unlike celsiusOf, but applies the same scale and limits.
std::optional<double> readMillidegreeFile(const std::string& path) {
    auto text = readTrimmedFile(path);
    if (!text) return std::nullopt;
    auto value = parseDouble(*text);
    if (!value) return std::nullopt;
    return plausibleCelsius(*value / 1000);
}

}  // namespace pelorix::platform
