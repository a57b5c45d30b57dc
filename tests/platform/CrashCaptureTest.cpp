#include "platform/CrashCapture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/AlternateSignalStack.h"
#include "platform/DeadlineWatchdog.h"
#include "platform/WorkerThreads.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

// Runs `crash` in a child process that has installed the capture into `spool`, and returns the
// records the child left. The child must not end on its own: it is expected to die of the crash.
std::vector<CapturedCrash> crashInChild(const std::filesystem::path& spool, const std::function<void()>& crash) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        if (!CrashCapture::install(spool)) ::_exit(3);
        crash();
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // Killed by the signal, or (under the sanitizers) ended by their report with a code of its own.
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3));
    std::vector<CapturedCrash> crashes;
    for (const auto& record : CrashCapture::spooledRecords(spool)) {
        std::ifstream file(record);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto parsed = parseCapturedCrash(text);
        EXPECT_TRUE(parsed) << text;
        if (parsed) crashes.push_back(std::move(*parsed));
    }
    return crashes;
}

// Recursion that no optimiser can fold away; the bound is never reached.
__attribute__((noinline)) std::uint64_t deepen(std::uint64_t depth) {
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth == std::numeric_limits<std::uint64_t>::max()) return 0;
    return deepen(depth + 1) + static_cast<std::uint64_t>(frame[depth % sizeof frame]);
}

struct ThreadStarter {
    const char* name;
    std::function<void(std::function<void()>)> runOnThread;
};

TEST(CrashCaptureTest, StackOverflowOnAThreadTheProgramStartsIsRecorded) {
    const ThreadStarter starters[] = {
        {"worker pool",
         [](std::function<void()> work) {
             WorkerThreads workers;
             workers.start([work](std::stop_token) { work(); });
             workers.waitUntilIdle();
         }},
        {"deadline watchdog",
         [](std::function<void()> work) {
             const auto watchdog = DeadlineWatchdog::create(work);
             if (!watchdog) ::_exit(4);
             watchdog->arm(ContinuousInstant{});  // due at once
             ::sleep(30);                         // the overflow ends the process long before
         }},
    };
    for (const auto& starter : starters) {
        SCOPED_TRACE(starter.name);
        const testing::TemporaryDirectory spool;
        const auto crashes = crashInChild(spool.path(), [&] { starter.runOnThread([] { (void)deepen(0); }); });
        ASSERT_EQ(crashes.size(), 1u);
        EXPECT_EQ(crashes[0].signalNumber, SIGSEGV);
        EXPECT_FALSE(crashes[0].frameAddresses.empty());
    }
}

TEST(CrashCaptureTest, AlternateStackLastsAsLongAsItsObject) {
    stack_t before{};
    stack_t during{};
    stack_t after{};
    bool installed = false;
    std::thread([&] {
        ::sigaltstack(nullptr, &before);
        {
            const AlternateSignalStack stack;
            installed = stack.isInstalled();
            ::sigaltstack(nullptr, &during);
        }
        ::sigaltstack(nullptr, &after);
    }).join();
    // A thread that had one (a sanitizer runtime's) keeps it; one without gets ours until the end.
    EXPECT_EQ(installed, (before.ss_flags & SS_DISABLE) != 0);
    EXPECT_FALSE(during.ss_flags & SS_DISABLE);
    if (installed) {
        EXPECT_GE(during.ss_size, 64u * 1024u);
    }
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
    EXPECT_EQ(after.ss_sp, before.ss_sp);
}

}  // namespace
}  // namespace pelorix::platform
