#pragma once

#include "platform/Published.h"
#include "platform/Subscription.h"

namespace pelorix {

class ProductTelemetry;

// One privacy switch of the General page, kept in step with the consent the telemetry holds.
// Whether the switch is offered is read once, when the model is made; whether it is on follows
// every consent change the telemetry announces, of this choice or the other. Main thread only.
class ConsentSettingsModel {
public:
    ConsentSettingsModel(const ConsentSettingsModel&) = delete;
    ConsentSettingsModel& operator=(const ConsentSettingsModel&) = delete;
    virtual ~ConsentSettingsModel() = default;

    bool isAvailable() const { return isAvailable_; }
    platform::Published<bool> isEnabled;

    // The user turned the switch: the telemetry takes the choice and the switch then shows what
    // the telemetry holds, also when it did not take it.
    void setEnabled(bool enabled);

protected:
    struct Consent {
        bool (ProductTelemetry::*isAvailable)() const;
        bool (ProductTelemetry::*isEnabled)() const;
        void (ProductTelemetry::*setEnabled)(bool);
    };
    ConsentSettingsModel(ProductTelemetry& productTelemetry, Consent consent);

private:
    void refresh();

    ProductTelemetry& productTelemetry_;
    Consent consent_;
    bool isAvailable_;
    platform::Subscription preferenceObservation_;
};

class UsageAnalyticsSettingsModel final : public ConsentSettingsModel {
public:
    explicit UsageAnalyticsSettingsModel(ProductTelemetry& productTelemetry);
};

class CrashReportingSettingsModel final : public ConsentSettingsModel {
public:
    explicit CrashReportingSettingsModel(ProductTelemetry& productTelemetry);
};

}  // namespace pelorix
