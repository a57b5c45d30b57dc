#pragma once

#include <memory>
#include <optional>

#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"

namespace pelorix::platform {
class UserDefaults;
}

namespace pelorix {

// Captures crashes and sends what earlier runs captured; started and closed by the controller.
class CrashReportingClient {
public:
    virtual ~CrashReportingClient() = default;
    virtual void start(const CrashReportingBuildMetadata& metadata) = 0;
    virtual void close() = 0;
    // Removes every captured report still waiting to be sent.
    virtual void discardReports() = 0;
};

class CrashReportingControlling {
public:
    virtual ~CrashReportingControlling() = default;
    virtual bool isAvailable() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Runs the client only while the build carries crash-reporting metadata, the user has not
// switched it off and the telemetry has started; consent changes take effect at once. Without
// consent no report waits: switching crash reporting off, or starting with it off, removes what
// earlier runs captured, so a refusal is never undone by switching it back on. Main thread only.
class DefaultCrashReportingController final : public CrashReportingControlling {
public:
    DefaultCrashReportingController(std::optional<CrashReportingBuildMetadata> metadata,
                                    std::shared_ptr<platform::UserDefaults> userDefaults,
                                    std::shared_ptr<CrashReportingClient> client);

    bool isAvailable() const override { return metadata_.has_value(); }
    bool isEnabled() const override { return isEnabled_; }
    void start() override;
    void stop() override;
    void setEnabled(bool enabled) override;

    bool isClientStarted() const { return isClientStarted_; }

private:
    void startClient();
    void closeClient();

    std::optional<CrashReportingBuildMetadata> metadata_;
    std::shared_ptr<platform::UserDefaults> userDefaults_;
    std::shared_ptr<CrashReportingClient> client_;
    bool isEnabled_ = false;
    bool hasStarted_ = false;
    bool isClientStarted_ = false;
};

}  // namespace pelorix
