#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "LoopbackHttpServer.h"
#include "Pelorix/telemetry/CrashReportingController.h"
#include "Pelorix/telemetry/CurlUsageSignalTransport.h"
#include "Pelorix/telemetry/LocalCrashReportingClient.h"
#include "Pelorix/telemetry/TelemetryRecords.h"
#include "TelemetryTestSupport.h"
#include "platform/CrashCapture.h"
#include "platform/ManualMainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerThreads.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using testing::RecordingCrashClient;

TEST(CrashReportingControllerTest, ConsentDecidesWhenTheClientRuns) {
    auto defaults = std::make_shared<platform::InMemoryUserDefaults>();
    auto client = std::make_shared<RecordingCrashClient>();
    storeCrashReportingConsent(*defaults, false);
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, client);
    EXPECT_TRUE(controller.isAvailable());
    EXPECT_FALSE(controller.isEnabled());
    controller.start();
    EXPECT_TRUE(client->calls.empty());
    controller.setEnabled(true);
    controller.setEnabled(true);
    controller.setEnabled(false);
    controller.setEnabled(true);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"start", "close", "start"}));
    EXPECT_TRUE(crashReportingConsent(*defaults));
    controller.stop();
    controller.stop();
    EXPECT_EQ(client->calls.back(), "close");
    EXPECT_EQ(client->calls.size(), 4u);
}

TEST(CrashReportingControllerTest, ChoiceBeforeStartIsOnlyStored) {
    auto defaults = std::make_shared<platform::InMemoryUserDefaults>();
    (void)defaults->setData(telemetryKeys::crashReportingConsent, R"({"version":2,"isEnabled":true})");
    auto client = std::make_shared<RecordingCrashClient>();
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, client);
    EXPECT_FALSE(controller.isEnabled());  // an unknown record version reads as off
    controller.setEnabled(true);
    EXPECT_TRUE(client->calls.empty());
    controller.start();
    EXPECT_EQ(client->calls, std::vector<std::string>{"start"});

    DefaultCrashReportingController unconfigured(std::nullopt, defaults, client);
    unconfigured.setEnabled(false);
    unconfigured.start();
    EXPECT_FALSE(unconfigured.isEnabled());
    EXPECT_TRUE(crashReportingConsent(*defaults));
    EXPECT_EQ(client->calls.size(), 1u);
}

// Sends to the loopback server whatever was addressed to the crash service's test host.
class LoopbackRedirect final : public UsageSignalTransporting {
public:
    LoopbackRedirect(platform::WorkerThreads& workers, std::string origin)
        : curl_(workers), origin_(std::move(origin)) {}
    platform::Task<UsageSignalHttpResponse> send(UsageSignalHttpRequest request) override {
        const std::string host = "https://o1.ingest.us.example";
        if (request.url.starts_with(host)) request.url = origin_ + request.url.substr(host.size());
        co_return co_await curl_.send(std::move(request));
    }

private:
    CurlUsageSignalTransport curl_;
    std::string origin_;
};

// A child process that installs the capture and then takes a segmentation fault. The signal is
// raised rather than caused by a null store, which the undefined-behaviour checks would stop first.
void crashAChild(const std::filesystem::path& spool) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!platform::CrashCapture::install(spool)) ::_exit(3);
        ::raise(SIGSEGV);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // It must not have ended normally (the sanitizers end it with an exit code of their own).
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3));
}

