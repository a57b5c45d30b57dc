// The popover and settings builders the sensors indicator declares; they live here because they
// build widgets.

#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "Pelorix/sensors/SensorsIndicator.h"
#include "Pelorix/sensors/views/SensorsPopoverView.h"
#include "Pelorix/sensors/views/SensorsSettingsPageView.h"

namespace pelorix {

// The view keeps a reference to the coordinator, which must outlive it. The dismiss callback is
// moved into the view and runs when Escape is pressed on the overview; deeper pages go back
// instead.
std::unique_ptr<ModuleViewContent> SensorsIndicator::makePopoverContent(Coordinator& coordinator,
                                                                       std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(new views::SensorsPopoverView(coordinator, std::move(dismiss)));
}

std::unique_ptr<ModuleViewContent> SensorsIndicator::makeSettingsContent(AppPreferences& preferences,
                                                                        Coordinator& coordinator,
                                                                        ProductTelemetry& telemetry) {
    // Both action objects are built for this page over the same preferences and telemetry that the
    // settings window passes in. The feature actions are handed over as a shared pointer, the
    // layout actions by value.
    return views::ModuleWidgetContent::wrap(new views::SensorsSettingsPageView(
        preferences, coordinator, ModuleLayoutActions(preferences, telemetry),
        std::make_shared<FeatureSettingActions>(preferences, nullptr, telemetry)));
}

}  // namespace pelorix
