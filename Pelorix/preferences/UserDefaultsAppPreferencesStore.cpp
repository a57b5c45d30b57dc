#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"

#include <array>

#include "platform/AtomicFile.h"

namespace pelorix {

namespace {

constexpr std::string_view fanControlStateKey = "fanControlState";
constexpr std::string_view placementKeySuffix = "ModulePlacement";

// The Boolean each module was shown by before placements existed, and the placement a module
// gets when neither key is usable.
struct LegacyPlacement {
    std::string_view visibilityKey;
    ModulePlacement fallback;
};

constexpr std::array<LegacyPlacement, 8> legacyPlacements{{
    {"dateModuleVisible", ModulePlacement::standalone},
    {"networkSpeedIndicatorVisible", ModulePlacement::standalone},
    {"cpuModuleVisible", ModulePlacement::standalone},
    {"gpuModuleVisible", ModulePlacement::hidden},
    {"memoryModuleVisible", ModulePlacement::standalone},
    {"diskModuleVisible", ModulePlacement::standalone},
    {"sensorsModuleVisible", ModulePlacement::standalone},
    {"batteryModuleVisible", ModulePlacement::standalone},
}};

std::string placementKey(ModuleIdentity identity) {
    std::string key{rawValue(identity)};
    key += placementKeySuffix;
    return key;
}

// The stored word when it is one of `words`, else the first of them (the default).
template <std::size_t N>
std::string oneOf(const std::optional<std::string>& stored, const std::array<std::string_view, N>& words) {
    if (stored) {
        for (auto word : words) {
            if (*stored == word) return std::string(word);
        }
    }
    return std::string(words.front());
}

constexpr std::array<std::string_view, 3> barWords{"bar", "graph", "barAndGraph"};

}  // namespace

UserDefaultsAppPreferencesStore::FileAccess UserDefaultsAppPreferencesStore::FileAccess::system() {
    return FileAccess{
        [](const std::filesystem::path& folder) { return platform::createDirectories(folder, 0700); },
        [](const std::filesystem::path& file, std::string_view bytes) {
            return platform::writeFileAtomically(file, bytes, 0600);
        },
        [](const std::filesystem::path& file) { return platform::synchronizeFile(file); },
        [](const std::filesystem::path& file) { return platform::readRegularFileIfPresent(file); },
    };
}

UserDefaultsAppPreferencesStore::UserDefaultsAppPreferencesStore(std::shared_ptr<platform::UserDefaults> userDefaults,
                                                                 std::optional<std::filesystem::path> fanControlRecordFile,
                                                                 FileAccess fileAccess)
    : userDefaults_(std::move(userDefaults)),
      fanControlRecordFile_(std::move(fanControlRecordFile)),
      fileAccess_(std::move(fileAccess)) {}

std::filesystem::path UserDefaultsAppPreferencesStore::fanControlRecordFile(
    const std::filesystem::path& applicationSupportDirectory) {
    return applicationSupportDirectory / "Pelorix" / "FanControlState.json";
}

std::set<std::string> UserDefaultsAppPreferencesStore::hiddenCalendarIDs() const {
    auto ids = userDefaults_->stringArrayValue("hiddenCalendarIDs");
    if (!ids) return {};
    return {ids->begin(), ids->end()};
}

void UserDefaultsAppPreferencesStore::setHiddenCalendarIDs(const std::set<std::string>& ids) {
    // A set iterates in ascending order, which is the stored order.
    (void)userDefaults_->set("hiddenCalendarIDs", std::vector<std::string>(ids.begin(), ids.end()));
}

std::vector<WorldClock> UserDefaultsAppPreferencesStore::worldClocks() const {
    auto data = userDefaults_->dataValue("worldClocks");
    if (!data) return {};
    auto clocks = decodeWorldClocks(*data);
    if (!clocks) return {};
    return WorldClock::normalizedList(*clocks);
}

void UserDefaultsAppPreferencesStore::setWorldClocks(const std::vector<WorldClock>& clocks) {
    auto encoded = encodeWorldClocks(WorldClock::normalizedList(clocks));
    if (!encoded) return;  // the previous value stays
    (void)userDefaults_->setData("worldClocks", std::move(*encoded));
}

bool UserDefaultsAppPreferencesStore::showsTomorrowEvents() const {
    return userDefaults_->boolValue("showsTomorrowEvents").value_or(true);
}

void UserDefaultsAppPreferencesStore::setShowsTomorrowEvents(bool shows) {
    (void)userDefaults_->set("showsTomorrowEvents", shows);
}

TomorrowEventDisplayMode UserDefaultsAppPreferencesStore::tomorrowEventDisplayMode() const {
    auto word = userDefaults_->stringValue("tomorrowEventDisplayMode");
    return word ? tomorrowEventDisplayModeFromRaw(*word).value_or(TomorrowEventDisplayMode::firstTwo)
                : TomorrowEventDisplayMode::firstTwo;
}

void UserDefaultsAppPreferencesStore::setTomorrowEventDisplayMode(TomorrowEventDisplayMode mode) {
    (void)userDefaults_->set("tomorrowEventDisplayMode", std::string(rawValue(mode)));
}

ModulePlacement UserDefaultsAppPreferencesStore::readPlacement(ModuleIdentity identity) const {
    if (auto word = userDefaults_->stringValue(placementKey(identity))) {
        if (auto placement = modulePlacementFromRaw(*word)) {
            return resolved(*placement, identity != ModuleIdentity::date);
        }
    }
    const auto& legacy = legacyPlacements[ordinal(identity)];
    if (auto visible = userDefaults_->boolValue(legacy.visibilityKey)) {
        return *visible ? ModulePlacement::standalone : ModulePlacement::hidden;
    }
    return legacy.fallback;
}

ModulePlacementMap UserDefaultsAppPreferencesStore::modulePlacements() const {
    ModulePlacementMap placements;
    for (auto identity : allModuleIdentities) placements[identity] = readPlacement(identity);
    return placements;
}

void UserDefaultsAppPreferencesStore::setModulePlacements(const ModulePlacementMap& placements) {
    // One save for the whole map: each module has its placement and its older visibility key.
    platform::UserDefaultsValues values;
    for (const auto& [identity, placement] : placements) {
        values.insert_or_assign(placementKey(identity), std::string(rawValue(placement)));
        values.insert_or_assign(std::string(legacyPlacements[ordinal(identity)].visibilityKey),
                                placement != ModulePlacement::hidden);
    }
    (void)userDefaults_->set(std::move(values));
}

std::string UserDefaultsAppPreferencesStore::networkMenuBarPresentation() const {
    return oneOf(userDefaults_->stringValue("networkMenuBarPresentation"),
                 std::array<std::string_view, 3>{"text", "graph", "textAndGraph"});
}

void UserDefaultsAppPreferencesStore::setNetworkMenuBarPresentation(std::string_view word) {
    (void)userDefaults_->set("networkMenuBarPresentation", std::string(word));
}

NetworkThroughputHistoryWindow UserDefaultsAppPreferencesStore::networkThroughputHistoryWindow() const {
    auto word = userDefaults_->stringValue("networkThroughputHistoryWindow");
    if (!word) return NetworkThroughputHistoryWindow::oneMinute;
    return networkThroughputHistoryWindowFromRaw(*word).value_or(NetworkThroughputHistoryWindow::oneMinute);
}

void UserDefaultsAppPreferencesStore::setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow window) {
    (void)userDefaults_->set("networkThroughputHistoryWindow", std::string(rawValue(window)));
}