void runUntilDone(platform::ManualMainQueue& queue, const platform::TaskHandle& task) {
    for (int i = 0; i < 10'000 && task && !task.isDone(); ++i) {
        queue.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(CrashReportingTest, ChildCrashIsSpooledFilteredAndPostedOnlyWithConsent) {
    const testing::TemporaryDirectory spool;
    crashAChild(spool.path());
    const auto records = platform::CrashCapture::spooledRecords(spool.path());
    ASSERT_EQ(records.size(), 1u);
    std::ifstream file(records[0]);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto crash = platform::parseCapturedCrash(text);
    ASSERT_TRUE(crash) << text;
    EXPECT_EQ(crash->signalNumber, SIGSEGV);
    EXPECT_EQ(crash->signalName, "SIGSEGV");
    EXPECT_EQ(crash->operatingSystemName, "Linux");
    EXPECT_FALSE(crash->frameAddresses.empty());
    EXPECT_TRUE(
        std::any_of(crash->images.begin(), crash->images.end(), [](const auto& i) { return !i.buildID.empty(); }));

    testing::LoopbackHttpServer server([](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{200, "{}"};
    });
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    auto defaults = std::make_shared<platform::InMemoryUserDefaults>();
    storeCrashReportingConsent(*defaults, false);
    auto client = std::make_shared<LocalCrashReportingClient>(LocalCrashReportingClient::Dependencies{
        .spoolDirectory = spool.path(),
        .mainQueue = queue,
        .transport = std::make_shared<LoopbackRedirect>(workers, server.origin()),
        .authenticationHeader = "X-Crash-Auth",
        .makeEventID = [] { return std::string("0123456789abcdef0123456789abcdef"); },
    });
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, client);

    // Without consent nothing is captured or sent, and the record waits.
    controller.start();
    queue.runUntilIdle();
    EXPECT_FALSE(platform::CrashCapture::isInstalled());
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(records[0]));

    controller.setEnabled(true);
    EXPECT_TRUE(platform::CrashCapture::isInstalled());
    runUntilDone(queue, client->sending());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/42/store/");
    EXPECT_EQ(requests[0].headers.at("x-crash-auth"), "key=publickey, client=pelorix.crash-capture/1.0.0");
    const auto event = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(event["event_id"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(event["exception"]["values"].size(), 1u);
    EXPECT_EQ(event["exception"]["values"][0]["type"], "SIGSEGV");
    EXPECT_EQ(event["exception"]["values"][0]["mechanism"]["meta"]["signal"]["number"], SIGSEGV);
    EXPECT_FALSE(event["exception"]["values"][0]["stacktrace"]["frames"].empty());
    EXPECT_EQ(event["contexts"]["os"]["name"], "Linux");
    EXPECT_FALSE(event["debug_meta"]["images"].empty());
    for (const char* absent : {"threads", "breadcrumbs", "user", "message", "level"}) {
        EXPECT_FALSE(event.contains(absent)) << absent;
    }
    // Sent, so gone.
    EXPECT_FALSE(std::filesystem::exists(records[0]));

    controller.setEnabled(false);
    EXPECT_FALSE(platform::CrashCapture::isInstalled());
}

TEST(CrashReportingTest, DamagedAndBusyRecords) {
    const testing::TemporaryDirectory spool;
    const auto damaged = spool.path() / "crash-1-0.crash";
    const auto good = spool.path() / "crash-2-0.crash";
    const auto leftover = spool.path() / "crash-3-0.tmp";
    std::ofstream(damaged) << "pelorix-crash 1\nsignal 11 SIGSEGV\nframe 0xZZ\nend\n";
    std::ofstream(good) << "pelorix-crash 1\nsignal 6 SIGABRT\nos Linux 6.1.0\narch x86_64\nframe 0x1234\nend\n";
    std::ofstream(leftover) << "pelorix-crash 1\nsig";
    std::filesystem::last_write_time(damaged, std::filesystem::last_write_time(good) - std::chrono::seconds(5));

    testing::LoopbackHttpServer server([](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{503, ""};
    });
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    LocalCrashReportingClient client({
        .spoolDirectory = spool.path(),
        .mainQueue = queue,
        .transport = std::make_shared<LoopbackRedirect>(workers, server.origin()),
        .authenticationHeader = "X-Crash-Auth",
        .makeEventID = {},
    });
    client.start(testing::testCrashMetadata());
    runUntilDone(queue, client.sending());
    client.close();
    EXPECT_FALSE(std::filesystem::exists(damaged));   // never sendable
    EXPECT_FALSE(std::filesystem::exists(leftover));  // half-written
    EXPECT_TRUE(std::filesystem::exists(good));       // the service was busy: next start
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace pelorix
