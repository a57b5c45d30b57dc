#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackListener.h"
#include "tools/nettop/SocketTrafficCollector.h"
#include "tools/nettop/TCPSocketStatistics.h"

namespace pelorix::nettop {
namespace {

using namespace std::chrono_literals;

// A loopback listener whose connections each get `size` bytes and are then closed by the server.
class DownloadServer {
public:
    DownloadServer() {
        int port = 0;
        listener_ = testing::listenOnLoopback(port);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address_.sin_port = htons(static_cast<std::uint16_t>(port));
    }
    ~DownloadServer() { ::close(listener_); }

    // The client's end of a new connection, already accepted here; nothing sent yet.
    int connect() {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
            ::close(client);
            return -1;
        }
        served_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client;
    }

    // Sends `size` bytes on the last accepted connection and closes it, from a thread of its own,
    // while the caller reads.
    std::thread serve(std::size_t size) {
        return std::thread([connection = served_, size] {
            const std::string chunk(64 * 1024, 'x');
            std::size_t sent = 0;
            while (sent < size) {
                const ssize_t n = ::send(connection, chunk.data(), std::min(chunk.size(), size - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(connection);
        });
    }

private:
    int listener_ = -1;
    int served_ = -1;
    sockaddr_in address_{};
};

std::size_t readToEnd(int client) {
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return total;
        total += static_cast<std::size_t>(n);
    }
}

std::uint64_t cookieOf(int socket) {
    std::uint64_t cookie = 0;
    socklen_t length = sizeof cookie;
    ::getsockopt(socket, SOL_SOCKET, SO_COOKIE, &cookie, &length);
    return cookie;
}

// Waits, however long the machine takes, until the kernel has sent the notice of the socket's
// destruction; every listener of the group has it queued from then on.
bool awaitDestroyNotice(TCPSocketDestroyNotices& notices, std::uint64_t cookie) {
    const auto giveUpAt = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < giveUpAt) {
        std::vector<SocketTraffic> destroyed;
        notices.drain(destroyed);
        for (const auto& socket : destroyed) {
            if (socket.cookie == cookie) return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::uint64_t bytesInOf(std::int32_t process, const std::vector<ProcessTrafficRow>& rows) {
    std::uint64_t bytes = 0;
    for (const auto& row : rows) {
        if (row.processIdentifier == process) bytes += row.bytesIn;
    }
    return bytes;
}

// The issue a user met: a burst of downloads that each end within a fraction of a second used to
// be counted only when a connection happened to be open at a once-a-second sample. Each download
// here is seen by one scan while it is still empty and is gone, with all its bytes, by the next:
// those bytes can only come from the kernel's notice of its destruction. The scans are driven by
// the test, so how busy the machine is does not change what is counted.
TEST(SocketTrafficCollector, CountsABurstOfShortDownloadsFromTheirDestroyNotices) {
    SocketTrafficCollector collector(/*externalOnly*/ false);
    auto notices = TCPSocketDestroyNotices::open();
    if (!collector.receivesDestroyNotices() || !notices) GTEST_SKIP() << "needs kernel tcp-destroy-notices: this kernel sends no TCP destroy notices";
    ASSERT_FALSE(collector.scan());
    collector.takeRows();  // totals of what was open before

    DownloadServer server;
    std::uint64_t counted = 0;
    std::uint64_t received = 0;
    std::uint64_t downloads = 0;
    for (const std::size_t size : {std::size_t{1}, std::size_t{100'000}, std::size_t{2'000'000}, std::size_t{65'536}}) {
        SCOPED_TRACE(size);
        const int client = server.connect();
        ASSERT_GE(client, 0);
        ASSERT_FALSE(collector.scan());  // sees the download open, nothing received yet
        counted += bytesInOf(::getpid(), collector.takeRows());

        auto sender = server.serve(size);
        const std::size_t read = readToEnd(client);
        sender.join();
        const std::uint64_t cookie = cookieOf(client);
        ::close(client);
        ASSERT_EQ(read, size);
        received += read;
        ASSERT_TRUE(awaitDestroyNotice(*notices, cookie));

        ASSERT_FALSE(collector.scan());
        counted += bytesInOf(::getpid(), collector.takeRows());
        ++downloads;
        // Both ends are this process's, and the kernel counts each end's received FIN as a byte.
        EXPECT_GE(counted, received);
        EXPECT_LE(counted, received + 2 * downloads);
    }
}

}  // namespace
}  // namespace pelorix::nettop
