// The analytics service's reply as raw bytes on the wire (status line, headers, body), received by
// the telemetry transport over HTTP and judged as the delivery pipeline judges it. The crash
// reporter sends through the same transport and reads only the status of what comes back.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "Pelorix/telemetry/CurlUsageSignalTransport.h"
#include "Pelorix/telemetry/MixpanelTrackUsageSignal.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/LoopbackListener.h"

namespace {

using namespace pelorix;

// Answers every connection on a loopback port with the current input, whole, and hangs up. The
// request is read first, so the transport never sees its upload cut off.
class RawReplyServer {
public:
    static constexpr std::string_view requestBody = "[]";  // an empty batch

    RawReplyServer() : listener_(testing::listenOnLoopback(port_)) {
        std::signal(SIGPIPE, SIG_IGN);
        std::thread([this] { serve(); }).detach();
    }

    void setReply(std::string_view reply) {
        std::lock_guard guard(lock_);
        reply_.assign(reply);
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    [[noreturn]] void serve() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            answer(connection);
            ::close(connection);
        }
    }

    // Reads until `done` holds for what arrived, the peer hangs up or nothing comes for a while.
    template <typename Done>
    static void readUntil(int connection, std::string& received, Done done) {
        char buffer[4096];
        while (!done(received)) {
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 5000) <= 0) return;
            const auto count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0) return;
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }

    void answer(int connection) {
        std::string request;
        readUntil(connection, request, [](const std::string& text) {
            const auto end = text.find("\r\n\r\n");
            return end != std::string::npos && text.size() >= end + 4 + requestBody.size();
        });
        std::string reply;
        {
            std::lock_guard guard(lock_);
            reply = reply_;
        }
        for (std::size_t sent = 0; sent < reply.size();) {
            const auto count = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) break;
            sent += static_cast<std::size_t>(count);
        }
        ::shutdown(connection, SHUT_WR);
        std::string rest;
        readUntil(connection, rest, [](const std::string&) { return false; });
    }

    int port_ = 0;
    int listener_;
    std::mutex lock_;
    std::string reply_;
};

struct Client {
    RawReplyServer server;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    CurlUsageSignalTransport transport{workers};
};

platform::Task<void> sendOnce(CurlUsageSignalTransport& transport, UsageSignalHttpRequest request,
                              std::optional<UsageSignalHttpResponse>& response) {
    try {
        response = co_await transport.send(std::move(request));
    } catch (const UsageSignalTransportError&) {
        // No HTTP answer came back: the pipeline retries later.
    }
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on first use and kept: the worker threads and the listener serve every input.
    static auto* client = new Client;
    client->server.setReply(fuzz::textOf(data, size));
    UsageAnalyticsBuildMetadata metadata;
    metadata.apiOrigin = client->server.origin();
    auto request = makeTrackRequest(metadata, {});
    fuzz::require(request && request->body == RawReplyServer::requestBody, "the empty batch is what the server reads");

    std::optional<UsageSignalHttpResponse> response;
    const auto task = platform::spawn(client->queue, sendOnce(client->transport, std::move(*request), response));
    while (!task.isDone()) {
        client->queue.runPending();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!response) return 0;
    fuzz::require(response->body.size() <= 64 * 1024, "the body stops at its limit");
    fuzz::require(!response->status || *response->status > 0, "a status is an HTTP status");
    if (classifyUsageSignalResponse(*response) == UsageSignalDeliveryOutcome::delivered) {
        fuzz::require(*response->status >= 200 && *response->status <= 299 && trimmed(response->body) == "1",
                      "only a success whose body says 1 counts as delivered");
    }
    return 0;
}
