/*
 * Builds the CPU and GPU settings pages from one template, given a stored preference and the
 * action that changes it. The page knows its choices only by index: reading turns the stored value
 * into one, and writing turns it back through allMenuBarPresentations(). Reads and change notices
 * come from AppPreferences, while writes go through ModuleLayoutActions.
 */
#include "Pelorix/cpu-gpu/BarGraphSettingsPage.h"

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/BarGraphMenuBarPresentation.h"

namespace pelorix {

namespace {

// The module's "Bar", "Graph" and "Bar and Graph" options over its stored choice.
template <BarGraphMenuBarPresentation P>
BarGraphSettingsPage barGraphPage(ModuleIdentity module, std::string showToggleLabel, std::string footer,
                                  platform::Published<P> AppPreferences::*stored, void (ModuleLayoutActions::*set)(P)) {
    BarGraphSettingsPage page;
    page.module = module;
    page.showToggleLabel = std::move(showToggleLabel);
    page.footer = std::move(footer);
    // The labels follow the order of allMenuBarPresentations(), the same list that writeChoice
    // indexes, so a label's position is its choice's index.
    for (P choice : allMenuBarPresentations<P>()) page.presentationOptions.emplace_back(optionLabel(choice));
    // The enumerator's number serves as the index, so the enumerators must count from zero in the
    // order of that list. The member pointer is captured, not a preferences object, so the page is
    // tied to no instance.
    page.readChoice = [stored](const AppPreferences& preferences) {
        return static_cast<int>((preferences.*stored).value());
    };
    // The index isn't checked here; it must be a position in presentationOptions.
    page.writeChoice = [set](ModuleLayoutActions& actions, int index) {
        (actions.*set)(allMenuBarPresentations<P>()[static_cast<std::size_t>(index)]);
    };
    // The new value is dropped, so a listener calls readChoice to get it. The subscription is
    // handed to the caller to hold.
    page.observeChoice = [stored](AppPreferences& preferences, std::function<void()> changed) {
        return (preferences.*stored).subscribe([changed](const P&) { changed(); });
    };
    return page;
}

}  // namespace

BarGraphSettingsPage BarGraphSettingsPage::cpu() {
    return barGraphPage<CPUMenuBarPresentation>(
        ModuleIdentity::cpu, "Show CPU Usage",
        "The bar fills with current CPU usage and the graph shows the last 30 seconds. Every choice reads the same "
        "measurement; exact usage, CPU Frequency grouped by Core Cluster, and CPU Top Processes are in the CPU "
        "Popover.",
        &AppPreferences::cpuMenuBarPresentation, &ModuleLayoutActions::setCPUMenuBarPresentation);
}

BarGraphSettingsPage BarGraphSettingsPage::gpu() {
    return barGraphPage<GPUMenuBarPresentation>(
        ModuleIdentity::gpu, "Show GPU Utilization",
        "The bar fills with current GPU utilization and the graph shows the last 30 seconds. Every choice reads the "
        "same measurement, and the exact percentage is in the popover.",
        &AppPreferences::gpuMenuBarPresentation, &ModuleLayoutActions::setGPUMenuBarPresentation);
}

}  // namespace pelorix
