#include "Pelorix/cpu-gpu/BarGraphSettingsPage.h"

#include "Pelorix/app/AppPreferences.h"

namespace pelorix {

BarGraphSettingsPage BarGraphSettingsPage::cpu() {
    return {ModuleIdentity::cpu, "Show CPU Usage",
            "The bar fills with current CPU usage and the graph shows the last 30 seconds. Every choice reads the "
            "same measurement; exact usage, CPU Frequency grouped by Core Cluster, and CPU Top Processes are in the "
            "CPU Popover."};
}

BarGraphSettingsPage BarGraphSettingsPage::gpu() {
    return {ModuleIdentity::gpu, "Show GPU Utilization",
            "The bar fills with current GPU utilization and the graph shows the last 30 seconds. Every choice reads "
            "the same measurement, and the exact percentage is in the popover."};
}

bool BarGraphSettingsPage::isPresentationPickerEnabled(const AppPreferences& preferences, ModuleIdentity module) {
    return preferences.placement(module) == ModulePlacement::standalone;
}

CPUMenuBarPresentation BarGraphSettingsPage::selectedCPUPresentation(const AppPreferences& preferences) {
    return preferences.cpuMenuBarPresentation.value();
}

GPUMenuBarPresentation BarGraphSettingsPage::selectedGPUPresentation(const AppPreferences& preferences) {
    return preferences.gpuMenuBarPresentation.value();
}

}  // namespace pelorix
