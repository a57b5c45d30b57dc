// The bandwidth tool's cost per scan of the socket table (ten scans a second while the network
// popover is open): reading the table, adding destroy notices and counting per process, beside
// the honest floor of the same sock_diag dump without any counting.

#include <benchmark/benchmark.h>

#include "tools/nettop/SocketTrafficCollector.h"
#include "tools/nettop/TCPSocketStatistics.h"

namespace {

void collectorScan(benchmark::State& state) {
    pelorix::nettop::SocketTrafficCollector collector(true);
    for (auto _ : state) {
        auto error = collector.scan();
        benchmark::DoNotOptimize(error);
        auto rows = collector.takeRows();
        benchmark::DoNotOptimize(rows);
    }
}

void socketTableDumpOnly(benchmark::State& state) {
    std::size_t sockets = 0;
    for (auto _ : state) {
        auto read = pelorix::nettop::readTCPSocketStatistics();
        if (const auto* list = std::get_if<std::vector<pelorix::nettop::SocketTraffic>>(&read)) sockets = list->size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["sockets"] = static_cast<double>(sockets);
}

}  // namespace

BENCHMARK(collectorScan);
BENCHMARK(socketTableDumpOnly);
BENCHMARK_MAIN();
