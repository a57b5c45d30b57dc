// How long the application waits for the fan-control helper's first reply: connect, the peer
// check and one version query answered, with the helper already running. Once alone, and once
// while six processes of a user without a session connect and hang up as fast as they can, half
// of them writing a byte first. The aim is a first reply within 50 ms under the flood.
//
// Runs the helper's test flavour as root, the way its process tests do, and names this program
// as the application it serves; the flood runs as nobody. Without root it skips. The counters
// give the median and the slowest wait and the one-minute load average while it ran.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

namespace {

using namespace pelorix::helper::testing;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;

void helperFirstReply(benchmark::State& state) {
    if (geteuid() != 0) {
        state.SkipWithError("the helper runs as root and the flood as another user: run as root");
        return;
    }
    const RootOwnedFolder folder;
    if (!folder.usable()) {
        state.SkipWithError("no root-owned folder to install the flooding program in");
        return;
    }
    const std::string flooder = folder.install(PELORIX_TEST_STAND_IN, "flooder");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const auto floodProcesses = state.range(0);
    std::vector<double> waits;
    for (auto _ : state) {
        // The helper serves one application and exits when it leaves: a new one each round.
        HelperProcess helper(self);
        std::vector<std::unique_ptr<ClientProcess>> flood;
        for (int i = 0; i < floodProcesses; ++i) {
            flood.push_back(std::make_unique<ClientProcess>(
                nobody, std::vector<std::string>{flooder, "flood", helper.socketPath(), i % 2 == 0 ? "1" : "0"}));
        }
        std::this_thread::sleep_for(500ms);  // the helper is up and the flood fills the backlog

        const auto start = std::chrono::steady_clock::now();
        TestClient application(helper.socketPath());
        const auto reply = application.call(pelorix::shared::FanControlMethod::version);
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        if (!reply) {
            state.SkipWithError("the helper did not serve the application");
            return;
        }
        state.SetIterationTime(waited.count());
        waits.push_back(waited.count() * 1000);
    }
    std::sort(waits.begin(), waits.end());
    state.counters["medianMs"] = waits[waits.size() / 2];
    state.counters["slowestMs"] = waits.back();
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["loadAverage"] = load[0];
}

}  // namespace

BENCHMARK(helperFirstReply)
    ->ArgName("floodProcesses")
    ->Arg(0)
    ->Arg(6)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
