// pelorix-nettop: prints, once per interval, a header line and one "name.pid,bytes_in,bytes_out,"
// row per process that holds a TCP socket, with the bytes of that interval. Started by the
// network monitor while its popover is open; see NettopOptions.h for the command line.

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/nettop/NettopCSV.h"
#include "tools/nettop/NettopOptions.h"
#include "tools/nettop/SocketTrafficCollector.h"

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

    // The table is read ten times per report, so a connection that lives a few hundred
    // milliseconds is still counted; reports keep the asked-for pace.
    constexpr long scanNanoseconds = 100'000'000;
    const long scansPerReport = static_cast<long>(options.intervalSeconds) * (1'000'000'000 / scanNanoseconds);
    SocketTrafficCollector collector(options.externalOnly);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    std::uint64_t reported = 0;
    for (long scan = 0;; ++scan) {
        if (auto error = collector.scan()) {
            std::fprintf(stderr, "pelorix-nettop: %s failed (errno %d)\n", error->operation, error->code);
            return 1;
        }
        // The first report comes at once: it holds every socket's total so far.
        if (scan % scansPerReport == 0) {
            write(nettopHeaderLine);
            for (const auto& row : collector.takeRows()) write(nettopRowLine(row));
            if (std::fflush(stdout) != 0) return 1;  // the reader is gone
            if (options.sampleCount != 0 && ++reported == options.sampleCount) break;
        }
        deadline.tv_nsec += scanNanoseconds;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        sleepUntil(deadline);
    }
    return 0;
}
