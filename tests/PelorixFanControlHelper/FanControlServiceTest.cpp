/*
 * Checks how the service admits, orders and answers its client's requests, and when it asks for
 * the helper to exit. Admitted work waits in a manual queue until runAll, so a test can tell what
 * is decided on arrival from what is decided when the work runs. Answers are filed under the
 * number each test gives its request, and a missing number means no answer yet. Time stands still
 * unless a test advances the clock, and expiry ticks and idle checks happen only when called.
 */
#include "PelorixFanControlHelper/FanControlService.h"

#include <gtest/gtest.h>

#include <map>

#include "shared/smc/fake/FakeSMC.h"
#include "shared/FanControlIdentity.h"
#include "tests/PelorixFanControlHelper/HelperTestSupport.h"

namespace pelorix::helper {
namespace {

using namespace std::chrono_literals;
using shared::FanControlReply;

// The first number is the outcome. The second carries a value where a reply has one, such as the
// session of a begun curve, and is 0 otherwise.
constexpr FanControlReply carriedOut{0, 0};
constexpr FanControlReply failedAndReleased{1, 0};
constexpr FanControlReply releaseFailed{2, 0};
constexpr FanControlReply notCarriedOut{3, 0};

// Counts how often the service drops its client.
class RecordingConnection final : public ClientConnection {
public:
    void invalidate() override { ++invalidations; }
    int invalidations = 0;
};

class FanControlServiceTest : public ::testing::Test {
protected:
    // The reply of each numbered request; absent until it arrives.
    shared::FanControlReplyHandler replyTo(int request) {
        // Each request must be answered exactly once. A second answer fails the test, while a
        // missing one shows up when the test looks for its number.
        return [this, request](FanControlReply reply) {
            EXPECT_FALSE(replies.contains(request)) << "request " << request << " answered twice";
            replies[request] = reply;
        };
    }

    std::vector<std::string> acceptedKeys() const { return testing::acceptedKeys(*smc); }

