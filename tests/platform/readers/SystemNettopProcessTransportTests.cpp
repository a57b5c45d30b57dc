/*
 * Checks how a child process is launched, listened to and stopped, first against a scripted child
 * on a virtual clock and then with real shell processes. Output and exit travel from the transport
 * through two handlers into a Recording, whose mutex and condition variable let the test thread
 * wait for them. The last tests put the transport under the bandwidth reader and that under the
 * network reader, so that output becomes a snapshot and demand becomes a launch.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Pelorix/readers/NettopNetworkProcessBandwidthReader.h"
#include "platform/readers/GracefulChildStop.h"
#include "platform/readers/LinuxNetworkSnapshotReader.h"
#include "platform/readers/SystemNettopProcessTransport.h"

namespace pelorix::platform {
namespace {

using namespace std::chrono_literals;

// A child that ends after `exitsAfterPolls` looks, or never; its pauses move a virtual clock.
struct ScriptedChild final : ChildProcessControl {
    VirtualClock& clock;
    int exitsAfterPolls;
    int polls = 0;
    bool terminated = false;
    bool killed = false;
    // A negative count means the child never ends by itself. The clock is held by reference and
    // has to be the one handed to stopChildGracefully, or its pauses would not count towards the
    // grace.
    ScriptedChild(VirtualClock& c, int exitsAfter) : clock(c), exitsAfterPolls(exitsAfter) {}

    // Counts one look per call and compares the number of earlier looks. With 0 the first call
    // already says exited; with 3 the first three say no and the fourth says yes. A kill makes it
    // true at once.
    bool hasExited() override { return killed || (exitsAfterPolls >= 0 && polls++ >= exitsAfterPolls); }
    void requestTermination() override { terminated = true; }
    // Moves the clock by the whole time allowed, so the test takes no real time and a wait that
    // asks for too much shows up as an overshoot.
    void pause(ContinuousDuration atMost) override { clock.advance(atMost); }
    void killAndReap() override { killed = true; }
};

TEST(GracefulChildStop, TerminatesThenKillsAfterTheGrace) {
    struct Case {
        int exitsAfterPolls;
        bool terminated;
        bool killed;
    };
    const Case cases[] = {
        {0, false, false},  // already ended: nothing to send
        {3, true, false},   // ends within the grace
        {-1, true, true},   // ignores SIGTERM
    };
    for (const auto& c : cases) {
        VirtualClock clock;
        ScriptedChild child(clock, c.exitsAfterPolls);
        const auto began = clock.now();
        stopChildGracefully(child, clock);
        EXPECT_EQ(child.terminated, c.terminated) << c.exitsAfterPolls;
        EXPECT_EQ(child.killed, c.killed) << c.exitsAfterPolls;
        if (c.killed) {
            // Exact equality holds only if the pauses add up to the grace, with the last one no
            // longer than the time remaining.
            EXPECT_EQ(clock.now() - began, childTerminationGrace) << "waited exactly the grace";
        }
    }
}

// What one real run of a transport delivered, for the test thread to wait on.
struct Recording {
    std::mutex mutex;
    std::condition_variable changed;
    std::string output;
    bool endOfOutput = false;
    bool exited = false;

    // Both handlers capture this, so a Recording has to outlive the transport using it; the tests
    // declare it first so that it is destroyed last.
    NettopProcessTransporting::DataHandler dataHandler() {
        return [this](std::string_view chunk) {
            std::lock_guard lock(mutex);
            // An empty chunk is the mark for the end of output, not a piece of data.
            if (chunk.empty()) endOfOutput = true;
            output.append(chunk);
            changed.notify_all();
        };
    }
    NettopProcessTransporting::ExitHandler exitHandler() {
        return [this] {
            std::lock_guard lock(mutex);
            exited = true;
            changed.notify_all();
        };
    }
    // The predicate runs with the mutex held and is checked before waiting, so an event that came
    // earlier is not missed. The result is false if 20 seconds pass first, which keeps a hung
    // child from blocking the run.
    template <typename Predicate>
    bool waitFor(Predicate done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return done(*this); });
    }
};

// Runs a script under the shell, with an executor that carries out each job immediately on the
// thread that hands it over. Without an environment argument an empty optional is passed on.
SystemNettopProcessTransport shellTransport(std::string script,
                                            std::optional<SystemNettopProcessTransport::Environment> environment = {}) {
    return SystemNettopProcessTransport("/bin/sh", {"-c", std::move(script)}, std::move(environment),
                                        [](std::function<void()> job) { job(); });
}

TEST(SystemNettopProcessTransport, DeliversOutputThenItsEndAndTheExit) {
    Recording recording;
    auto transport = shellTransport("printf ',bytes_in,bytes_out,\\n'; printf \"$GREETING\"",
                                    SystemNettopProcessTransport::Environment{{"GREETING", "hello"}});
    // A start that succeeds returns no error, so false is the good outcome.
    ASSERT_FALSE(transport.start(recording.dataHandler(), recording.exitHandler()));
    // Waits for both events, since the exit alone would not prove that the output had been read to
    // its end.
    ASSERT_TRUE(recording.waitFor([](auto& r) { return r.endOfOutput && r.exited; }));
    EXPECT_EQ(recording.output, ",bytes_in,bytes_out,\nhello");
    transport.stop();
}

TEST(SystemNettopProcessTransport, StopEndsARunningToolAndReapsIt) {
    Recording recording;
    // The shell prints its own process id, and exec then replaces it with sleep under the same id,
    // so the number read below belongs to the running tool.
    auto transport = shellTransport("echo $$; exec sleep 60");
    ASSERT_FALSE(transport.start(recording.dataHandler(), recording.exitHandler()));
    ASSERT_TRUE(recording.waitFor([](auto& r) { return r.output.find('\n') != std::string::npos; }));
    const pid_t pid = std::stoi(recording.output);

    transport.stop();
    // Signal 0 sends nothing and just tests whether the process exists. A zombie would still be
    // found, so ESRCH shows that it was also reaped.
    EXPECT_EQ(::kill(pid, 0), -1) << "terminated and reaped, not left as a zombie";
    EXPECT_EQ(errno, ESRCH);
    std::lock_guard lock(recording.mutex);
    EXPECT_FALSE(recording.exited) << "no handler runs after stop";
}

// The failure has to come back from start itself, as an errno value, and not through the handlers.
TEST(SystemNettopProcessTransport, MissingToolIsALaunchError) {
    SystemNettopProcessTransport transport("/nonexistent/pelorix-nettop", {});
    auto error = transport.start([](std::string_view) {}, [] {});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOENT);
}

TEST(SystemNettopProcessTransport, InstalledToolSitsBesideTheProgram) {
    const auto path = SystemNettopProcessTransport::installedToolPath();
    EXPECT_TRUE(path.ends_with("/tests/pelorix-nettop")) << path;
}

// The whole chain on a real process: a tool printing two samples reaches a read as a snapshot.
TEST(SystemNettopProcessTransport, FeedsTheBandwidthReader) {
    // The reader's clock stands still, so however slowly the machine runs the test never sees the
    // collection time out; only the process's output is awaited.
    VirtualClock readerClock;
    // Each header line opens a sample, so the third one marks the second as complete. The expected
    // result has just web.7, with 20 bytes sent and 300 received, and nothing from the first
    // sample. The sleep keeps the tool alive so that its exit does not interfere.
    auto reader = NettopNetworkProcessBandwidthReader::make(readerClock, [] {
        return std::make_unique<SystemNettopProcessTransport>(
            "/bin/sh",
            std::vector<std::string>{"-c",
                                     "printf ',bytes_in,bytes_out,\\nold.1,1,1,\\n,bytes_in,bytes_out,\\n"
                                     "web.7,300,20,\\n,bytes_in,bytes_out,\\n'; exec sleep 60"},
            std::nullopt, [](std::function<void()> job) { job(); });
    });
    reader->acquireConsumer();
    NetworkProcessBandwidthReadResult result = NetworkProcessBandwidthReadError::collecting;
    // The limit uses the real clock because the reader's own never advances.
    const auto giveUpAt = std::chrono::steady_clock::now() + 30s;
    while (!std::holds_alternative<NetworkProcessBandwidthSnapshot>(result) &&
           std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(1ms);
        result = reader->read();
    }
    ASSERT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(result));
    EXPECT_EQ(std::get<NetworkProcessBandwidthSnapshot>(result).processes,
              (std::vector<NetworkProcessBandwidth>{{7, "web", 20, 300}}));
    reader->releaseConsumer();
}

// The network reader forwards the popover's demand to the bandwidth reader and reads through it.
TEST(LinuxNetworkSnapshotReader, ForwardsDemandAndReads) {
    struct NoInterfaces final : NetworkInterfaceSnapshotReading {
        std::vector<NetworkInterfaceSnapshot> read() const override { return {}; }
    };
    int launches = 0;
    auto bandwidth = NettopNetworkProcessBandwidthReader::make(SystemClock::shared(), [&launches] {
        ++launches;
        return std::make_unique<SystemNettopProcessTransport>("/bin/sh",
                                                              std::vector<std::string>{"-c", "exec sleep 60"},
                                                              std::nullopt, [](std::function<void()> job) { job(); });
    });
    LinuxNetworkSnapshotReader reader(std::make_shared<NoInterfaces>(), bandwidth);
    EXPECT_TRUE(reader.readInterfaces().empty());
    // Before any demand there is no tool running, so the answer is unavailable. After demand
    // begins it is collecting, because the launched sleep never prints a sample. If the variant
    // held a snapshot instead, std::get would throw and fail the test.
    EXPECT_EQ(std::get<NetworkProcessBandwidthReadError>(reader.readProcessBandwidth()),
              NetworkProcessBandwidthReadError::unavailable);
    reader.beginProcessBandwidthDemand();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(std::get<NetworkProcessBandwidthReadError>(reader.readProcessBandwidth()),
              NetworkProcessBandwidthReadError::collecting);
    reader.endProcessBandwidthDemand();
}

}  // namespace
}  // namespace pelorix::platform
