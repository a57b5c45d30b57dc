// pelorix-nettop: prints, once per interval, a header line and one "name.pid,bytes_in,bytes_out,"
// row per process that holds a TCP socket, with the bytes of that interval. Started by the
// network monitor while its popover is open; see NettopOptions.h for the command line.

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/nettop/NettopCSV.h"
#include "tools/nettop/NettopOptions.h"
#include "tools/nettop/TCPSocketOwners.h"
#include "tools/nettop/TCPSocketStatistics.h"

namespace {

void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Sleeps until `deadline` on the monotonic clock, so samples keep their pace however long a scan takes.
void sleepUntil(const timespec& deadline) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pelorix::nettop;
    auto parsed = parseNettopOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* usage = std::get_if<NettopUsageError>(&parsed)) {
        std::fprintf(stderr, "pelorix-nettop: %s\n", usage->message.c_str());
        return 2;
    }
    const auto& options = std::get<NettopOptions>(parsed);

    ProcessTrafficSampler sampler(options.externalOnly);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (std::uint64_t sample = 0; options.sampleCount == 0 || sample < options.sampleCount; ++sample) {
        auto sockets = readTCPSocketStatistics();
        if (const auto* error = std::get_if<SocketStatisticsError>(&sockets)) {
            std::fprintf(stderr, "pelorix-nettop: %s failed (errno %d)\n", error->operation, error->code);
            return 1;
        }
        const auto rows = sampler.sample(std::get<std::vector<SocketTraffic>>(sockets), findSocketOwners());
        write(nettopHeaderLine);
        for (const auto& row : rows) write(nettopRowLine(row));
        if (std::fflush(stdout) != 0) return 1;  // the reader is gone

        if (options.sampleCount != 0 && sample + 1 == options.sampleCount) break;
        deadline.tv_sec += options.intervalSeconds;
        sleepUntil(deadline);
    }
    return 0;
}
