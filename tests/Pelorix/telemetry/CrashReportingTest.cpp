/*
 * Tests crash reporting from the user's consent down to the HTTP request. The controller tests use
 * a recording client and compare the order of its start, close and discard calls. The others use
 * the real client with a temporary spool directory: a record is written there, by hand or by a
 * child process that really crashes, the client's start posts it to a loopback server, and the
 * test then looks at the requests received and the files left. The client's work needs the manual
 * main queue to be pumped, so a test starts the client, runs the queue until sending is done, and
 * only then checks.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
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
    // The refusal is stored before the controller exists, as if left by an earlier run.
    storeCrashReportingConsent(*defaults, false);
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, client);
    EXPECT_TRUE(controller.isAvailable());
    EXPECT_FALSE(controller.isEnabled());
    controller.start();
    // Off at the start: what an earlier run captured goes, nothing runs.
    EXPECT_EQ(client->calls, std::vector<std::string>{"discard"});
    // The repeated call adds nothing to the list below: the client is told only when the choice
    // changes. Switching off closes before it discards, so the client has stopped before its
    // records are removed.
    controller.setEnabled(true);
    controller.setEnabled(true);
    controller.setEnabled(false);
    controller.setEnabled(true);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"discard", "start", "close", "discard", "start"}));
    EXPECT_TRUE(crashReportingConsent(*defaults));
    // The five calls so far plus one close make six, so the second stop does nothing.
    controller.stop();
    controller.stop();
    // Quitting keeps what waits: only the user's refusal removes it.
    EXPECT_EQ(client->calls.back(), "close");
    EXPECT_EQ(client->calls.size(), 6u);
}

TEST(CrashReportingControllerTest, ChoiceBeforeStartIsOnlyStored) {
    auto defaults = std::make_shared<platform::InMemoryUserDefaults>();
    (void)defaults->setData(telemetryKeys::crashReportingConsent, R"({"version":2,"isEnabled":true})");
    auto client = std::make_shared<RecordingCrashClient>();
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, client);
    EXPECT_FALSE(controller.isEnabled());  // an unknown record version reads as off
    // Before start the choice goes to the defaults and the client hears nothing. The later start
    // then reads it as on, which gives a single start call and no discard.
    controller.setEnabled(true);
    EXPECT_TRUE(client->calls.empty());
    controller.start();
    EXPECT_EQ(client->calls, std::vector<std::string>{"start"});

    // Without build metadata the controller is inert: setEnabled(false) must not overwrite the
    // consent stored as true above, and the client's call count stays at one.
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
        // Only the origin is exchanged and the rest of the URL is kept, so the server sees the
        // same path the service would, and tests can compare it. A URL for another host goes
        // through unchanged.
        const std::string host = "https://o1.ingest.us.example";
        if (request.url.starts_with(host)) request.url = origin_ + request.url.substr(host.size());
        // The request is a by-value parameter, so it lives in the coroutine while the transfer
        // runs. The transport object itself must outlive the task, which uses its members.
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
    // A failed ASSERT leaves only this helper, not the calling test, which would go on and fail at
    // its own count of records.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 3 means that the capture could not be installed, and 0 that the raise
        // returned. The child leaves with _exit so that it does not run the parent's exit handlers
        // or flush its copied output buffers a second time.
        if (!platform::CrashCapture::install(spool)) ::_exit(3);
        ::raise(SIGSEGV);
        ::_exit(0);
    }
    // Waiting for the child ensures that it has finished with the spool before the parent reads
    // it.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // It must not have ended normally (the sanitizers end it with an exit code of their own).
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3));
}

// Runs the queued work on the calling thread, looking again every millisecond. An empty handle
// returns at once. After two minutes it gives up without an error, so a stuck transfer shows up as
// a failed check in the test and not as a hang.
void runUntilDone(platform::ManualMainQueue& queue, const platform::TaskHandle& task) {
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (task && !task.isDone() && std::chrono::steady_clock::now() < giveUpAt) {
        queue.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A record as the capture writes it, dated `age` back.
std::filesystem::path writeRecord(const std::filesystem::path& spool, int number, std::chrono::minutes age) {
    const auto record = spool / ("crash-" + std::to_string(number) + "-0.crash");
    // The stream is a temporary, so the file is written and closed at the end of this statement.
    // Were it still open, a later flush would overwrite the date set next.
    std::ofstream(record) << "pelorix-crash 1\nsignal 11 SIGSEGV\nos Linux 6.1.0\narch x86_64\nframe 0x1234\nend\n";
    // Setting the date by hand gives records written within the same moment a definite order of
    // age.
    std::filesystem::last_write_time(record, std::filesystem::file_time_type::clock::now() - age);
    return record;
}

// The request line, headers and body lines of a request as the crash service's protocol
// documentation shows it, with <placeholders> where each request differs.
struct DocumentedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::vector<std::string> bodyLines;
};

// Reads a fixture made of a first line "METHOD target", header lines up to an empty line, and the
// body lines after it.
DocumentedRequest documentedRequest(const std::string& name) {
    std::ifstream file(std::string(PELORIX_FIXTURES) + "/telemetry/" + name);
    DocumentedRequest request;
    std::string line;
    std::getline(file, line);
    request.method = line.substr(0, line.find(' '));
    request.target = line.substr(line.find(' ') + 1);
    while (std::getline(file, line) && !line.empty()) {
        std::string header = line.substr(0, line.find(':'));
        // Header names do not depend on case in HTTP, so they are stored in one form. The unsigned
        // char parameter matters because tolower must not be given a negative value.
        std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return std::tolower(c); });
        // Skips the colon and the one space after it, so a fixture header must be written as
        // "name: value".
        request.headers[header] = line.substr(line.find(':') + 2);
    }
    while (std::getline(file, line)) request.bodyLines.push_back(line);
    return request;
}

// "Scheme k=v, k=v": the scheme word and the fields.
std::pair<std::string, std::map<std::string, std::string>> authenticationFields(const std::string& value) {
    std::map<std::string, std::string> fields;
    const auto space = value.find(' ');
    // For "Scheme a=1, b=2" the rest is "a=1, b=2". It is split at the commas, the blank before b
    // is removed, and the map becomes a to 1 and b to 2.
    std::istringstream rest(value.substr(space + 1));
    std::string field;
    while (std::getline(rest, field, ',')) {
        field.erase(0, field.find_first_not_of(' '));
        // Splits at the first equals sign, so a value may itself contain more of them.
        fields[field.substr(0, field.find('='))] = field.substr(field.find('=') + 1);
    }
    return {value.substr(0, space), fields};
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    // Replaces the first occurrence only. The placeholder must be present: otherwise find gives
    // npos and replace throws out_of_range, which fails the test.
    return text.replace(text.find(placeholder), placeholder.size(), value);
}

// The order of the members matters. The server comes first because its origin is needed to build
// the client, and the client comes last so that the harness lets go of it before the queue and
// workers it was given.
struct CrashClientHarness {
    testing::LoopbackHttpServer server;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::shared_ptr<LocalCrashReportingClient> client;

    CrashClientHarness(const std::filesystem::path& spool, testing::LoopbackHttpServer::Script script)
        : server(std::move(script)),
          client(std::make_shared<LocalCrashReportingClient>(LocalCrashReportingClient::Dependencies{
              .spoolDirectory = spool,
              .mainQueue = queue,
              .transport = std::make_shared<LoopbackRedirect>(workers, server.origin()),
              .makeEventID = [] { return std::string("0123456789abcdef0123456789abcdef"); },
          })) {}

    // One start as at launch: sends what waits, then closes.
    void runOnce(const CrashReportingBuildMetadata& metadata = testing::testCrashMetadata()) {
        // The sending task is asked for after start, and close waits until it is done, so that the
        // run is not cut short.
        client->start(metadata);
        runUntilDone(queue, client->sending());
        client->close();
    }
};

TEST(CrashReportingTest, ChildCrashIsSpooledFilteredAndPostedWithConsent) {
    const testing::TemporaryDirectory spool;
    // The fork comes before the harness with its server and workers is built, since a forked child
    // has only the thread that called fork.
    crashAChild(spool.path());
    const auto records = platform::CrashCapture::spooledRecords(spool.path());
    ASSERT_EQ(records.size(), 1u);
    std::ifstream file(records[0]);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto crash = platform::parseCapturedCrash(text);
    // The record's text is printed on failure, as the optional is dereferenced from here on.
    ASSERT_TRUE(crash) << text;
    EXPECT_EQ(crash->signalNumber, SIGSEGV);
    EXPECT_EQ(crash->signalName, "SIGSEGV");
    EXPECT_EQ(crash->operatingSystemName, "Linux");
    EXPECT_FALSE(crash->frameAddresses.empty());
    EXPECT_TRUE(
        std::any_of(crash->images.begin(), crash->images.end(), [](const auto& i) { return !i.buildID.empty(); }));

    CrashClientHarness h(spool.path(), [](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{200, "{}"};
    });
    // Nothing is stored in these defaults, and the request expected below shows that a choice
    // never made counts as on.
    auto defaults = std::make_shared<platform::InMemoryUserDefaults>();
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, h.client);
    controller.start();
    EXPECT_TRUE(platform::CrashCapture::isInstalled());
    runUntilDone(h.queue, h.client->sending());
    const auto requests = h.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto lines = requests[0].body;
    // The event is the third line of the body. The inner find gives the end of the first line, the
    // outer one the end of the second, and the text after that is parsed; the closing line feed is
    // mere white space to the parser.
    const auto event = nlohmann::json::parse(lines.substr(lines.find('\n', lines.find('\n') + 1) + 1));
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

    // Switching off also removes the capture from this process, which would otherwise stay
    // installed for tests that follow.
    controller.setEnabled(false);
    EXPECT_FALSE(platform::CrashCapture::isInstalled());
}

TEST(CrashReportingTest, ReportRequestIsTheDocumentedEnvelope) {
    const testing::TemporaryDirectory spool;
    writeRecord(spool.path(), 1, std::chrono::minutes(1));
    CrashClientHarness h(spool.path(), [](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{200, "{}"};
    });
    h.runOnce();
    const auto requests = h.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    const auto documented = documentedRequest("crash-envelope-request.txt");

    EXPECT_EQ(sent.method, documented.method);
    EXPECT_EQ(sent.target, documented.target);
    EXPECT_EQ(sent.headers.at("content-type"), documented.headers.at("content-type"));
    // The header is compared field by field, so the order of the fields does not matter.
    const auto [scheme, fields] = authenticationFields(sent.headers.at("x-sentry-auth"));
    const auto [documentedScheme, documentedFields] = authenticationFields(documented.headers.at("x-sentry-auth"));
    EXPECT_EQ(scheme, documentedScheme);
    // Equal counts together with each documented name being found below mean that the two sets of
    // names are the same; a field too many would fail here.
    ASSERT_EQ(fields.size(), documentedFields.size());
    for (const auto& [name, value] : documentedFields) {
        ASSERT_TRUE(fields.count(name)) << name;
        // A value in angle brackets differs between builds, so it is only required to contain a
        // slash. Other values must match exactly.
        if (value.starts_with("<")) {
            EXPECT_NE(fields.at(name).find('/'), std::string::npos) << name;
        } else {
            EXPECT_EQ(fields.at(name), value) << name;
        }
    }

    // Three lines, each ended by a line feed: envelope header, item header, the event.
    ASSERT_TRUE(sent.body.ends_with('\n'));
    std::vector<std::string> lines;
    std::istringstream body(sent.body);
    for (std::string line; std::getline(body, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), documented.bodyLines.size());
    const auto event = nlohmann::json::parse(lines[2]);
    ASSERT_TRUE(event["event_id"].is_string());
    // Both sides are parsed first, so key order and spacing play no part. The id put into the
    // documented header comes from the event itself, so the two lines must name the same event.
    EXPECT_EQ(nlohmann::json::parse(lines[0]),
              nlohmann::json::parse(replaced(documented.bodyLines[0], "<event id>", event["event_id"])));
    // The length counts the bytes of the event line without its closing line feed, because getline
    // has already removed it.
    EXPECT_EQ(nlohmann::json::parse(lines[1]),
              nlohmann::json::parse(
                  replaced(documented.bodyLines[1], "<bytes of the next line>", std::to_string(lines[2].size()))));
}

TEST(CrashReportingTest, ServiceAnswerDecidesWhetherARecordWaits) {
    const struct {
        int status;
        bool waits;
        bool sentAgainNextStart;
    } answers[] = {
        // Taken; refused for what it is (sending it again changes nothing).
        {200, false, false},
        {400, false, false},
        {413, false, false},
        // Our key refused: kept until the build's address changes.
        {401, true, false},
        {403, true, false},
        // Busy: tried again at the next start.
        {429, true, true},
        {503, true, true},
    };
    // Each status gets its own spool and server, and the client is started twice. The file after
    // the first run shows whether the record waits, and the request count after the second shows
    // whether it was sent again.
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.status);
        const testing::TemporaryDirectory spool;
        const auto record = writeRecord(spool.path(), 1, std::chrono::minutes(1));
        CrashClientHarness h(spool.path(), [status = answer.status](const auto&, std::size_t) {
            return testing::LoopbackHttpServer::Answer{status, ""};
        });
        h.runOnce();
        EXPECT_EQ(std::filesystem::exists(record), answer.waits);
        h.runOnce();
        // Status 429 gives two requests. Status 401 gives one although the file is still there, so
        // the client must remember the refusal. Status 200 gives one because the file is gone.
        EXPECT_EQ(h.server.requests().size(), answer.sentAgainNextStart ? 2u : 1u);
    }
}

TEST(CrashReportingTest, RecordsRefusedForTheKeyAreSentOnceTheAddressChanges) {
    const testing::TemporaryDirectory spool;
    const auto record = writeRecord(spool.path(), 1, std::chrono::minutes(1));
    // Shared with the server's script, so changing the number later changes the answer without a
    // new server.
    auto status = std::make_shared<int>(401);
    CrashClientHarness h(spool.path(), [status](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{*status, ""};
    });
    h.runOnce();
    h.runOnce();
    // The second start sent nothing, as the address was still the refused one.
    EXPECT_EQ(h.server.requests().size(), 1u);
    // What is kept names no key or address.
    for (const auto& entry : std::filesystem::directory_iterator(spool.path())) {
        // Looks into each file of the spool and not just the record, so anything stored about the
        // refusal is covered too.
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("publickey"), std::string::npos) << entry.path();
    }

    *status = 200;
    auto renewed = testing::testCrashMetadata();
    // Only the address changes; the record and the client stay the same, so the new request below
    // can be due to nothing else.
    renewed.dsn = "https://newkey@o1.ingest.us.example/42";
    h.runOnce(renewed);
    // One request was refused and one followed the change. The count is asserted first because the
    // next line reads the second entry.
    ASSERT_EQ(h.server.requests().size(), 2u);
    EXPECT_NE(h.server.requests()[1].headers.at("x-sentry-auth").find("sentry_key=newkey"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST(CrashReportingTest, UnreachableServiceKeepsOnlyTheNewestTenRecords) {
    const testing::TemporaryDirectory spool;
    // Record 0 is 20 minutes old and record 11 is 9 minutes old, so a higher number means a newer
    // record.
    for (int i = 0; i < 12; ++i) writeRecord(spool.path(), i, std::chrono::minutes(20 - i));
    CrashClientHarness h(spool.path(), [](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{503, ""};
    });
    h.runOnce();
    const auto left = platform::CrashCapture::spooledRecords(spool.path());
    ASSERT_EQ(left.size(), LocalCrashReportingClient::maximumWaitingReports);
    // Twelve less ten leaves records 2 to 11, and the oldest is listed first. Sorted by name,
    // crash-10 would come before crash-2, so this also shows that the order follows the file
    // dates.
    EXPECT_EQ(left.front().filename(), "crash-2-0.crash");
}

TEST(CrashReportingTest, SwitchingCrashReportsOffRemovesWhatWaits) {
    const testing::TemporaryDirectory spool;
    writeRecord(spool.path(), 1, std::chrono::minutes(2));
    CrashClientHarness h(spool.path(), [](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{503, ""};
    });
    auto defaults = std::make_shared<platform::InMemoryUserDefaults>();
    DefaultCrashReportingController controller(testing::testCrashMetadata(), defaults, h.client);
    controller.start();
    runUntilDone(h.queue, h.client->sending());
    ASSERT_EQ(platform::CrashCapture::spooledRecords(spool.path()).size(), 1u);  // busy: it waits

    controller.setEnabled(false);
    // The whole directory must be empty, not just free of records, so notes about earlier attempts
    // have to go as well.
    EXPECT_TRUE(std::filesystem::is_empty(spool.path()));
    controller.setEnabled(true);
    runUntilDone(h.queue, h.client->sending());
    EXPECT_EQ(h.server.requests().size(), 1u);  // nothing left to send after the refusal
    controller.stop();

    // A run that starts with crash reports off removes what an earlier run left.
    writeRecord(spool.path(), 2, std::chrono::minutes(1));
    // The refusal is written straight to the defaults, so the first controller does not act on it,
    // and the removal checked below must come from the start of the second one.
    storeCrashReportingConsent(*defaults, false);
    DefaultCrashReportingController refusing(testing::testCrashMetadata(), defaults, h.client);
    refusing.start();
    EXPECT_TRUE(std::filesystem::is_empty(spool.path()));
}

TEST(CrashReportingTest, DamagedAndBusyRecords) {
    const testing::TemporaryDirectory spool;
    const auto damaged = spool.path() / "crash-1-0.crash";
    const auto good = spool.path() / "crash-2-0.crash";
    const auto leftover = spool.path() / "crash-3-0.tmp";
    // Complete up to its end line, but the frame address is not a hexadecimal number, so it cannot
    // be parsed.
    std::ofstream(damaged) << "pelorix-crash 1\nsignal 11 SIGSEGV\nframe 0xZZ\nend\n";
    std::ofstream(good) << "pelorix-crash 1\nsignal 6 SIGABRT\nos Linux 6.1.0\narch x86_64\nframe 0x1234\nend\n";
    // Breaks off within the second line and has the .tmp ending, like a record whose writing was
    // interrupted.
    std::ofstream(leftover) << "pelorix-crash 1\nsig";
    // Makes the damaged record the older one, so it stands ahead of the good one by date and must
    // not keep it from being sent.
    std::filesystem::last_write_time(damaged, std::filesystem::last_write_time(good) - std::chrono::seconds(5));

    CrashClientHarness h(spool.path(), [](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{503, ""};
    });
    h.runOnce();
    EXPECT_FALSE(std::filesystem::exists(damaged));   // never sendable
    EXPECT_FALSE(std::filesystem::exists(leftover));  // half-written
    EXPECT_TRUE(std::filesystem::exists(good));       // the service was busy: next start
    // The single request is for the good record; the damaged one and the leftover are removed
    // without being posted.
    EXPECT_EQ(h.server.requests().size(), 1u);
}

}  // namespace
}  // namespace pelorix
