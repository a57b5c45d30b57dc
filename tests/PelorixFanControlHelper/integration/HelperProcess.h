#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "shared/FanControlProtocol.h"
#include "tests/PelorixFanControlHelper/integration/ClientProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::helper::testing {

// Polls predicate every 20 ms until it holds or bound passes; the bounds are generous, the
// result never depends on how long it took.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::seconds bound);

struct ProgramRun {
    int status = -1;     // the exit status; -1 when the program was killed or could not start
    std::string output;  // standard output and standard error together
};

// Runs a program (argv[0] is its path) to its end.
ProgramRun runProgram(const std::vector<std::string>& argv);

struct FakeSMCSwitches {
    bool refuseWrites = false;
    bool serviceUnavailable = false;
};

struct HelperOptions {
    std::set<uid_t> activeSessionUsers;
    std::optional<std::chrono::milliseconds> idleLimit;  // the installed helper's when absent
    // Leaves the start to start(): connections made before it wait in the backlog, as they do
    // while systemd starts the helper.
    bool deferStart = false;
};

// The helper's test flavour, started the way systemd starts it: the test creates the
// listening socket and hands it over as descriptor 3 with LISTEN_FDS=1 and LISTEN_PID set to the
// child's own pid. Its fake SMC is steered through a control file. Any user may connect.
class HelperProcess {
public:
    HelperProcess(const std::string& requiredClient, FakeSMCSwitches switches = {}, HelperOptions options = {});
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    void start();
    const std::string& socketPath() const { return socketPath_; }
    void setSwitches(FakeSMCSwitches switches);
    // Lines of the fake SMC's write log: "<key> <hex>" or "refused <key> <hex>".
    std::vector<std::string> writeLog() const;
    void terminate();
    bool isRunning();
    // The exit status once the process ended within bound; nothing otherwise, or when it was
    // killed by a signal.
    std::optional<int> waitForExit(std::chrono::seconds bound);

private:
    void writeControl(FakeSMCSwitches switches);

    pelorix::testing::TemporaryDirectory directory_;
    std::string socketPath_;
    std::string controlPath_;
    std::string logPath_;
    std::string requiredClient_;
    HelperOptions options_;
    int listener_ = -1;
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

// A client of the helper's socket that speaks the wire format directly.
class TestClient {
public:
    explicit TestClient(const std::string& socketPath);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void send(const std::vector<shared::FanControlRequest>& requests);
    // Sends one request; false when the helper has closed the connection.
    bool sendIfOpen(const shared::FanControlRequest& request);
    // The next reply; nothing when the helper closed the connection or bound passed.
    std::optional<shared::FanControlReplyFrame> receive(std::chrono::seconds bound = std::chrono::seconds(30));
    // Sends one request and waits for its reply (the only one outstanding).
    std::optional<shared::FanControlReply> call(shared::FanControlMethod method,
                                                std::initializer_list<std::int64_t> arguments = {});
    // Writes count version queries without reading a single reply, until all are written or the
    // helper stops taking them (it cut the connection off, or took nothing for two seconds).
    // Returns how many were written whole.
    std::size_t sendUnread(std::size_t count);
    // True when the helper closed the connection within bound.
    bool closedByHelper(std::chrono::seconds bound = std::chrono::seconds(30));
    void close();

private:
    int fd_ = -1;
    bool closed_ = false;
    std::uint64_t nextID_ = 1000;
    shared::FrameAssembler assembler_{shared::replyFrameSize};
};

}  // namespace pelorix::helper::testing
