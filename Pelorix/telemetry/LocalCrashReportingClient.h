#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Pelorix/telemetry/CrashReportingController.h"
#include "Pelorix/telemetry/UsageSignalTransport.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {
class MainQueue;
}

namespace pelorix {

// The program's crash reporting: while started, fatal signals and uncaught exceptions are
// captured into a spool folder; at start it sends what earlier runs captured, each event through
// the filter first, in the crash service's envelope format. Only the controller starts it, so
// nothing is captured or sent without consent. At most the newest `maximumWaitingReports` records
// wait. A record is deleted once it was sent, refused by the filter or refused by the service for
// what it is (400, 413...). One the service could not take now (no connection, 429, 5xx) stays
// for the next start; so does one the service refused to take from us at all (401, 403: a key
// it does not know), and nothing more is sent to that address until the build's address changes.
// Main thread only.
class LocalCrashReportingClient final : public CrashReportingClient {
public:
    static constexpr std::size_t maximumWaitingReports = 10;

    struct Dependencies {
        std::filesystem::path spoolDirectory;
        platform::MainQueue& mainQueue;
        std::shared_ptr<UsageSignalTransporting> transport;
        std::function<std::string()> makeEventID;  // 32 lower-case hexadecimal digits
    };

    explicit LocalCrashReportingClient(Dependencies dependencies);
    ~LocalCrashReportingClient() override;

    void start(const CrashReportingBuildMetadata& metadata) override;
    void close() override;
    void discardReports() override;

    // The request that carries one filtered event; none for an address that is not valid.
    static std::optional<UsageSignalHttpRequest> makeReportRequest(const CrashReportingBuildMetadata& metadata,
                                                                   const nlohmann::json& event);
    // A fresh random event identifier.
    static std::string randomEventID();

    // The task sending the spooled records of this start; for tests.
    const platform::TaskHandle& sending() const { return sending_; }

private:
    static platform::Task<void> sendSpooled(std::filesystem::path spoolDirectory, CrashReportingBuildMetadata metadata,
                                            std::shared_ptr<UsageSignalTransporting> transport,
                                            std::function<std::string()> makeEventID);

    Dependencies dependencies_;
    platform::TaskHandle sending_;
};

}  // namespace pelorix
