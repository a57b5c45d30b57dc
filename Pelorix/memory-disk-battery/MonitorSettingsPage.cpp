#include "Pelorix/memory-disk-battery/MonitorSettingsPage.h"

#include "Pelorix/app/AppPreferences.h"
#include "Pelorix/cpu-gpu/BarGraphMenuBarPresentation.h"
#include "Pelorix/memory-disk-battery/DiskMenuBarPresentation.h"
#include "Pelorix/memory-disk-battery/MemoryPresentation.h"
#include "Pelorix/modules/ModuleLayoutActions.h"

namespace pelorix {

namespace {

template <BarGraphMenuBarPresentation P>
std::vector<std::string> barGraphOptions() {
    std::vector<std::string> options;
    for (P choice : allMenuBarPresentations<P>()) options.emplace_back(optionLabel(choice));
    return options;
}

}  // namespace

MonitorSettingsPage MonitorSettingsPage::memory() {
    return {ModuleIdentity::memory, "Show Memory Usage", barGraphOptions<MemoryMenuBarPresentation>(),
            "The bar fills with the share of memory in use and the graph shows the last " +
                memoryHistoryDurationText(30) +
                ". Every choice reads the same measurement; exact figures and Memory Top Processes are in the "
                "Memory Popover."};
}

MonitorSettingsPage MonitorSettingsPage::disk() {
    std::vector<std::string> options;
    for (auto choice : allDiskMenuBarPresentations) options.emplace_back(optionLabel(choice));
    return {ModuleIdentity::disk, "Show Disk Usage", options,
            "Space fills a DISK-labelled bar with the Startup Volume's used share. Activity shows current "
            "physical-disk read and write rates. Exact capacity, the 60-second activity history, Disk Top Processes, "
            "and every mounted Volume are in the Disk Popover."};
}

MonitorSettingsPage MonitorSettingsPage::battery() {
    return {ModuleIdentity::battery,
            "Show Battery",
            {},
            "The menu bar symbol follows Charge Level and adds a bolt while charging. Exact Charge Level, Charging "
            "State, Cycle Count, Condition, and Estimated Time Remaining remain available from the tooltip, "
            "VoiceOver, and Battery Popover."};
}

bool MonitorSettingsPage::isPresentationPickerEnabled(const AppPreferences& preferences) const {
    return hasPresentationPicker() && preferences.placement(module) == ModulePlacement::standalone;
}

int MonitorSettingsPage::selectedPresentation(const AppPreferences& preferences) const {
    if (module == ModuleIdentity::memory) {
        return static_cast<int>(
            memoryMenuBarPresentationFromStoredValue(preferences.memoryMenuBarPresentation.value()));
    }
    if (module == ModuleIdentity::disk) {
        return static_cast<int>(diskMenuBarPresentationFromStoredValue(preferences.diskMenuBarPresentation.value()));
    }
    return 0;
}

void MonitorSettingsPage::choosePresentation(ModuleLayoutActions& actions, int index) const {
    if (index < 0 || index >= static_cast<int>(presentationOptions.size())) return;
    if (module == ModuleIdentity::memory) {
        actions.setMemoryMenuBarPresentation(
            allMenuBarPresentations<MemoryMenuBarPresentation>()[static_cast<std::size_t>(index)]);
    } else if (module == ModuleIdentity::disk) {
        actions.setDiskMenuBarPresentation(allDiskMenuBarPresentations[static_cast<std::size_t>(index)]);
    }
}

platform::Subscription MonitorSettingsPage::observePresentation(AppPreferences& preferences,
                                                                std::function<void()> changed) const {
    if (module == ModuleIdentity::memory) {
        return preferences.memoryMenuBarPresentation.subscribe([changed](const std::string&) { changed(); });
    }
    if (module == ModuleIdentity::disk) {
        return preferences.diskMenuBarPresentation.subscribe([changed](const std::string&) { changed(); });
    }
    return {};
}

}  // namespace pelorix