bool UserDefaultsAppPreferencesStore::publicNetworkStatusEnabled() const {
    return userDefaults_->boolValue("publicNetworkStatusEnabled").value_or(false);
}

void UserDefaultsAppPreferencesStore::setPublicNetworkStatusEnabled(bool enabled) {
    (void)userDefaults_->set("publicNetworkStatusEnabled", enabled);
}

bool UserDefaultsAppPreferencesStore::wifiDetailsEnabled() const {
    return userDefaults_->boolValue("wifiDetailsEnabled").value_or(false);
}

void UserDefaultsAppPreferencesStore::setWifiDetailsEnabled(bool enabled) {
    (void)userDefaults_->set("wifiDetailsEnabled", enabled);
}

std::optional<bool> UserDefaultsAppPreferencesStore::wifiLocationConsent() const {
    return userDefaults_->boolValue("wifiLocationConsent");
}

void UserDefaultsAppPreferencesStore::setWifiLocationConsent(bool allowed) {
    (void)userDefaults_->set("wifiLocationConsent", allowed);
}

bool UserDefaultsAppPreferencesStore::fanControlEnabled() const {
    return userDefaults_->boolValue("fanControlEnabled").value_or(false);
}

void UserDefaultsAppPreferencesStore::setFanControlEnabled(bool enabled) {
    (void)userDefaults_->set("fanControlEnabled", enabled);
}

bool UserDefaultsAppPreferencesStore::fanControlExplanationAccepted() const {
    return userDefaults_->boolValue("fanControlExplanationAccepted").value_or(false);
}

