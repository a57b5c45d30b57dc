// The popover and settings builders the network indicator declares; they live here because they
// build widgets.

#include "Pelorix/network/NetworkBuildSettings.h"
#include "Pelorix/network/NetworkIndicator.h"
#include "Pelorix/network/NetworkIndicatorCoordinator.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/network/views/NetworkModuleSettingsPageView.h"
#include "Pelorix/network/views/NetworkPopoverView.h"
#include "platform/views/QtClipboard.h"

namespace pelorix {

// The popover's actions keep a reference to the coordinator, so the coordinator has to outlive the
// returned content.
std::unique_ptr<ModuleViewContent> NetworkIndicator::makePopoverContent(Coordinator& coordinator,
                                                                       std::function<void()> dismiss) {
    return views::ModuleWidgetContent::wrap(
        views::NetworkPopoverView::make(coordinator, std::move(dismiss), platform::views::QtClipboard::shared()));
}

// The coordinator goes unused, because the page reads and changes its settings through the
// preferences and the actions built on them.
std::unique_ptr<ModuleViewContent> NetworkIndicator::makeSettingsContent(AppPreferences& preferences, Coordinator&,
                                                                        ProductTelemetry& telemetry) {
    // The page names this address in its public status footer. makeNetworkModule gives the same
    // constant to the lookup, so the text and the request agree.
    return views::ModuleWidgetContent::wrap(
        new views::NetworkModuleSettingsPageView(preferences, telemetry, PELORIX_PUBLIC_IP_ECHO_URL));
}

}  // namespace pelorix
