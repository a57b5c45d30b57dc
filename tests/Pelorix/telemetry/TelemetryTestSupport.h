#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pelorix/telemetry/CrashReportingController.h"
#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"
#include "Pelorix/telemetry/UsageAnalyticsLifecycleScheduler.h"
#include "Pelorix/telemetry/UsageSignalTransport.h"
#include "platform/Sleep.h"

namespace pelorix::testing {

// Service endpoints of the tests' own: nothing here is a real service.
inline TelemetryServiceEndpoints testEndpoints() {
    return {"https://analytics-eu.example", "https://analytics-us.example", ".ingest.eu.example", ".ingest.example",
            ".ingest.us.example"};
}

// Every key valid, region "us".
inline TelemetryBundleTexts validTelemetryTexts() {
    // The values agree with one another: the analytics origin equals the "us" origin in
    // testEndpoints, and the host in the DSN ends with that region's ".ingest.us.example".
    // Changing the region alone would break this match.
    return {
        {"PelorixProductTelemetryAvailability", "available"},
        {"PelorixTelemetryRegion", "us"},
        {"PelorixUsageAnalyticsAvailability", "available"},
        {"PelorixCrashReportingAvailability", "available"},
        {"PelorixMixpanelAPIOrigin", "https://analytics-us.example"},
        {"PelorixMixpanelProjectToken", "token123"},
        {"PelorixMixpanelProjectEnvironment", "release"},
        {"PelorixDistributionChannel", "release"},
        {"PelorixCrashReportingDSN", "https://publickey@o1.ingest.us.example/42"},
        {"PelorixCrashReportingEnvironment", "release"},
        {"CFBundleShortVersionString", "1.2.3"},
        {"CFBundleVersion", "202612160001"},
    };
}

// The origin can be replaced so that a test can aim requests at a local server; the other values
// repeat those in validTelemetryTexts.
inline UsageAnalyticsBuildMetadata testAnalyticsMetadata(std::string origin = "https://analytics-us.example") {
    return {std::move(origin), "token123", DistributionChannel::release, "1.2.3", "202612160001"};
}

inline CrashReportingBuildMetadata testCrashMetadata() {
    return {"https://publickey@o1.ingest.us.example/42", DistributionChannel::release, "1.2.3", "202612160001"};
}

// Answers each send from a script (a status and body, or a thrown failure), at once or after
// `answerAfter` on the queue's clock, keeping the requests.
class ScriptedTransport final : public UsageSignalTransporting {
public:
    // The defaults describe an accepted delivery. An empty status stands for an answer without
    // one, and `fails` wins over both status and body.
    struct Reply {
        std::optional<long> status = 200;
        std::string body = "1";
        bool fails = false;
    };
    std::vector<UsageSignalHttpRequest> requests;
    // Gets the zero-based number of the request, so a script can answer a first attempt and its
    // retry differently.
    std::function<Reply(std::size_t index)> script = [](std::size_t) { return Reply{}; };
    platform::ContinuousDuration answerAfter{};

    platform::Task<UsageSignalHttpResponse> send(UsageSignalHttpRequest request) override {
        // Kept before the wait and before a scripted failure, so the number of requests counts
        // failed attempts too.
        requests.push_back(request);
        if (answerAfter > platform::ContinuousDuration::zero()) co_await platform::sleepFor(answerAfter);
        // The index is worked out after the wait, so it belongs to this request as long as sends
        // do not overlap.
        const Reply reply = script(requests.size() - 1);
        if (reply.fails) throw std::runtime_error("no connection");
        co_return UsageSignalHttpResponse{reply.status, reply.body};
    }
};

// Sleeps on the queue's (virtual) clock and keeps each duration asked for.
class RecordingRetryClock final : public UsageSignalRetryClock {
public:
    std::vector<platform::ContinuousDuration> sleeps;
    platform::Task<void> sleep(platform::ContinuousDuration duration) override {
        // Noted before sleeping, so a wait that is cut short is still listed with its full length.
        sleeps.push_back(duration);
        co_await platform::sleepFor(duration);
    }
};

class RecordingScheduler final : public UsageAnalyticsLifecycleScheduling {
public:
    std::function<void()> action;
    int starts = 0;
    int stops = 0;
    void start(std::function<void()> reconcile) override {
        // A second start keeps the first action and is not counted, whereas `stops` below counts
        // calls even when nothing was started.
        if (action) return;
        ++starts;
        action = std::move(reconcile);
    }
    void stop() override {
        ++stops;
        action = nullptr;
    }
};

class RecordingCrashClient final : public CrashReportingClient {
public:
    // One list for the three calls, so a test can check their order as well as their number.
    std::vector<std::string> calls;
    void start(const CrashReportingBuildMetadata&) override { calls.push_back("start"); }
    void close() override { calls.push_back("close"); }
    void discardReports() override { calls.push_back("discard"); }
};

}  // namespace pelorix::testing
