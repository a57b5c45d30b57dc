// The popover and settings builders the indicators declare; they live here because they build
// widgets.

#include "Pelorix/memory-disk-battery/BatteryIndicator.h"
#include "Pelorix/memory-disk-battery/DiskUsageIndicator.h"
#include "Pelorix/memory-disk-battery/views/BatteryPopoverView.h"
#include "Pelorix/memory-disk-battery/MemoryUsageIndicator.h"
#include "Pelorix/memory-disk-battery/views/DiskPopoverView.h"
#include "Pelorix/memory-disk-battery/views/MemoryPopoverView.h"
#include "Pelorix/memory-disk-battery/MonitorSettingsPage.h"
#include "Pelorix/cpu-gpu/views/MenuBarSettingsPageView.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"

namespace pelorix {

// The coordinator is passed where the view expects its view model, and the view subscribes to it
// while being constructed. The dismiss callback is moved on into the view, which runs it on
// Escape.
std::unique_ptr<ModuleViewContent> MemoryUsageIndicator::makePopoverContent(Coordinator& coordinator,
                                                                            std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(new views::MemoryPopoverView(coordinator, std::move(dismiss)));
}

// The coordinator parameter is unnamed because the settings page does not use it: the page is
// built from its static description and the preferences. Telemetry reaches the page only through
// the layout actions.
std::unique_ptr<ModuleViewContent> MemoryUsageIndicator::makeSettingsContent(AppPreferences& preferences, Coordinator&,
                                                                             ProductTelemetry& telemetry) {
    return views::ModuleWidgetContent::wrap(new views::MenuBarSettingsPageView(
        MonitorSettingsPage::memory(), preferences, ModuleLayoutActions(preferences, telemetry)));
}

// Each call builds a new view without a parent and passes it straight to wrap(), so no popover
// widget is kept or reused here.
std::unique_ptr<ModuleViewContent> DiskUsageIndicator::makePopoverContent(Coordinator& coordinator,
                                                                          std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(new views::DiskPopoverView(coordinator, std::move(dismiss)));
}

// Differs from the memory settings only in the page description. The same preferences object goes
// to the page itself and to its layout actions.
std::unique_ptr<ModuleViewContent> DiskUsageIndicator::makeSettingsContent(AppPreferences& preferences, Coordinator&,
                                                                           ProductTelemetry& telemetry) {
    return views::ModuleWidgetContent::wrap(new views::MenuBarSettingsPageView(
        MonitorSettingsPage::disk(), preferences, ModuleLayoutActions(preferences, telemetry)));
}

// Follows the same pattern as memory and disk: the view gets the coordinator as its data source
// and takes over the callback.
std::unique_ptr<ModuleViewContent> BatteryIndicator::makePopoverContent(Coordinator& coordinator,
                                                                        std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(new views::BatteryPopoverView(coordinator, std::move(dismiss)));
}

// Needs no battery reading or coordinator, so the page can be built whatever the battery's state.
std::unique_ptr<ModuleViewContent> BatteryIndicator::makeSettingsContent(AppPreferences& preferences, Coordinator&,
                                                                         ProductTelemetry& telemetry) {
    return views::ModuleWidgetContent::wrap(new views::MenuBarSettingsPageView(
        MonitorSettingsPage::battery(), preferences, ModuleLayoutActions(preferences, telemetry)));
}

}  // namespace pelorix
