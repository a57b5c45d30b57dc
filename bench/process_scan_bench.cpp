// The cost of one process scan (every /proc/[pid]/stat and io read and parsed into counters),
// beside its two-file floor: a plain program that opens, reads and closes the same two files
// of every process without parsing them. Medians of interleaved rounds and their ratio; not a
// test, never timed in CI.

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <variant>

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

}  // namespace

int main() {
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
    std::cout << "load averages after: " << pelorix::bench::loadAverages() << "\n";
    return sink == 0 ? 1 : 0;
}
