#pragma once

#include <string_view>

#include "Pelorix/vocabulary/EngagementEntryPoint.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"
#include "platform/Task.h"

namespace pelorix::platform {
class NotificationCenter;
}

namespace pelorix {

// Posted on the application's notification center, with the telemetry as its object, after a
// consent choice changed, so that the privacy toggles refresh.
inline constexpr std::string_view productTelemetryPreferenceDidChangeNotification =
    "Pelorix.productTelemetryPreferenceDidChange";

// The one telemetry object of a run, held by every feature that reports usage or shows privacy
// choices. Main thread only; no operation reports an error or blocks, so callers never wait on
// it (but for the quit path, see finishStopping) and never branch on its outcome.
class ProductTelemetry {
public:
    virtual ~ProductTelemetry() = default;

    // Configured in this build.
    virtual bool isUsageAnalyticsAvailable() const = 0;
    // Configured and consented.
    virtual bool isUsageAnalyticsEnabled() const = 0;
    virtual bool isCrashReportingAvailable() const = 0;
    virtual bool isCrashReportingEnabled() const = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    // Awaited by the quit path after stop(), before the process ends: returns once the one last
    // delivery attempt that stop() started has ended, or, at the latest, once the telemetry's
    // allowance for it has passed, when that attempt is given up.
    virtual platform::Task<void> finishStopping() { co_return; }
    virtual void setUsageAnalyticsEnabled(bool enabled) = 0;
    virtual void setCrashReportingEnabled(bool enabled) = 0;
    virtual void recordEngagement(EngagementEntryPoint entryPoint) = 0;
    // Called after the interaction the signal describes has taken effect.
    virtual void record(const ProductUsageSignal& signal) = 0;

    // The application's notification center, on which this telemetry posts
    // productTelemetryPreferenceDidChangeNotification; none for a telemetry that never posts.
    virtual platform::NotificationCenter* preferenceNotificationCenter() const { return nullptr; }
};

// The telemetry of a build without telemetry configuration: every flag false, every call ignored.
class UnavailableProductTelemetry final : public ProductTelemetry {
public:
    bool isUsageAnalyticsAvailable() const override { return false; }
    bool isUsageAnalyticsEnabled() const override { return false; }
    bool isCrashReportingAvailable() const override { return false; }
    bool isCrashReportingEnabled() const override { return false; }

    void start() override {}
    void stop() override {}
    void setUsageAnalyticsEnabled(bool) override {}
    void setCrashReportingEnabled(bool) override {}
    void recordEngagement(EngagementEntryPoint) override {}
    void record(const ProductUsageSignal&) override {}
};

}  // namespace pelorix
