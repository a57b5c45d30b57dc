#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tools/nettop/SocketTrafficCollector.h"

namespace pelorix::nettop {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t downloadBytes = 2'000'000;  // 2 MB, twenty equal chunks
constexpr int downloadCount = 40;

// Serves each connection 2 MB over about 0.2 s, then closes it.
class ShortDownloadServer {
public:
    ShortDownloadServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        address_ = address;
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
                    std::this_thread::sleep_for(10ms);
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

// The issue a user met: a burst of downloads that each end within a fraction of a second used to
// be counted only when a connection happened to be open at a once-a-second sample.
TEST(SocketTrafficCollector, CountsABurstOfShortDownloads) {
    SocketTrafficCollector collector(/*externalOnly*/ false);
    if (!collector.receivesDestroyNotices()) GTEST_SKIP() << "this kernel sends no TCP destroy notices";
    ASSERT_FALSE(collector.scan());
    collector.takeRows();  // totals of what was open before

    ShortDownloadServer server;
    std::atomic<std::size_t> received{0};
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (int i = 0; i < downloadCount; ++i) received += download(server.address());
        done = true;
    });
    std::uint64_t counted = 0;
    auto countOwn = [&] {
        for (const auto& row : collector.takeRows()) {
            if (row.processIdentifier == ::getpid()) counted += row.bytesIn;
        }
    };
    auto next = std::chrono::steady_clock::now();
    while (!done) {
        ASSERT_FALSE(collector.scan());
        countOwn();
        next += 100ms;
        std::this_thread::sleep_until(next);
    }
    client.join();
    for (int settle = 0; settle < 3; ++settle) {
        std::this_thread::sleep_for(100ms);
        ASSERT_FALSE(collector.scan());
        countOwn();
    }
    ASSERT_EQ(received.load(), downloadBytes * downloadCount);
    const double ratio = static_cast<double>(counted) / static_cast<double>(received.load());
    EXPECT_GT(ratio, 0.9);
    EXPECT_LT(ratio, 1.1);
}

}  // namespace
}  // namespace pelorix::nettop
