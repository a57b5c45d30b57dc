/*
 * Tests the fan control client first against a scripted connection, then over a real Unix socket.
 * In the scripted half a request is started, the queue runs until it has been sent or has failed,
 * the test answers it by its position in the recorded list, and another run of the queue delivers
 * the outcome. The socket half has a server thread in the same process, so it polls in real time
 * instead of stepping a manual clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <semaphore>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Pelorix/fan-engine/SystemFanControlClient.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/fan-control/UnixSocketHelperConnection.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using shared::FanControlMethod;

// Connections the test answers by hand. What the test reads of a connection outlives it: the
// client drops a connection when it tears it down.
struct FakeHelper {
    struct ConnectionState {
        // The client's callbacks. Calling reply or ended plays the helper's side, and a test can
        // still do so after the client has dropped the connection.
        platform::HelperConnectionEvents events;
        bool closed = false;
    };
    struct Connection final : platform::HelperConnection {
        // Not owned: the FakeHelper must outlive its connections. ClientHarness declares helper
        // before client for that reason.
        FakeHelper* helper;
        std::shared_ptr<ConnectionState> state;
        Connection(FakeHelper* helper, std::shared_ptr<ConnectionState> state)
            : helper(helper), state(std::move(state)) {}
        bool send(const shared::FanControlRequest& request) override {
            // A refused request is not recorded, so positions in requests count only what was
            // written.
            if (helper->refuseWrites) return false;
            helper->requests.push_back(request);
            return true;
        }
        // Only notes the close. It does not fire ended, so the test decides whether and when that
        // event arrives.
        void close() override { state->closed = true; }
    };

    // Shared by all connections, so positions go on counting after a reconnect.
    std::vector<shared::FanControlRequest> requests;
    std::vector<std::shared_ptr<ConnectionState>> connections;
    bool refuseWrites = false;

    platform::HelperConnector connector() {
        return [this](platform::HelperConnectionEvents events) -> std::unique_ptr<platform::HelperConnection> {
            auto state = std::make_shared<ConnectionState>(ConnectionState{std::move(events), false});
            connections.push_back(state);
            return std::make_unique<Connection>(this, state);
        };
    }
    // Replies on the newest connection, whichever one carried the request, with the status first
    // and the value second. The request id pairs the reply with its request. An index that was
    // never sent throws. Run the queue afterwards, before reading the outcome.
    void answer(std::size_t index, std::int64_t first, std::int64_t second = 0) {
        connections.back()->events.reply({requests.at(index).requestID, {first, second}});
    }
};

struct ClientHarness {
    platform::ManualMainQueue queue;
    FakeHelper helper;
    // Read each time the client asks, so a test can change it between two requests.
    HelperRegistrationStatus registration = HelperRegistrationStatus::enabled;
    int lost = 0;
    std::shared_ptr<SystemFanControlClient> client;

    ClientHarness() {
        client = std::make_shared<SystemFanControlClient>(
            queue,
            [this]() -> platform::Task<HelperRegistrationStatus> {
                // The status is passed as a parameter, so the coroutine owns a copy and does not
                // depend on the lambda object, which is gone after this statement.
                return [](HelperRegistrationStatus status) -> platform::Task<HelperRegistrationStatus> {
                    co_return status;
                }(registration);
            },
            helper.connector());
        client->setConnectionLost([this] { ++lost; });
    }

    // The outcome of one request: none while it waits, else the failure (or none) it ended with.
    struct Outcome {
        bool done = false;
        std::optional<FanControlFailure> failure;
        std::int64_t value = 0;
    };
    // Returns once the queue is idle, usually with the request sent and waiting for its answer.
    // The outcome is shared with the coroutine, so it fills in later while the test holds it. Only
    // FanControlError is caught; after any other exception done would stay false.
    std::shared_ptr<Outcome> start(platform::Task<void> request) {
        auto outcome = std::make_shared<Outcome>();
        (void)platform::spawn(queue,
                              [](platform::Task<void> inner, std::shared_ptr<Outcome> out) -> platform::Task<void> {
                                  try {
                                      co_await std::move(inner);
                                  } catch (const FanControlError& error) {
                                      out->failure = error.failure;
                                  }
                                  out->done = true;
                              }(std::move(request), outcome));
        queue.runUntilIdle();
        return outcome;
    }
    // The same for requests that return a number. On a failure value keeps its 0.
    std::shared_ptr<Outcome> start(platform::Task<std::int64_t> request) {
        auto outcome = std::make_shared<Outcome>();
        (void)platform::spawn(
            queue, [](platform::Task<std::int64_t> inner, std::shared_ptr<Outcome> out) -> platform::Task<void> {
                try {
                    out->value = co_await std::move(inner);
                } catch (const FanControlError& error) {
                    out->failure = error.failure;
                }
                out->done = true;
            }(std::move(request), outcome));
        queue.runUntilIdle();
        return outcome;
    }
};

TEST(SystemFanControlClientTest, StatusesMapToFailures) {
    EXPECT_EQ(SystemFanControlClient::failureForStatus(0), std::nullopt);
    EXPECT_EQ(SystemFanControlClient::failureForStatus(1), FanControlFailure::unavailable);
    EXPECT_EQ(SystemFanControlClient::failureForStatus(2), FanControlFailure::releaseFailed);
    EXPECT_EQ(SystemFanControlClient::failureForStatus(3), FanControlFailure::curveExpired);
    // An unknown status counts as a failure, never as success.
    EXPECT_EQ(SystemFanControlClient::failureForStatus(-4), FanControlFailure::unavailable);
}

TEST(SystemFanControlClientTest, BeginCurveNeedsASessionOfOneOrMore) {
    struct Case {
        std::int64_t status, session;
        std::optional<FanControlFailure> failure;
    };
    // A status of 0 is not enough: with session 0 the call still fails. A status other than 0
    // decides by itself, so status 2 with session 9 ends as releaseFailed although 9 would be a
    // usable session.
    for (const Case c : {Case{0, 5, std::nullopt}, Case{0, 0, FanControlFailure::unavailable},
                         Case{3, 0, FanControlFailure::curveExpired}, Case{2, 9, FanControlFailure::releaseFailed}}) {
        // A new harness per case, so the request is at position 0 each time.
        ClientHarness h;
        auto outcome = h.start(h.client->beginCurve(4));
        ASSERT_EQ(h.helper.requests.size(), 1u);
        EXPECT_EQ(h.helper.requests[0].method, FanControlMethod::beginCurve);
        EXPECT_EQ(h.helper.requests[0].arguments[0], 4);
        h.helper.answer(0, c.status, c.session);
        h.queue.runUntilIdle();
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(outcome->failure, c.failure);
        if (!c.failure) {
            EXPECT_EQ(outcome->value, c.session);
        }
    }
}

TEST(SystemFanControlClientTest, ATimeOutFailsEveryOutstandingRequestAndReportsTheLossOnce) {
    ClientHarness h;
    auto first = h.start(h.client->hold(0, 3000));
    // Puts the two requests 3 seconds apart. After the next 5 seconds the first is 8 seconds old
    // and the second 5, and the time-out of the first takes the second down with it.
    h.queue.advance(3s);
    auto second = h.start(h.client->updateCurve(1, 7, 2, 1000, 2400));
    // The wire order is fan, session, sequence, capture time, rpm.
    EXPECT_EQ(h.helper.requests[1].arguments, (std::array<std::int64_t, 5>{1, 7, 2, 1000, 2400}));
    h.queue.advance(5s);
    EXPECT_TRUE(first->done);
    EXPECT_TRUE(second->done);
    EXPECT_EQ(first->failure, FanControlFailure::timedOut);
    EXPECT_EQ(second->failure, FanControlFailure::timedOut);
    // Two requests failed but one connection was lost, so the handler runs once.
    EXPECT_EQ(h.lost, 1);
    EXPECT_TRUE(h.helper.connections.back()->closed);
    EXPECT_FALSE(h.client->isConnected());

    // A late reply, and the old connection's own end, change nothing.
    h.helper.connections.back()->events.reply({h.helper.requests[0].requestID, {0, 0}});
    h.helper.connections.back()->events.ended();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.lost, 1);

    auto next = h.start(h.client->release(2));
    EXPECT_EQ(h.helper.connections.size(), 2u) << "the next request opens a new connection";
    // Position 2, because the two requests from the first connection are still in the list.
    h.helper.answer(2, 0);
    h.queue.runUntilIdle();
    EXPECT_EQ(next->failure, std::nullopt);
}

TEST(SystemFanControlClientTest, TheEndOfTheConnectionFailsRequestsAsLost) {
    ClientHarness h;
    auto outcome = h.start(h.client->releaseAll());
    // An end without a notice before it counts as a loss, even though the client may open a new
    // connection afterwards.
    h.helper.connections.back()->events.ended();
    h.queue.runUntilIdle();
    EXPECT_EQ(outcome->failure, FanControlFailure::connectionLost);
    EXPECT_EQ(h.lost, 1);

    auto dropped = h.start(h.client->hold(0, 2000));
    // The client's own disconnect fails the waiting request in the same way but leaves the loss
    // count at 1.
    h.client->disconnect();
    h.queue.runUntilIdle();
    EXPECT_EQ(dropped->failure, FanControlFailure::connectionLost);
    EXPECT_EQ(h.lost, 1) << "disconnecting does not report a loss";
}

TEST(SystemFanControlClientTest, TheHelpersIdleCloseIsNoLossAndWhatItHadNotReadGoesOutAgain) {
    ClientHarness h;
    auto release = h.start(h.client->releaseAll());
    // Delivered when the next start runs the queue, so the release is settled before the notice
    // arrives and is not sent again.
    h.helper.answer(0, 0);
    auto hold = h.start(h.client->hold(1, 2000));  // crossed the helper's close: never read
    const auto idle = h.helper.connections.back();
    // The notice has to come before the end: it is what marks the end as planned. In the test
    // above, ended alone was counted as a loss.
    idle->events.reply(shared::idleCloseNotice);
    idle->events.ended();
    h.queue.runUntilIdle();
    EXPECT_EQ(release->failure, std::nullopt);
    EXPECT_FALSE(hold->done);
    EXPECT_EQ(h.lost, 0);
    EXPECT_TRUE(idle->closed);
    ASSERT_EQ(h.helper.connections.size(), 2u) << "the unread hold goes out on a new connection";
    ASSERT_EQ(h.helper.requests.size(), 3u);
    // The hold is sent again unchanged and the caller notices nothing: its task is still the one
    // that waits.
    EXPECT_EQ(h.helper.requests[2], h.helper.requests[1]);
    // Status 1 is a failure, which shows that the answer to the second sending reaches the
    // original caller.
    h.helper.answer(2, 1);
    h.queue.runUntilIdle();
    EXPECT_EQ(hold->failure, FanControlFailure::unavailable);

    // With nothing waiting the notice only drops the connection; the next request opens one.
    h.helper.connections.back()->events.reply(shared::idleCloseNotice);
    h.queue.runUntilIdle();
    EXPECT_FALSE(h.client->isConnected());
    EXPECT_EQ(h.helper.connections.size(), 2u);
    EXPECT_EQ(h.lost, 0);
}

TEST(SystemFanControlClientTest, AnUnwritableRequestFailsAloneAndKeepsTheConnection) {
    ClientHarness h;
    // The connection exists but takes no data. The request gets the same failure as after a loss,
    // yet the connection stays open and no loss is reported.
    h.helper.refuseWrites = true;
    auto outcome = h.start(h.client->release(1));
    EXPECT_EQ(outcome->failure, FanControlFailure::connectionLost);
    EXPECT_TRUE(h.client->isConnected());
    EXPECT_EQ(h.lost, 0);
}

TEST(SystemFanControlClientTest, WithoutTheServiceReleasesSucceedUntilControlWasAsked) {
    ClientHarness h;
    h.registration = HelperRegistrationStatus::notFound;
    // With no service and no control asked for, there is nothing to undo, so a release succeeds
    // without being sent.
    EXPECT_EQ(h.start(h.client->release(0))->failure, std::nullopt);
    EXPECT_EQ(h.start(h.client->updateCurve(0, 1, 1, 1, 1200))->failure, FanControlFailure::unavailable);
    EXPECT_TRUE(h.helper.connections.empty()) << "nothing is sent and no connection is made";

    // The hold fails, but asking already counts. From here on a release that cannot reach the
    // helper must fail, because a fan might still be under control.
    EXPECT_EQ(h.start(h.client->hold(0, 2000))->failure, FanControlFailure::unavailable);
    EXPECT_TRUE(h.client->hasRequestedControl());
    EXPECT_EQ(h.start(h.client->releaseAll())->failure, FanControlFailure::releaseFailed);

    h.registration = HelperRegistrationStatus::enabled;
    auto release = h.start(h.client->releaseAll());
    // Position 0: none of the earlier requests was sent, so this release is the first one
    // recorded.
    h.helper.answer(0, 0);
    h.queue.runUntilIdle();
    EXPECT_EQ(release->failure, std::nullopt);
    EXPECT_FALSE(h.client->hasRequestedControl()) << "a confirmed release of all fans clears it";
    h.registration = HelperRegistrationStatus::notRegistered;
    // With the mark cleared, a release without the service succeeds again, as at the start.
    EXPECT_EQ(h.start(h.client->release(0))->failure, std::nullopt);
}

// The socket form: the helper's end must run as the required user before anything is sent.
class SocketServer {
public:
    // The socket is listening when the constructor returns, so a client may connect before
    // serveOne has started; the connection waits in the backlog.
    explicit SocketServer(const std::string& path, int backlog = 4) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A path longer than sun_path is cut off, so keep socket paths short.
        std::snprintf(address_.sun_path, sizeof address_.sun_path, "%s", path.c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_), 0);
        EXPECT_EQ(listen(listener_, backlog), 0);
    }
    ~SocketServer() { close(listener_); }

    // A non-blocking connect, as a process flooding the socket makes; -1 with errno when refused.
    int connectWithoutWaiting() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0) return fd;
        // Saved because close may overwrite errno, which the caller reads to learn why the connect
        // failed.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }

    // Once released (at once unless held), takes and closes the first dropped connections
    // waiting, then accepts one client and answers each request with status 0 and the request's
    // first argument. A held server waits for release() for a minute at most, then goes on anyway.
    void serveOne(std::size_t requests, int dropped = 0, bool held = false) {
        thread_ = std::jthread([this, requests, dropped, held] {
            // Without held the semaphore is not touched. If the minute runs out, the server notes
            // it and goes on, so a test fails on the flag instead of hanging.
            if (held && !released_.try_acquire_for(std::chrono::minutes(1))) gaveUpWaiting_ = true;
            // Waiting connections are accepted oldest first, so those made before the client's are
            // the ones taken here.
            for (int i = 0; i < dropped; ++i) close(accept(listener_, nullptr, nullptr));
            const int client = accept(listener_, nullptr, nullptr);
            // A stream socket does not keep message borders: one read may bring part of a frame or
            // several, so the assembler cuts the bytes into whole frames.
            shared::FrameAssembler frames(shared::requestFrameSize);
            std::size_t answered = 0;
            std::uint8_t buffer[256];
            while (answered < requests) {
                const ssize_t count = read(client, buffer, sizeof buffer);
                // Zero means the client closed its end and a negative count is an error. Either
                // one ends the loop, so a client that sends nothing does not leave the thread
                // waiting here.
                if (count <= 0) break;
                frames.append(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
                while (auto frame = frames.next()) {
                    auto request = shared::decodeRequest(
                        std::span<const std::uint8_t, shared::requestFrameSize>(frame->data(), frame->size()));
                    // A frame that cannot be decoded gets no reply and does not count as answered.
                    if (!request) continue;
                    // Echoing the first argument makes the result predictable: beginCurve(6) comes
                    // back as session 6.
                    const auto reply = shared::encodeReply({request->requestID, {0, request->arguments[0]}});
                    (void)write(client, reply.data(), reply.size());
                    ++answered;
                }
            }
            close(client);
        });
    }

    void release() { released_.release(); }
    // Whether a held server went on without being released.
    bool gaveUpWaiting() const { return gaveUpWaiting_; }

private:
    sockaddr_un address_{.sun_family = AF_UNIX, .sun_path = {}};
    int listener_ = -1;
    // Starts at 0, so a held server blocks. A release that comes before the thread gets to its
    // wait is kept, not lost.
    std::binary_semaphore released_{0};
    // Atomic because the server thread sets it while the test thread reads it.
    std::atomic<bool> gaveUpWaiting_{false};
    // Declared last so that it is destroyed, and thereby joined, before the semaphore and the flag
    // its thread uses.
    std::jthread thread_;
};

// Runs the queue (replies arrive from the connection's thread) until the task ends, for as long as
// a busy machine may need: two minutes at most.
void runUntilDone(platform::ManualMainQueue& queue, const platform::TaskHandle& task) {
    // Giving up returns normally, so callers must check isDone afterwards. The steady clock keeps
    // the limit independent of changes to the system time.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!task.isDone() && std::chrono::steady_clock::now() < giveUpAt) {
        queue.runUntilIdle();
        // Gives the connection's thread time to post its reply instead of spinning on an idle
        // queue.
        std::this_thread::sleep_for(10ms);
    }
}

platform::Task<HelperRegistrationStatus> enabled() {
    co_return HelperRegistrationStatus::enabled;
}

TEST(UnixSocketHelperConnectionTest, RequestsGoOverTheSocketOnlyToTheRequiredUser) {
    struct Case {
        uid_t required;
        bool served;
    };
    // The server runs in this process, so its user is geteuid(). Requiring that user is served;
    // requiring the next higher id must be refused.
    for (const Case c : {Case{geteuid(), true}, Case{geteuid() + 1, false}}) {
        // A new directory per case, because bind fails on a path that already exists and the
        // server leaves its socket file behind.
        testing::TemporaryDirectory directory;
        const std::string path = (directory.path() / "helper.sock").string();
        SocketServer server(path);
        // The thread ends after one reply, or at the end of the stream when the client turns the
        // server down and closes.
        server.serveOne(1);
        platform::ManualMainQueue queue;
        auto client = std::make_shared<SystemFanControlClient>(
            queue, [] { return enabled(); }, platform::unixSocketHelperConnector(queue, path, c.required));
        int lost = 0;
        client->setConnectionLost([&lost] { ++lost; });
        auto session = std::make_shared<std::optional<std::int64_t>>();
        auto failure = std::make_shared<std::optional<FanControlFailure>>();
        auto handle =
            platform::spawn(queue,
                            [](SystemFanControlClient* client, std::shared_ptr<std::optional<std::int64_t>> session,
                               std::shared_ptr<std::optional<FanControlFailure>> failure) -> platform::Task<void> {
                                try {
                                    *session = co_await client->beginCurve(6);
                                } catch (const FanControlError& error) {
                                    *failure = error.failure;
                                }
                            }(client.get(), session, failure));
        // The refused case ends as well: the task finishes with a failure instead of waiting for a
        // reply.
        runUntilDone(queue, handle);
        ASSERT_TRUE(handle.isDone());
        if (c.served) {
            EXPECT_EQ(*session, 6) << "the server echoes the fan id as the session";
        } else {
            EXPECT_EQ(*failure, FanControlFailure::connectionLost) << "an untrusted peer is told nothing";
            EXPECT_EQ(lost, 1);
        }
        client->disconnect();
    }
}

TEST(UnixSocketHelperConnectionTest, AFullBacklogIsWaitedOutOffTheMainThread) {
    testing::TemporaryDirectory directory;
    const std::string path = (directory.path() / "helper.sock").string();
    // A backlog of one, taken by a connection the server is slow to accept, as under a flood:
    // a connect without waiting is refused with EAGAIN until the server takes it.
    SocketServer server(path, 0);
    // Takes the only place in the backlog and stays open until the end of the test, so the client
    // finds the queue full.
    const int waiting = server.connectWithoutWaiting();
    ASSERT_GE(waiting, 0);
    // Proves that the backlog is full. Otherwise the client could connect at once and the test
    // would pass without any waiting.
    ASSERT_EQ(server.connectWithoutWaiting(), -1);
    ASSERT_EQ(errno, EAGAIN);
    // Held until released, then it drops one connection, the one made above, which leaves the next
    // accept for the client.
    server.serveOne(1, 1, /*held*/ true);

    platform::ManualMainQueue queue;
    auto client = std::make_shared<SystemFanControlClient>(
        queue, [] { return enabled(); }, platform::unixSocketHelperConnector(queue, path, geteuid()));
    auto session = std::make_shared<std::optional<std::int64_t>>();
    auto handle = platform::spawn(queue,
                                  [](SystemFanControlClient* client,
                                     std::shared_ptr<std::optional<std::int64_t>> session) -> platform::Task<void> {
                                      *session = co_await client->beginCurve(4);
                                  }(client.get(), session));
    // Had the connect waited on this thread, the server would have had to give up being held.
    server.release();
    runUntilDone(queue, handle);
    ASSERT_TRUE(handle.isDone());
    // The flag is set only if the minute ran out before release was called, that is, if this
    // thread was blocked in between.
    EXPECT_FALSE(server.gaveUpWaiting()) << "the wait is not on the main thread";
    // The server echoes the fan id 4 as the session, so the request made it through after the
    // wait.
    EXPECT_EQ(*session, 4) << "served once the backlog had room";
    client->disconnect();
    close(waiting);
}

}  // namespace
}  // namespace pelorix