    testing::VirtualHelperClock clock;
    testing::ManualWorkQueue queue;
    std::shared_ptr<smc::FakeSMC> smc = smc::FakeSMC::withFans(4);
    int exits = 0;
    // The exit action only counts, so the test process keeps running and a test can check both
    // that an exit came and that it came once. The queue, clock and fake are declared earlier
    // because this initializer uses them.
    FanControlService service{{queue, clock, smc::fakeSMCOpener(smc), [this] { ++exits; }}};
    std::map<int, FanControlReply> replies;
};

TEST_F(FanControlServiceTest, AcceptsOnlyItsFirstClient) {
    EXPECT_TRUE(service.acceptConnection(std::make_shared<RecordingConnection>()));
    EXPECT_FALSE(service.acceptConnection(std::make_shared<RecordingConnection>()));
}

TEST_F(FanControlServiceTest, VersionIsAnsweredAtOnceEvenWithAFullQueue) {
    // Sixteen operations fill the queue. As it is not run, the single reply found below must be
    // the version's.
    for (int i = 0; i < 16; ++i) service.beginCurve(0, replyTo(i));
    service.version(replyTo(100));
    EXPECT_EQ(replies.at(100), (FanControlReply{2, shared::helperBuildNumber()}));
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(FanControlServiceTest, FanIDsOutOfRangeAreAnsweredAtOnceWithoutQueueing) {
    // Fan numbers run from 0 to 9, so -1 and 10 are the nearest values outside. The reply is the
    // one for a failed and released fan, although no release is queued.
    service.holdFan(-1, 1500, replyTo(1));
    service.holdFan(10, 1500, replyTo(2));
    service.beginCurve(10, replyTo(3));
    service.updateCurve(INT64_MIN, 1, 1, 1, 1, replyTo(4));
    service.releaseFan(10, replyTo(5));
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(replies.at(i), failedAndReleased) << i;
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(service.pendingOperations(), 0);
}

TEST_F(FanControlServiceTest, SeventeenthOperationIsRefusedButReleasesAreStillAdmitted) {
    // The remainder keeps the fan numbers within 0 to 9 while 16 requests are made.
    for (int i = 1; i <= 16; ++i) service.beginCurve(i % 10, replyTo(i));
    service.holdFan(0, 1500, replyTo(17));
    EXPECT_EQ(replies.at(17), notCarriedOut);
    // Releases are exempt from the limit of 16, so a client can hand fans back even when the queue
    // is full. This one brings the pending count to 17.
    service.releaseFan(3, replyTo(18));
    EXPECT_FALSE(replies.contains(18));
    EXPECT_EQ(service.pendingOperations(), 17);

    queue.runAll();
    EXPECT_EQ(replies.at(18), carriedOut);
    EXPECT_EQ(service.pendingOperations(), 0);
}

TEST_F(FanControlServiceTest, BeginRepliesWithItsSession) {
    // Beginning again on the same fan succeeds and gives a new session number.
    service.beginCurve(1, replyTo(1));
    service.beginCurve(1, replyTo(2));
    queue.runAll();
    EXPECT_EQ(replies.at(1), (FanControlReply{0, 1}));
    EXPECT_EQ(replies.at(2), (FanControlReply{0, 2}));
}

TEST_F(FanControlServiceTest, HoldFailsIntoAReleaseOfEveryFan) {
    service.holdFan(1, 1500, replyTo(1));
    queue.runAll();
    EXPECT_EQ(replies.at(1), failedAndReleased);
    // One failed hold on fan 1 releases all four fans, with the fan test key cleared once at the
    // end.
    EXPECT_EQ(acceptedKeys(),
              (std::vector<std::string>{"F0Md", "F0Tg", "F1Md", "F1Tg", "F2Md", "F2Tg", "F3Md", "F3Tg", "Ftst"}));
}

TEST_F(FanControlServiceTest, FirstCurveUpdateFailsIntoAReleaseOfEveryFan) {
    service.beginCurve(0, replyTo(1));
    queue.runAll();
    // Session, sequence, sample time and speed are all acceptable here, so the update gets as far
    // as the hardware and fails there. Fan 3 was never controlled, and its cleared mode shows that
    // every fan was released.
    service.updateCurve(0, 1, 1, clock.milliseconds(), 2000, replyTo(2));
    queue.runAll();
    EXPECT_EQ(replies.at(2), failedAndReleased);
    EXPECT_EQ(smc->value("F3Md"), std::vector<std::uint8_t>{0});
}

TEST_F(FanControlServiceTest, FailedReleaseAfterAFailureAnswersReleaseFailed) {
    smc->refuseWrites = true;
    service.holdFan(0, 1500, replyTo(1));
    // Admitting a release is enough to overtake the earlier hold. The hold is answered as not
    // carried out and does not reach the hardware, while the release runs and fails on the refused
    // writes.
    service.releaseAll(replyTo(2));
    queue.runAll();
    EXPECT_EQ(replies.at(1), notCarriedOut);  // overtaken by the release before it ran
    EXPECT_EQ(replies.at(2), releaseFailed);

    service.releaseFan(0, replyTo(3));
    queue.runAll();
    EXPECT_EQ(replies.at(3), releaseFailed);
}

TEST_F(FanControlServiceTest, ReleaseOfOneFanSupersedesOnlyThatFan) {
    service.beginCurve(3, replyTo(1));
    service.beginCurve(2, replyTo(2));
    service.releaseFan(2, replyTo(3));
    service.beginCurve(2, replyTo(4));  // admitted after the release: not overtaken
    queue.runAll();
    // The overtaken begin uses up no session number: fan 3 gets session 1, and the later begin on
    // fan 2 gets session 2.
    EXPECT_EQ(replies.at(1), (FanControlReply{0, 1}));
    EXPECT_EQ(replies.at(2), notCarriedOut);
    EXPECT_EQ(replies.at(3), carriedOut);
    EXPECT_EQ(replies.at(4), (FanControlReply{0, 2}));
}

TEST_F(FanControlServiceTest, DuplicateReleaseIsRefusedYetStillSupersedes) {
    service.releaseFan(2, replyTo(1));
    service.beginCurve(2, replyTo(2));
    // The first release of fan 2 is still pending, so this one is refused. It still overtakes the
    // begin admitted between the two, which the first release came too early to do.
    service.releaseFan(2, replyTo(3));
    EXPECT_EQ(replies.at(3), notCarriedOut);
    service.releaseAll(replyTo(4));
    service.releaseAll(replyTo(5));
    EXPECT_EQ(replies.at(5), notCarriedOut);
    queue.runAll();
    EXPECT_EQ(replies.at(1), carriedOut);
    EXPECT_EQ(replies.at(2), notCarriedOut);
    EXPECT_EQ(replies.at(4), carriedOut);
    EXPECT_EQ(service.pendingOperations(), 0);

    // Once the first release finished, a new one is admitted again.
    service.releaseFan(2, replyTo(6));
    queue.runAll();
    EXPECT_EQ(replies.at(6), carriedOut);
}

TEST_F(FanControlServiceTest, ExpiryTickSweepsARunOutLease) {
    service.beginCurve(1, replyTo(1));
    queue.runAll();
    // One millisecond short of the 15 s lease, so the first tick must leave the fan alone and the
    // second must release it.
    clock.advance(14999ms);
    service.handleExpiryTick();
    EXPECT_TRUE(smc->writes.empty());
    clock.advance(1ms);
    service.handleExpiryTick();
    EXPECT_EQ(acceptedKeys(), (std::vector<std::string>{"F1Md", "F1Tg", "Ftst"}));

    // The session ended with the sweep. A late update is answered as not carried out and does not
    // set off a release of every fan.
    service.updateCurve(1, 1, 1, clock.milliseconds(), 2000, replyTo(2));
    queue.runAll();
    EXPECT_EQ(replies.at(2), notCarriedOut);
    EXPECT_EQ(exits, 0);
}

TEST_F(FanControlServiceTest, DepartingClientEndsTheHelperAfterWhatWasQueued) {
    const auto connection = std::make_shared<RecordingConnection>();
    ASSERT_TRUE(service.acceptConnection(connection));
    service.beginCurve(0, replyTo(1));
    service.releaseFan(1, replyTo(2));
    // The client's end overtakes the queued begin but lets the queued release run. No request
    // released fan 0, so its cleared mode below comes from the release of every fan that precedes
    // the exit.
    service.connectionInvalidated();
    queue.runAll();
    EXPECT_EQ(replies.at(1), notCarriedOut);
    EXPECT_EQ(replies.at(2), carriedOut);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(smc->value("F0Md"), std::vector<std::uint8_t>{0});
}

TEST_F(FanControlServiceTest, TerminationWaitsUntilTheFansAreReleased) {
    service.releaseFan(0, replyTo(1));  // opens the SMC
    queue.runAll();
    // With writes refused, the release made on termination fails and so does the retry on the
    // tick. The helper must not exit while fans may still be under control.
    smc->refuseWrites = true;
    service.handleTermination();
    service.handleExpiryTick();
    EXPECT_EQ(exits, 0);

    // Shutting down refuses new control, answering with a release of every fan.
    smc->refuseWrites = false;
    service.beginCurve(0, replyTo(2));
    queue.runAll();
    EXPECT_EQ(replies.at(2), failedAndReleased);
    // The request's own release of every fan succeeded, but the exit waits for the next tick.
    EXPECT_EQ(exits, 0);

    service.handleExpiryTick();
    EXPECT_EQ(exits, 1);
}

TEST_F(FanControlServiceTest, TerminationWithoutAnySMCExitsAtOnce) {
    // No connection could ever be opened, so there is nothing to hand back and termination need
    // not wait for a release.
    smc->serviceUnavailable = true;
    service.holdFan(0, 1500, replyTo(1));
    queue.runAll();
    EXPECT_EQ(replies.at(1), releaseFailed);
    service.handleTermination();
    EXPECT_EQ(exits, 1);
}

TEST_F(FanControlServiceTest, FailedSweepDropsTheClientAndShutsDown) {
    const auto connection = std::make_shared<RecordingConnection>();
    ASSERT_TRUE(service.acceptConnection(connection));
    service.beginCurve(2, replyTo(1));
    queue.runAll();
    clock.advance(15s);
    smc->refuseWrites = true;
    // The lease has just run out and its release fails. The service drops the client and shuts
    // down, but exits only after a later tick has managed to release the fans.
    service.handleExpiryTick();
    EXPECT_EQ(connection->invalidations, 1);
    EXPECT_EQ(exits, 0);

    smc->refuseWrites = false;
    service.handleExpiryTick();
    EXPECT_EQ(exits, 1);
}

TEST_F(FanControlServiceTest, AClientIsClosedOnceItHasControlledNoFanForTheIdleLimitWhateverElseItSends) {
    // A separate service with an idle limit of 5 s. It shares the fixture's queue, clock, fake and
    // exit counter.
    FanControlService idleService{{queue, clock, smc::fakeSMCOpener(smc), [this] { ++exits; }}, 5s};
    ASSERT_TRUE(idleService.acceptConnection(std::make_shared<RecordingConnection>()));
    EXPECT_FALSE(idleService.closeIfIdle());

    // Version queries and releases every half limit do not keep it past the limit.
    clock.advance(2500ms);
    idleService.version(replyTo(1));
    idleService.releaseAll(replyTo(2));
    // Now exactly 5 s have passed since the client was accepted, so only the release still waiting
    // in the queue holds the close back.
    clock.advance(2500ms);
    EXPECT_FALSE(idleService.closeIfIdle()) << "not before the pending release has been answered";
    queue.runAll();
    idleService.version(replyTo(3));
    EXPECT_TRUE(idleService.closeIfIdle());
    EXPECT_FALSE(idleService.closeIfIdle()) << "closed once";
    EXPECT_EQ(replies.size(), 3u);
    EXPECT_EQ(exits, 0) << "the connection's end shuts the helper down, as for any client that leaves";
}

TEST_F(FanControlServiceTest, FanControlKeepsTheClientUntilTheIdleLimitAfterItEnds) {
    FanControlService idleService{{queue, clock, smc::fakeSMCOpener(smc), [this] { ++exits; }}, 5s};
    ASSERT_TRUE(idleService.acceptConnection(std::make_shared<RecordingConnection>()));
    clock.advance(4s);
    idleService.beginCurve(0, replyTo(1));
    queue.runAll();  // its lease runs until 19 s
    ASSERT_EQ(replies.at(1), (FanControlReply{0, 1}));

    // This brings the time to 18.9 s, 100 ms before the lease ends. The idle check made here is
    // the last one to find a lease, and the idle time counts from it.
    clock.advance(14900ms);
    idleService.handleExpiryTick();
    EXPECT_FALSE(idleService.closeIfIdle()) << "a curve lease keeps it, however silent";
    clock.advance(100ms);
    idleService.handleExpiryTick();  // the lease ran out and is swept
    EXPECT_FALSE(idleService.closeIfIdle());
    // Time is now 19 + 4.899 = 23.899 s. The limit falls at 18.9 + 5 = 23.9 s, so one more
    // millisecond closes the client.
    clock.advance(4899ms);
    EXPECT_FALSE(idleService.closeIfIdle());
    clock.advance(1ms);
    EXPECT_TRUE(idleService.closeIfIdle()) << "the limit after the last check that found the lease";
}

}  // namespace
}  // namespace pelorix::helper
