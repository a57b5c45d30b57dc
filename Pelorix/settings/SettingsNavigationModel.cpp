/*
 * Publishes a newly chosen sidebar page first, then records its view; the early return keeps
 * repeats out of both.
 */
#include "Pelorix/settings/SettingsNavigationModel.h"

#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix {

void SettingsNavigationModel::select(const SettingsPage& page) {
    if (page == selectedPage.value()) return;
    selectedPage.set(page);
    productTelemetry_.record(ProductUsageSignal::settingsPageViewed(page.usage(), SettingsPageEntryPoint::sidebar));
}

}  // namespace pelorix
