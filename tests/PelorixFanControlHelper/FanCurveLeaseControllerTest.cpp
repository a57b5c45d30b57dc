/*
 * Checks the rules by which a fan curve keeps control of a fan: beginning gives a numbered session
 * with a time-limited lease, updates must be newer than the last and recent enough, and leases
 * that run out are swept. The fixture gives the controller a clock and three hardware actions that
 * write down each call, so a test sees both the lease kept and what reached the hardware. Time
 * moves only when a test changes it or a hold is set to take a while. A release that fails blocks
 * new control until every fan has been released.
 */
#include "PelorixFanControlHelper/FanCurveLeaseController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/smc/AppleSMCFailure.h"
#include "tests/PelorixFanControlHelper/HelperTestSupport.h"

namespace pelorix::helper {
namespace {

using testing::leaseErrorOf;

// A controller over recorded hardware actions; each action can be made to fail.
class FanCurveLeaseControllerTest : public ::testing::Test {
protected:
    // The lambdas capture the fixture and read its members when called, so a flag or time changed
    // in a test applies from the next call on.
    FanCurveLeaseController controller{
        [this] { return now; },
        {
            [this](std::int64_t fan, std::int64_t rpm) {
                // Each action notes its call before it may throw, so failed attempts appear in the
                // list too.
                calls.push_back("hold " + std::to_string(fan) + " " + std::to_string(rpm));
                if (holdFails) throw smc::AppleSMCError(smc::AppleSMCFailure::writeFailed);
                now += holdTakes;
            },
            [this](std::int64_t fan) {
                calls.push_back("release " + std::to_string(fan));
                if (releaseFails) throw smc::AppleSMCError(smc::AppleSMCFailure::writeFailed);
            },
            [this] {
                calls.push_back("releaseAll");
                if (releaseAllFails) throw smc::AppleSMCError(smc::AppleSMCFailure::writeFailed);
            },
        }};

