// The cost of one process scan (every /proc/[pid]/stat and io read and parsed into counters),
// beside its two-file floor: a plain program that opens, reads and closes the same two files
// of every process without parsing them. Medians of interleaved rounds and their ratio, and what
// the scan costs at the one scan a second an open popover asks for; not a test, never timed in
// CI.
//
// PELORIX_BENCH_PROCESSES=N measures with exactly N processes, whatever runs on the machine: the
// bench runs in a process namespace of its own, where a fresh /proc lists itself and N - 1
// children that sleep (needs root). Without it, the machine's own processes are scanned.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "bench/InterleavedRounds.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxProcessUsageLoader.h"

namespace {

std::size_t readPlainly(const std::string& path) {
    char buffer[4096];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t bytes = 0;
    for (ssize_t count = 0; (count = ::read(fd, buffer, sizeof(buffer))) > 0;) bytes += static_cast<std::size_t>(count);
    ::close(fd);
    return bytes;
}

int measure() {
    using namespace pelorix::platform;
    LinuxProcessUsageLoader loader;
    std::size_t processes = 0;
    std::size_t sink = 0;
    auto scan = [&] {
        auto result = loader.load();
        if (const auto* snapshot = std::get_if<pelorix::ProcessUsageSnapshot>(&result)) {
            processes = snapshot->processes.size();
        }
    };
    auto floor = [&] {
        for (const auto& name : listDirectory("/proc").names) {
            if (!parseProcessID(name)) continue;
            sink += readPlainly("/proc/" + name + "/stat");
            sink += readPlainly("/proc/" + name + "/io");
        }
    };
    std::cout << "load averages before: " << pelorix::bench::loadAverages() << "\n";
    auto comparison = pelorix::bench::compareInRounds(scan, floor, 9, 10);
    std::cout << "processes: " << processes << "\n";
    pelorix::bench::report("process scan vs its two-file floor", comparison, 1.2);
    std::cout << "  one scan a second costs " << pelorix::bench::fixed(comparison.candidateSeconds * 100, 3)
              << " % of one core (" << pelorix::bench::fixed(comparison.candidateSeconds * 1e6 / double(processes), 2)
              << " us a process)\n";
    std::cout << "load averages after: " << pelorix::bench::loadAverages() << "\n";
    return sink == 0 ? 1 : 0;
}

// Runs `bench` as the first process of a new process namespace with a /proc of its own and
// `count` - 1 sleeping children; returns its exit status.
int inProcessNamespace(int count, const std::function<int()>& bench) {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::perror("a process namespace (needs root)");
        return 2;
    }
    const pid_t first = ::fork();
    if (first < 0) return 2;
    if (first == 0) {
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
            std::perror("a /proc of its own");
            ::_exit(2);
        }
        std::vector<pid_t> sleepers;
        for (int i = 1; i < count; ++i) {
            const pid_t sleeper = ::fork();
            if (sleeper == 0) {
                // A name of its own: this program's name fills the kernel's 15 bytes, which would
                // send the scan after every sleeper's full name.
                ::prctl(PR_SET_NAME, "sleeper");
                ::pause();
                ::_exit(0);
            }
            if (sleeper > 0) sleepers.push_back(sleeper);
        }
        const int result = bench();
        std::cout.flush();  // _exit() leaves buffers unwritten
        for (pid_t sleeper : sleepers) ::kill(sleeper, SIGKILL);
        ::_exit(result);  // the namespace's last processes end with it
    }
    int status = 0;
    ::waitpid(first, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main() {
    const char* processes = std::getenv("PELORIX_BENCH_PROCESSES");
    if (processes && *processes) return inProcessNamespace(std::max(1, std::atoi(processes)), measure);
    return measure();
}
