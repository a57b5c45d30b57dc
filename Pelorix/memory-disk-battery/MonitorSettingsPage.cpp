/*
 * Builds the settings pages as plain values: texts, option labels and small functions that tie a
 * page to the preferences. A choice travels as an integer: readChoice turns the stored word into
 * one, and writeChoice uses it as a position in the list of choices. The labels are built from
 * that same list, so the enum values, the list and the labels must keep one order.
 */
#include "Pelorix/memory-disk-battery/MonitorSettingsPage.h"

#include "Pelorix/memory-disk-battery/DiskMenuBarPresentation.h"
#include "Pelorix/memory-disk-battery/MemoryPresentation.h"
#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/BarGraphMenuBarPresentation.h"

namespace pelorix {

namespace {

// Labels come out in the order of allMenuBarPresentations(), the list that the memory page's
// writeChoice indexes.
template <BarGraphMenuBarPresentation P>
std::vector<std::string> barGraphOptions() {
    std::vector<std::string> options;
    for (P choice : allMenuBarPresentations<P>()) options.emplace_back(optionLabel(choice));
    return options;
}

}  // namespace

MonitorSettingsPage MonitorSettingsPage::memory() {
    MonitorSettingsPage page;
    page.module = ModuleIdentity::memory;
    page.showToggleLabel = "Show Memory Usage";
    page.presentationOptions = barGraphOptions<MemoryMenuBarPresentation>();
    page.footer = "The bar fills with the share of memory in use and the graph shows the last " +
                  memoryHistoryDurationText(30) +
                  ". Every choice reads the same measurement; exact figures and Memory Top Processes are in the "
                  "Memory Popover.";
    // The enum's integer value serves as the option index, which holds only while the enumerators
    // count up from 0 in list order.
    page.readChoice = [](const AppPreferences& preferences) {
        return static_cast<int>(memoryMenuBarPresentationFromStoredValue(preferences.memoryMenuBarPresentation.value()));
    };
    // The index must be a position in presentationOptions; 1 stores the second choice in the list.
    page.writeChoice = [](ModuleLayoutActions& actions, int index) {
        actions.setMemoryMenuBarPresentation(
            allMenuBarPresentations<MemoryMenuBarPresentation>()[static_cast<std::size_t>(index)]);
    };
    // The new stored word is dropped because changed() takes no argument; a listener gets the
    // choice by calling readChoice again. The returned subscription belongs to the caller.
    page.observeChoice = [](AppPreferences& preferences, std::function<void()> changed) {
        return preferences.memoryMenuBarPresentation.subscribe([changed](const std::string&) { changed(); });
    };
    return page;
}

MonitorSettingsPage MonitorSettingsPage::disk() {
    MonitorSettingsPage page;
    page.module = ModuleIdentity::disk;
    page.showToggleLabel = "Show Disk Usage";
    // Position i here must name the same choice as position i in writeChoice below, so both go
    // through allDiskMenuBarPresentations.
    for (auto choice : allDiskMenuBarPresentations) page.presentationOptions.emplace_back(optionLabel(choice));
    page.footer =
        "Space fills a DISK-labelled bar with the Startup Volume's used share. Activity shows current "
        "physical-disk read and write rates. Exact capacity, the 60-second activity history, Disk Top Processes, "
        "and every mounted Volume are in the Disk Popover.";
    page.readChoice = [](const AppPreferences& preferences) {
        return static_cast<int>(diskMenuBarPresentationFromStoredValue(preferences.diskMenuBarPresentation.value()));
    };
    page.writeChoice = [](ModuleLayoutActions& actions, int index) {
        actions.setDiskMenuBarPresentation(allDiskMenuBarPresentations[static_cast<std::size_t>(index)]);
    };
    page.observeChoice = [](AppPreferences& preferences, std::function<void()> changed) {
        return preferences.diskMenuBarPresentation.subscribe([changed](const std::string&) { changed(); });
    };
    return page;
}

// No options and no choice functions are set, so they keep the defaults of a new page.
MonitorSettingsPage MonitorSettingsPage::battery() {
    MonitorSettingsPage page;
    page.module = ModuleIdentity::battery;
    page.showToggleLabel = "Show Battery";
    page.footer =
        "The menu bar symbol follows Charge Level and adds a bolt while charging. Exact Charge Level, Charging "
        "State, Cycle Count, Condition, and Estimated Time Remaining remain available from the tooltip, "
        "VoiceOver, and Battery Popover.";
    return page;
}

}  // namespace pelorix
