#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix::testing {

// Telemetry that keeps every engagement and usage signal it is handed; a test that checks the
// order of starts and stops passes a lifecycle log.
class RecordingProductTelemetry : public ProductTelemetry {
public:
    RecordingProductTelemetry() = default;
    explicit RecordingProductTelemetry(std::function<void(std::string)> lifecycleLog)
        : lifecycleLog_(std::move(lifecycleLog)) {}

    bool usageAnalyticsAvailable = true;
    std::vector<EngagementEntryPoint> engagements;
    std::vector<ProductUsageSignal> signals;

    bool isUsageAnalyticsAvailable() const override { return usageAnalyticsAvailable; }
    bool isUsageAnalyticsEnabled() const override { return usageAnalyticsAvailable; }
    bool isCrashReportingAvailable() const override { return false; }
    bool isCrashReportingEnabled() const override { return false; }
    void start() override { logLifecycle("telemetry.start"); }
    void stop() override { logLifecycle("telemetry.stop"); }
    void setUsageAnalyticsEnabled(bool) override {}
    void setCrashReportingEnabled(bool) override {}
    void recordEngagement(EngagementEntryPoint entryPoint) override { engagements.push_back(entryPoint); }
    void record(const ProductUsageSignal& signal) override { signals.push_back(signal); }

private:
    void logLifecycle(std::string event) {
        if (lifecycleLog_) lifecycleLog_(std::move(event));
    }

    std::function<void(std::string)> lifecycleLog_;
};

}  // namespace pelorix::testing