void UserDefaultsAppPreferencesStore::setFanControlExplanationAccepted(bool accepted) {
    (void)userDefaults_->set("fanControlExplanationAccepted", accepted);
}

CPUMenuBarPresentation UserDefaultsAppPreferencesStore::cpuMenuBarPresentation() const {
    return cpuMenuBarPresentationFromStoredValue(userDefaults_->stringValue("cpuMenuBarPresentation"));
}

void UserDefaultsAppPreferencesStore::setCpuMenuBarPresentation(CPUMenuBarPresentation choice) {
    (void)userDefaults_->set("cpuMenuBarPresentation", std::string(rawValue(choice)));
}

GPUMenuBarPresentation UserDefaultsAppPreferencesStore::gpuMenuBarPresentation() const {
    return gpuMenuBarPresentationFromStoredValue(userDefaults_->stringValue("gpuMenuBarPresentation"));
}

void UserDefaultsAppPreferencesStore::setGpuMenuBarPresentation(GPUMenuBarPresentation choice) {
    (void)userDefaults_->set("gpuMenuBarPresentation", std::string(rawValue(choice)));
}

std::string UserDefaultsAppPreferencesStore::memoryMenuBarPresentation() const {
    return oneOf(userDefaults_->stringValue("memoryMenuBarPresentation"), barWords);
}

void UserDefaultsAppPreferencesStore::setMemoryMenuBarPresentation(std::string_view word) {
    (void)userDefaults_->set("memoryMenuBarPresentation", std::string(word));
}

std::string UserDefaultsAppPreferencesStore::diskMenuBarPresentation() const {
    return oneOf(userDefaults_->stringValue("diskMenuBarPresentation"),
                 std::array<std::string_view, 2>{"space", "activity"});
}

void UserDefaultsAppPreferencesStore::setDiskMenuBarPresentation(std::string_view word) {
    (void)userDefaults_->set("diskMenuBarPresentation", std::string(word));
}

std::optional<std::string> UserDefaultsAppPreferencesStore::selectedTemperatureSensorID() const {
    return userDefaults_->stringValue("selectedTemperatureSensorID");
}

void UserDefaultsAppPreferencesStore::setSelectedTemperatureSensorID(const std::optional<std::string>& id) {
    if (id) {
        (void)userDefaults_->set("selectedTemperatureSensorID", *id);
    } else {
        (void)userDefaults_->remove("selectedTemperatureSensorID");
    }
}

UpdateChannel UserDefaultsAppPreferencesStore::updateChannel() const {
    auto word = userDefaults_->stringValue("updateChannel");
    return word ? updateChannelFromRaw(*word).value_or(UpdateChannel::release) : UpdateChannel::release;
}

void UserDefaultsAppPreferencesStore::setUpdateChannel(UpdateChannel channel) {
    (void)userDefaults_->set("updateChannel", std::string(rawValue(channel)));
}

FanControlRecordBytes UserDefaultsAppPreferencesStore::loadFanControlRecord() {
    if (!fanControlRecordFile_) return userDefaults_->dataValue(fanControlStateKey);
    // A write cut short by a crash or a kill leaves its temporary file; the record itself is
    // whole (old or new), and nothing else writes it while this store reads.
    platform::removeLeftoverTemporaryFiles(*fanControlRecordFile_);
    auto read = fileAccess_.read(*fanControlRecordFile_);
    if (auto* error = std::get_if<platform::FileError>(&read)) return FanControlStorageError{*error};
    return std::get<std::optional<std::string>>(std::move(read));
}

std::optional<FanControlStorageError> UserDefaultsAppPreferencesStore::saveFanControlRecord(std::string_view bytes) {
    if (!fanControlRecordFile_) {
        // A record that only lives in memory would be lost at quit while reported as saved.
        if (auto error = userDefaults_->setData(fanControlStateKey, std::string(bytes))) {
            return FanControlStorageError{error->file};
        }
    } else {
        const auto& file = *fanControlRecordFile_;
        if (auto error = fileAccess_.createFolder(file.parent_path())) return FanControlStorageError{*error};
        if (auto error = fileAccess_.writeAtomically(file, bytes)) return FanControlStorageError{*error};
        if (auto error = fileAccess_.synchronize(file)) return FanControlStorageError{*error};
    }
    auto readBack = loadFanControlRecord();
    if (auto* error = std::get_if<FanControlStorageError>(&readBack)) return *error;
    const auto& stored = std::get<std::optional<std::string>>(readBack);
    if (!stored || *stored != bytes) return FanControlStorageError::storageFailed();
    return std::nullopt;
}

}  // namespace pelorix
