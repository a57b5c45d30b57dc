#include "platform/CrashCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

TEST(CrashCaptureTest, LibraryLoadedAfterInstallIsListedWithTheCrashInside) {
    const testing::TemporaryDirectory spool;
    // The child tells where the library was loaded before it crashes inside it.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const auto crashes = crashInChild(spool.path(), [&] {
        void* module = ::dlopen(PELORIX_CRASHING_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module) ::_exit(4);
        auto* store = reinterpret_cast<void (*)(volatile int*)>(::dlsym(module, "pelorix_test_store"));
        Dl_info info{};
        if (!store || ::dladdr(reinterpret_cast<void*>(store), &info) == 0) ::_exit(5);
        const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        if (::write(pipe[1], &base, sizeof base) != sizeof base) ::_exit(6);
        store(reinterpret_cast<volatile int*>(std::uintptr_t{8}));
    });
    ::close(pipe[1]);
    std::uintptr_t base = 0;
    ASSERT_EQ(::read(pipe[0], &base, sizeof base), static_cast<ssize_t>(sizeof base));
    ::close(pipe[0]);

    ASSERT_EQ(crashes.size(), 1u);
    const auto& crash = crashes[0];
    EXPECT_EQ(crash.signalNumber, SIGSEGV);
    const auto module = std::find_if(crash.images.begin(), crash.images.end(),
                                     [&](const CapturedCrash::Image& image) { return image.address == base; });
    ASSERT_NE(module, crash.images.end()) << "the library loaded after install is not listed";
    EXPECT_EQ(module->buildID.size(), 40u);  // a SHA-1 build identifier, as the linker writes it
    // The faulting instruction, recorded first, is inside that library: it can be symbolicated.
    ASSERT_FALSE(crash.frameAddresses.empty());
    EXPECT_GE(crash.frameAddresses[0], module->address);
    EXPECT_LT(crash.frameAddresses[0], module->address + module->size);
    // The libraries loaded before install are there too, each once.
    EXPECT_GT(crash.images.size(), 3u);
    for (const auto& image : crash.images) {
        EXPECT_EQ(std::count_if(crash.images.begin(), crash.images.end(),
                                [&](const auto& other) { return other.address == image.address; }),
                  1);
    }
}

struct TypedException {};

TEST(CrashCaptureTest, UncaughtExceptionRecordsItsTypeAndNothingOfItsText) {
    const struct {
        const char* expectedType;
        std::function<void()> throwIt;
    } cases[] = {
        {"std::runtime_error", [] { throw std::runtime_error("the user's secret text"); }},
        {"pelorix::platform::(anonymous namespace)::TypedException", [] { throw TypedException{}; }},
        {"int", [] { throw 42; }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expectedType);
        const testing::TemporaryDirectory spool;
        const auto crashes = crashInChild(spool.path(), [&] {
            // Thrown on a thread of its own and never caught: std::terminate.
            std::thread(withAlternateSignalStack(row.throwIt)).join();
        });
        ASSERT_EQ(crashes.size(), 1u);
        EXPECT_EQ(crashes[0].signalNumber, SIGABRT);
        EXPECT_EQ(crashes[0].exceptionType, row.expectedType);
        for (const auto& record : CrashCapture::spooledRecords(spool.path())) {
            std::ifstream file(record);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.find("secret"), std::string::npos);
        }
    }
}

TEST(CrashCaptureTest, RemovingRecordsKeepsTheNewest) {
    const testing::TemporaryDirectory spool;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < 12; ++i) {
        const auto record = spool.path() / ("crash-" + std::to_string(i) + "-0.crash");
        std::ofstream(record) << "pelorix-crash 1\nsignal 11 SIGSEGV\nend\n";
        std::filesystem::last_write_time(record, now - std::chrono::minutes(12 - i));
    }
    std::ofstream(spool.path() / "crash-99-0.tmp") << "pelorix-crash 1\n";

    CrashCapture::removeRecords(spool.path(), 10);
    auto left = CrashCapture::spooledRecords(spool.path());
    ASSERT_EQ(left.size(), 10u);
    EXPECT_EQ(left.front().filename(), "crash-2-0.crash");
    EXPECT_EQ(left.back().filename(), "crash-11-0.crash");

    CrashCapture::removeRecords(spool.path(), 0);
    EXPECT_TRUE(CrashCapture::spooledRecords(spool.path()).empty());
    EXPECT_TRUE(std::filesystem::exists(spool.path() / "crash-99-0.tmp"));  // leftovers are removeLeftovers' part
}

}  // namespace
}  // namespace pelorix::platform
