/*
 * Binds one telemetry consent to a published on/off value by way of three member function pointers
 * that each subclass supplies. Construction reads availability and the current choice, then
 * observes the preference notification; from there both a user change and an announced change end
 * in refresh(), which reads the telemetry again.
 */
#include "Pelorix/settings/ConsentSettingsModel.h"

#include <string>

#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/NotificationCenter.h"

namespace pelorix {

// isEnabled is declared before productTelemetry_ in the class, so it is initialized first and must
// read through the parameter, not the member.
ConsentSettingsModel::ConsentSettingsModel(ProductTelemetry& productTelemetry, Consent consent)
    : isEnabled((productTelemetry.*consent.isEnabled)()),
      productTelemetry_(productTelemetry),
      consent_(consent),
      isAvailable_((productTelemetry.*consent.isAvailable)()) {
    // Either choice announces itself the same way, so both switches refresh on either change.
    if (auto* center = productTelemetry_.preferenceNotificationCenter()) {
        // The callback holds this, so the model must stay at one address; its deleted copy
        // operations also rule out moves.
        preferenceObservation_ = center->observe(std::string(productTelemetryPreferenceDidChangeNotification),
                                                 [this](const platform::Notification&) { refresh(); });
    }
}

void ConsentSettingsModel::setEnabled(bool enabled) {
    (productTelemetry_.*consent_.setEnabled)(enabled);
    // Read back here as well, because without a notification center no announcement would trigger
    // the refresh.
    refresh();
}

void ConsentSettingsModel::refresh() { isEnabled.set((productTelemetry_.*consent_.isEnabled)()); }

// The order must follow Consent: the first two pointers have the same type, so swapping them would
// still compile.
UsageAnalyticsSettingsModel::UsageAnalyticsSettingsModel(ProductTelemetry& productTelemetry)
    : ConsentSettingsModel(productTelemetry, {&ProductTelemetry::isUsageAnalyticsAvailable,
                                              &ProductTelemetry::isUsageAnalyticsEnabled,
                                              &ProductTelemetry::setUsageAnalyticsEnabled}) {}

CrashReportingSettingsModel::CrashReportingSettingsModel(ProductTelemetry& productTelemetry)
    : ConsentSettingsModel(productTelemetry, {&ProductTelemetry::isCrashReportingAvailable,
                                              &ProductTelemetry::isCrashReportingEnabled,
                                              &ProductTelemetry::setCrashReportingEnabled}) {}

}  // namespace pelorix
