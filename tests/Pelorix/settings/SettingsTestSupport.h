#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/settings/SettingsWindowController.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/NotificationCenter.h"
#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix::testing {

// Telemetry whose two services the test configures, which posts the consent notification as
// the real one does and can be told to refuse a consent change.
class ConsentTelemetry final : public RecordingProductTelemetry {
public:
    bool analyticsAvailable = true;
    bool analyticsEnabled = true;
    bool crashAvailable = true;
    bool crashEnabled = true;
    bool refusesChanges = false;
    platform::NotificationCenter center;

    bool isUsageAnalyticsAvailable() const override { return analyticsAvailable; }
    bool isUsageAnalyticsEnabled() const override { return analyticsAvailable && analyticsEnabled; }
    bool isCrashReportingAvailable() const override { return crashAvailable; }
    bool isCrashReportingEnabled() const override { return crashAvailable && crashEnabled; }
    void setUsageAnalyticsEnabled(bool enabled) override { change(analyticsEnabled, enabled); }
    void setCrashReportingEnabled(bool enabled) override { change(crashEnabled, enabled); }
    platform::NotificationCenter* preferenceNotificationCenter() const override {
        return const_cast<platform::NotificationCenter*>(&center);
    }

private:
    void change(bool& flag, bool enabled) {
        if (refusesChanges) return;
        flag = enabled;
        center.post(std::string(productTelemetryPreferenceDidChangeNotification), this);
    }
};

// The recorded signals, reachable from files that include Qt (whose `signals` macro hides the
// member); include this header before any Qt header.
inline std::vector<ProductUsageSignal>& recordedSignals(RecordingProductTelemetry& telemetry) {
    return telemetry.signals;
}

// A window that only remembers whether it is on screen and how often it was brought forward.
class FakeSettingsWindow final : public SettingsWindowPresenting {
public:
    bool isVisible() const override { return visible; }
    void bringToFront() override {
        visible = true;
        ++fronted;
    }
    bool visible = false;
    int fronted = 0;
};

}  // namespace pelorix::testing
