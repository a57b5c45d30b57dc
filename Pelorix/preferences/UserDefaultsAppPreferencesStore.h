#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Pelorix/preferences/AppPreferencesStore.h"
#include "platform/UserDefaults.h"

namespace pelorix {

// The settings in the user-defaults domain, and the fan-control record in its own state file
// ("FanControlState.json" in the folder "Pelorix" of the application data directory). Without a
// file location the record lives in the defaults under "fanControlState". No cache: every read
// and write goes to the defaults or the file.
class UserDefaultsAppPreferencesStore final : public AppPreferencesStore {
public:
    // The file operations behind the state file, replaceable so tests can make any step fail or
    // the file change between write and read-back.
    struct FileAccess {
        std::function<std::optional<platform::FileError>(const std::filesystem::path&)> createFolder;
        std::function<std::optional<platform::FileError>(const std::filesystem::path&, std::string_view)> writeAtomically;
        std::function<std::optional<platform::FileError>(const std::filesystem::path&)> synchronize;
        std::function<std::variant<std::optional<std::string>, platform::FileError>(const std::filesystem::path&)> read;

        static FileAccess system();
    };

    UserDefaultsAppPreferencesStore(std::shared_ptr<platform::UserDefaults> userDefaults,
                                    std::optional<std::filesystem::path> fanControlRecordFile,
                                    FileAccess fileAccess = FileAccess::system());

    // Where the application keeps the record: <application data>/Pelorix/FanControlState.json.
    static std::filesystem::path fanControlRecordFile(const std::filesystem::path& applicationSupportDirectory);

    const std::optional<std::filesystem::path>& fanControlRecordLocation() const { return fanControlRecordFile_; }

    std::set<std::string> hiddenCalendarIDs() const override;
    void setHiddenCalendarIDs(const std::set<std::string>& ids) override;
    std::vector<WorldClock> worldClocks() const override;
    void setWorldClocks(const std::vector<WorldClock>& clocks) override;
    bool showsTomorrowEvents() const override;
    void setShowsTomorrowEvents(bool shows) override;
    TomorrowEventDisplayMode tomorrowEventDisplayMode() const override;
    void setTomorrowEventDisplayMode(TomorrowEventDisplayMode mode) override;
    ModulePlacementMap modulePlacements() const override;
    void setModulePlacements(const ModulePlacementMap& placements) override;
    std::string networkMenuBarPresentation() const override;
    void setNetworkMenuBarPresentation(std::string_view word) override;
    NetworkThroughputHistoryWindow networkThroughputHistoryWindow() const override;
    void setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow window) override;
    bool publicNetworkStatusEnabled() const override;
    void setPublicNetworkStatusEnabled(bool enabled) override;
    bool wifiDetailsEnabled() const override;
    void setWifiDetailsEnabled(bool enabled) override;
    std::optional<bool> wifiLocationConsent() const override;
    void setWifiLocationConsent(bool allowed) override;
    bool fanControlEnabled() const override;
    void setFanControlEnabled(bool enabled) override;
    bool fanControlExplanationAccepted() const override;
    void setFanControlExplanationAccepted(bool accepted) override;
    FanControlRecordBytes loadFanControlRecord() override;
    // Writes the bytes, flushes them to the disk and reads them back; storageFailed when what is
    // read back is missing or differs.
    std::optional<FanControlStorageError> saveFanControlRecord(std::string_view bytes) override;
    CPUMenuBarPresentation cpuMenuBarPresentation() const override;
    void setCpuMenuBarPresentation(CPUMenuBarPresentation choice) override;
    GPUMenuBarPresentation gpuMenuBarPresentation() const override;
    void setGpuMenuBarPresentation(GPUMenuBarPresentation choice) override;
    std::string memoryMenuBarPresentation() const override;
    void setMemoryMenuBarPresentation(std::string_view word) override;
    std::string diskMenuBarPresentation() const override;
    void setDiskMenuBarPresentation(std::string_view word) override;
    std::optional<std::string> selectedTemperatureSensorID() const override;
    void setSelectedTemperatureSensorID(const std::optional<std::string>& id) override;
    UpdateChannel updateChannel() const override;
    void setUpdateChannel(UpdateChannel channel) override;

private:
    ModulePlacement readPlacement(ModuleIdentity identity) const;

    std::shared_ptr<platform::UserDefaults> userDefaults_;
    std::optional<std::filesystem::path> fanControlRecordFile_;
    FileAccess fileAccess_;
};

}  // namespace pelorix
