// The popover and settings builders the two indicators declare; they live here because they
// build widgets.

#include "Pelorix/cpu-gpu/BarGraphSettingsPage.h"
#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "Pelorix/cpu-gpu/views/CPUPopoverView.h"
#include "Pelorix/cpu-gpu/views/GPUPopoverView.h"
#include "Pelorix/cpu-gpu/views/MenuBarSettingsPageView.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"

namespace pelorix {

std::unique_ptr<ModuleViewContent> CPUUsageIndicator::makePopoverContent(Coordinator& coordinator,
                                                                        std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(new views::CPUPopoverView(coordinator, std::move(dismiss)));
}

std::unique_ptr<ModuleViewContent> CPUUsageIndicator::makeSettingsContent(AppPreferences& preferences, Coordinator&,
                                                                         ProductTelemetry& telemetry) {
    return views::ModuleWidgetContent::wrap(new views::MenuBarSettingsPageView(
        BarGraphSettingsPage::cpu(), preferences, ModuleLayoutActions(preferences, telemetry)));
}

std::unique_ptr<ModuleViewContent> GPUUtilizationIndicator::makePopoverContent(Coordinator& coordinator,
                                                                              std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(new views::GPUPopoverView(coordinator, std::move(dismiss)));
}

std::unique_ptr<ModuleViewContent> GPUUtilizationIndicator::makeSettingsContent(AppPreferences& preferences,
                                                                               Coordinator&,
                                                                               ProductTelemetry& telemetry) {
    return views::ModuleWidgetContent::wrap(new views::MenuBarSettingsPageView(
        BarGraphSettingsPage::gpu(), preferences, ModuleLayoutActions(preferences, telemetry)));
}

}  // namespace pelorix
