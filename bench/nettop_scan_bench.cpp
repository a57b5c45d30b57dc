// The bandwidth tool's cost per scan of the socket table (ten scans a second while the network
// popover is open): reading the table, adding destroy notices and counting per process, beside
// the honest floor of the same sock_diag dump without any counting. And how much of a burst of
// short loopback downloads the tool counts when it scans ten times a second, as it does, on
// this machine as busy as it is: a fraction (countedFraction) near 1 when each download is seen
// open by some scan; the tests check the counting itself with scans they drive.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/LoopbackListener.h"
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

constexpr std::size_t downloadBytes = 2'000'000;  // sent in twenty chunks, 10 ms apart
constexpr int downloadCount = 40;

// Serves each connection 2 MB over about 0.2 s, then closes it.
class ShortDownloadServer {
public:
    ShortDownloadServer() {
        int port = 0;
        listener_ = pelorix::testing::listenOnLoopback(port);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address_.sin_port = htons(static_cast<std::uint16_t>(port));
        thread_ = std::thread([this] {
            const std::string chunk(downloadBytes / 20, 'x');
            for (int served = 0; served < downloadCount; ++served) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) return;
                for (int part = 0; part < 20; ++part) {
                    std::size_t sent = 0;
                    while (sent < chunk.size()) {
                        const ssize_t n = ::send(connection, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
                        if (n <= 0) break;
                        sent += static_cast<std::size_t>(n);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ::close(connection);
            }
        });
    }
    ~ShortDownloadServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    const sockaddr_in& address() const { return address_; }

private:
    int listener_ = -1;
    sockaddr_in address_{};
    std::thread thread_;
};

std::size_t download(const sockaddr_in& address) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 0;
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(client);
    return total;
}

void burstOfShortDownloads(benchmark::State& state) {
    double counted = 0;
    double received = 0;
    for (auto _ : state) {
        pelorix::nettop::SocketTrafficCollector collector(/*externalOnly*/ false);
        collector.scan();
        collector.takeRows();
        ShortDownloadServer server;
        std::atomic<std::size_t> bytes{0};
        std::atomic<bool> done{false};
        std::thread client([&] {
            for (int i = 0; i < downloadCount; ++i) bytes += download(server.address());
            done = true;
        });
        auto countOwn = [&] {
            for (const auto& row : collector.takeRows()) {
                if (row.processIdentifier == ::getpid()) counted += static_cast<double>(row.bytesIn);
            }
        };
        auto next = std::chrono::steady_clock::now();
        while (!done) {
            collector.scan();
            countOwn();
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
        }
        client.join();
        for (int settle = 0; settle < 3; ++settle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            collector.scan();
            countOwn();
        }
        received += static_cast<double>(bytes.load());
    }
    state.counters["countedFraction"] = received > 0 ? counted / received : 0;
    double load[1];
    if (getloadavg(load, 1) == 1) state.counters["loadAverage"] = load[0];
}

}  // namespace

BENCHMARK(collectorScan);
BENCHMARK(socketTableDumpOnly);
BENCHMARK(burstOfShortDownloads)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