    std::int64_t now = 1'000'000;
    // Milliseconds that a successful hold adds to the clock, standing for slow hardware.
    std::int64_t holdTakes = 0;
    bool holdFails = false;
    bool releaseFails = false;
    bool releaseAllFails = false;
    std::vector<std::string> calls;
};

TEST_F(FanCurveLeaseControllerTest, SessionsCountFromOneAndAreNeverReused) {
    EXPECT_EQ(controller.beginCurve(0), 1);
    EXPECT_EQ(controller.beginCurve(0), 2);
    EXPECT_EQ(controller.beginCurve(3), 3);
    controller.releaseAll();
    EXPECT_EQ(controller.beginCurve(0), 4);
    // Releasing all fans dropped the leases but not the count, so the next session is 4. A fresh
    // lease runs for 15000 ms, and its sequence and sample time of -1 mean that no update has been
    // accepted yet.
    EXPECT_EQ(controller.leases().at(0), (FanCurveLease{4, now + 15000, -1, -1, std::nullopt}));
    EXPECT_EQ(calls, std::vector<std::string>{"releaseAll"});  // beginning touches no hardware
}

TEST_F(FanCurveLeaseControllerTest, BeginRefusesFanIDsOutOfRange) {
    EXPECT_EQ(leaseErrorOf([&] { controller.beginCurve(-1); }), FanCurveLeaseError::invalidCommand);
    EXPECT_EQ(leaseErrorOf([&] { controller.beginCurve(10); }), FanCurveLeaseError::invalidCommand);
    // Refused calls use up no session number, so the first accepted one still gets 1.
    EXPECT_EQ(controller.beginCurve(9), 1);
}

TEST_F(FanCurveLeaseControllerTest, SampleAgeBoundary) {
    const auto session = controller.beginCurve(0);
    // A sample exactly 15000 ms old is too old; 14999 ms still counts.
    EXPECT_EQ(leaseErrorOf([&] { controller.updateCurve(0, session, 1, now - 15000, 2000); }),
              FanCurveLeaseError::expired);
    controller.updateCurve(0, session, 1, now - 14999, 2000);
    // The lease is measured from when the sample was taken, not from when it arrived. This one
    // therefore ends 1 ms from now, sooner than the fresh lease it replaces.
    EXPECT_EQ(controller.leases().at(0), (FanCurveLease{session, now - 14999 + 15000, 1, now - 14999, 2000}));
}

TEST_F(FanCurveLeaseControllerTest, RefusedUpdatesLeaveTheLeaseAlone) {
    const auto session = controller.beginCurve(0);
    controller.updateCurve(0, session, 5, now - 100, 2000);
    // The accepted state has sequence 5 and a sample taken 100 ms ago. Each case below breaks one
    // rule against it and keeps the other values acceptable, so the expected error has a single
    // cause.
    const FanCurveLease accepted = controller.leases().at(0);

    struct Case {
        const char* name;
        std::int64_t session, sequence, capturedAt, rpm;
        FanCurveLeaseError expected;
    };
    const Case cases[] = {
        {"other session", session + 1, 6, now - 50, 2000, FanCurveLeaseError::expired},
        {"same sequence", session, 5, now - 50, 2000, FanCurveLeaseError::expired},
        {"older sequence", session, 4, now - 50, 2000, FanCurveLeaseError::expired},
        {"same capture", session, 6, now - 100, 2000, FanCurveLeaseError::expired},
        {"capture in the future", session, 6, now + 1, 2000, FanCurveLeaseError::expired},
        {"rpm 0", session, 6, now - 50, 0, FanCurveLeaseError::invalidCommand},
        {"rpm 100001", session, 6, now - 50, 100001, FanCurveLeaseError::invalidCommand},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leaseErrorOf([&] { controller.updateCurve(0, c.session, c.sequence, c.capturedAt, c.rpm); }),
                  c.expected)
            << c.name;
        EXPECT_EQ(controller.leases().at(0), accepted) << c.name;
    }
    // Fan 1 never began a curve; a missing lease is reported like one that ran out.
    EXPECT_EQ(leaseErrorOf([&] { controller.updateCurve(1, 1, 1, now, 2000); }), FanCurveLeaseError::expired);
}

TEST_F(FanCurveLeaseControllerTest, HardwareIsHeldOnlyWhenTheSpeedChanges) {
    const auto session = controller.beginCurve(2);
    // Sample times must increase, hence now - 2, now - 1 and now. The speeds 1 and 100000 are the
    // ends of the accepted range, and the repeated 1 renews the lease without a second hold.
    controller.updateCurve(2, session, 1, now - 2, 1);
    controller.updateCurve(2, session, 2, now - 1, 1);
    controller.updateCurve(2, session, 3, now, 100000);
    EXPECT_EQ(calls, (std::vector<std::string>{"hold 2 1", "hold 2 100000"}));
}

TEST_F(FanCurveLeaseControllerTest, FailedHoldPassesItsErrorThroughAndKeepsTheLease) {
    const auto session = controller.beginCurve(0);
    const FanCurveLease fresh = controller.leases().at(0);
    holdFails = true;
    try {
        controller.updateCurve(0, session, 1, now, 2000);
        ADD_FAILURE() << "update went through";
    } catch (const smc::AppleSMCError& error) {
        EXPECT_EQ(error.failure(), smc::AppleSMCFailure::writeFailed);
    }
    // The whole lease is unchanged, including sequence and sample time, so the failed update does
    // not count as accepted.
    EXPECT_EQ(controller.leases().at(0), fresh);
}

TEST_F(FanCurveLeaseControllerTest, SampleThatAgesOutWhileHoldingReleasesTheFan) {
    const auto session = controller.beginCurve(0);
    // The sample is 14900 ms old on arrival and passes, but 15100 ms old once the hold returns. As
    // the fan has already been set by then, it has to be released again.
    holdTakes = 200;
    EXPECT_EQ(leaseErrorOf([&] { controller.updateCurve(0, session, 1, now - 14900, 2000); }),
              FanCurveLeaseError::expired);
    EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 2000", "release 0"}));
    EXPECT_TRUE(controller.leases().empty());
}

TEST_F(FanCurveLeaseControllerTest, SweepReleasesLeasesThatRanOut) {
    controller.beginCurve(0);
    now += 1;
    controller.beginCurve(1);
    // The clock has moved 1 + 14999 = 15000 ms since fan 0 began. Fan 1 began 1 ms later and so
    // has 1 ms left.
    now += 14999;  // fan 0's lease ends exactly now
    controller.expireStaleLeases();
    EXPECT_EQ(calls, std::vector<std::string>{"release 0"});
    EXPECT_EQ(controller.leases().count(1), 1u);
}

TEST_F(FanCurveLeaseControllerTest, HoldEndsTheSessionOfItsFan) {
    const auto session = controller.beginCurve(0);
    holdFails = true;
    EXPECT_THROW(controller.hold(0, 1500), smc::AppleSMCError);
    // The session ends even though the hold itself failed, so a curve cannot carry on after a
    // fixed speed was asked for.
    EXPECT_TRUE(controller.leases().empty());
    holdFails = false;
    EXPECT_EQ(leaseErrorOf([&] { controller.updateCurve(0, session, 1, now, 2000); }), FanCurveLeaseError::expired);
}

TEST_F(FanCurveLeaseControllerTest, FailedReleaseBlocksNewControlUntilReleaseAllSucceeds) {
    releaseFails = true;
    // Fan 4 has no lease, yet its release still goes to the hardware, and the failure then blocks
    // control of the other fans as well.
    EXPECT_EQ(leaseErrorOf([&] { controller.release(4); }), FanCurveLeaseError::releaseFailed);
    EXPECT_TRUE(controller.releaseUnconfirmed());
    EXPECT_EQ(leaseErrorOf([&] { controller.hold(0, 1500); }), FanCurveLeaseError::releaseFailed);

    EXPECT_EQ(leaseErrorOf([&] { controller.beginCurve(0); }), FanCurveLeaseError::releaseFailed);

    // Only a sweep, which then releases every fan, makes it good.
    releaseAllFails = true;
    EXPECT_EQ(leaseErrorOf([&] { controller.expireStaleLeases(); }), FanCurveLeaseError::releaseFailed);
    EXPECT_TRUE(controller.releaseUnconfirmed());
    releaseAllFails = false;
    // There are no leases to sweep here; the sweep retries the release of every fan because one is
    // still unconfirmed.
    controller.expireStaleLeases();
    EXPECT_FALSE(controller.releaseUnconfirmed());
    // The begin refused while control was blocked took no session number.
    EXPECT_EQ(controller.beginCurve(0), 1);
}

TEST_F(FanCurveLeaseControllerTest, FailedSweepKeepsUnvisitedLeases) {
    controller.beginCurve(0);
    controller.beginCurve(1);
    now += 15000;
    releaseFails = true;
    EXPECT_EQ(leaseErrorOf([&] { controller.expireStaleLeases(); }), FanCurveLeaseError::releaseFailed);
    // The sweep stops at the first release that fails. The lease it was working on is gone, and
    // the other stays although it has run out as well.
    EXPECT_EQ(controller.leases().size(), 1u);
    EXPECT_TRUE(controller.releaseUnconfirmed());
}

TEST_F(FanCurveLeaseControllerTest, ShuttingDownRefusesControlButStillReleases) {
    controller.beginShuttingDown();
    EXPECT_EQ(leaseErrorOf([&] { controller.beginCurve(0); }), FanCurveLeaseError::invalidCommand);
    // No lease exists here, which would otherwise be reported as expired. Shutting down is checked
    // before the lease is looked up.
    EXPECT_EQ(leaseErrorOf([&] { controller.updateCurve(0, 1, 1, now, 2000); }), FanCurveLeaseError::invalidCommand);
    EXPECT_EQ(leaseErrorOf([&] { controller.hold(0, 2000); }), FanCurveLeaseError::invalidCommand);
    controller.release(0);
    controller.releaseAll();
    // The refused calls left no trace in the list, so none of them reached the hardware.
    EXPECT_EQ(calls, (std::vector<std::string>{"release 0", "releaseAll"}));
}

}  // namespace
}  // namespace pelorix::helper
