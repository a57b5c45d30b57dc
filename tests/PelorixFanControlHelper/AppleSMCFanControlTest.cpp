/*
 * Runs fan releases and target writes against a fake SMC that records each write, with a virtual
 * clock so that retries and time budgets pass without real waiting. A test first changes the
 * fake's keys or tells it to refuse writes, then calls the fan control and reads back which keys
 * were tried or accepted. The connection is opened by the first release, which is why some tests
 * release a fan before they look at a mode key or write a target.
 */
#include "PelorixFanControlHelper/AppleSMCFanControl.h"

#include <gtest/gtest.h>

#include "shared/smc/fake/FakeSMC.h"
#include "tests/PelorixFanControlHelper/HelperTestSupport.h"

namespace pelorix::helper {
namespace {

using namespace std::chrono_literals;
using testing::failureOf;
using Bytes = std::vector<std::uint8_t>;

// A target of zero as a four-byte float.
const Bytes floatZero{0, 0, 0, 0};

class AppleSMCFanControlTest : public ::testing::Test {
protected:
    // The fan control keeps using the fake its opener was made from, so swapping the fake means
    // building a new control as well. Settings made on the earlier fake are lost with it.
    void useSMC(std::shared_ptr<smc::FakeSMC> replacement) {
        smc = std::move(replacement);
        fans.emplace(smc::fakeSMCOpener(smc), clock);
    }

    std::vector<std::string> acceptedKeys() const { return testing::acceptedKeys(*smc); }

    // The clock and the fake are declared before the fan control because its initializer uses
    // both.
    testing::VirtualHelperClock clock;
    std::shared_ptr<smc::FakeSMC> smc = smc::FakeSMC::withFans(2);
    std::optional<AppleSMCFanControl> fans{std::in_place, smc::fakeSMCOpener(smc), clock};
};

TEST_F(AppleSMCFanControlTest, ReleaseFanClearsModeTargetAndFanTest) {
    fans->releaseFan(1);
    // The comparison covers the order too: mode first, then target, then the fan test key.
    EXPECT_EQ(smc->writes,
              (std::vector<smc::FakeSMCWrite>{{"F1Md", {0}, true}, {"F1Tg", floatZero, true}, {"Ftst", {0}, true}}));
    EXPECT_TRUE(fans->hasOpenedSMC());
}

TEST_F(AppleSMCFanControlTest, ModeKeySpellingFollowsF0md) {
    fans->releaseFan(0);  // opens the connection
    EXPECT_EQ(fans->modeKey(1), "F1Md");

    useSMC(smc::FakeSMC::withFans(2, "flt ", true));
    fans->releaseFan(1);
    // The spelling is taken from fan 0's key and applied to the other fans.
    EXPECT_EQ(fans->modeKey(1), "F1md");
    EXPECT_EQ(acceptedKeys(), (std::vector<std::string>{"F1md", "F1Tg", "Ftst"}));
}

TEST_F(AppleSMCFanControlTest, ValuesAlreadyInPlaceAreNotWrittenAgain) {
    // With mode and fan test already at zero, the target is the only key left to write.
    smc->keys["F0Md"].bytes = {0};
    smc->keys["Ftst"].bytes = {0};
    fans->releaseFan(0);
    EXPECT_EQ(acceptedKeys(), std::vector<std::string>{"F0Tg"});
}

TEST_F(AppleSMCFanControlTest, MissingFanTestKeyIsSkipped) {
    smc->keys.erase("Ftst");
    fans->releaseFan(0);
    EXPECT_EQ(acceptedKeys(), (std::vector<std::string>{"F0Md", "F0Tg"}));
}

TEST_F(AppleSMCFanControlTest, FanBeyondTheCountFailsWithoutWriting) {
    // Two fans have the indices 0 and 1, so 2 is the first one outside.
    EXPECT_EQ(failureOf([&] { fans->releaseFan(2); }), smc::AppleSMCFailure::writeFailed);
    EXPECT_EQ(failureOf([&] { fans->releaseFan(-1); }), smc::AppleSMCFailure::writeFailed);
    EXPECT_TRUE(smc->writes.empty());
}

TEST_F(AppleSMCFanControlTest, UnusableFanCountFailsEveryRelease) {
    // The counts are unusable for different reasons: not a whole number, too large, and negative.
    // The sp78 value is a signed 16-bit number over 256, so 0xFF00 is -256 / 256 = -1.
    const std::pair<const char*, Bytes> counts[] = {
        {"flt ", {0x00, 0x00, 0x20, 0x40}},  // 2.5
        {"ui8 ", {11}},
        {"sp78", {0xFF, 0x00}},  // -1
    };
    for (const auto& [type, bytes] : counts) {
        useSMC(smc::FakeSMC::withFans(2));
        smc->keys["FNum"] = {type, bytes};
        EXPECT_EQ(failureOf([&] { fans->releaseFan(0); }), smc::AppleSMCFailure::smcEnumerationUnavailable) << type;
        // The same bad count surfaces differently here: releasing one fan passes the enumeration
        // error on, while releasing all of them reports a failed write.
        EXPECT_EQ(failureOf([&] { fans->releaseAll(); }), smc::AppleSMCFailure::writeFailed) << type;
    }
    useSMC(smc::FakeSMC::withFans(2));
    smc->keys.erase("FNum");
    EXPECT_EQ(failureOf([&] { fans->releaseFan(0); }), smc::AppleSMCFailure::smcEnumerationUnavailable);
}

TEST_F(AppleSMCFanControlTest, WrongModeKeyStillClearsTheTargetAndFails) {
    // The first entry has the wrong type, the second the right type but two bytes instead of one.
    // In both cases the target is still cleared and the fan test key is left alone.
    const std::pair<const char*, Bytes> modes[] = {{"ui16", {0, 1}}, {"ui8 ", {1, 0}}};
    for (const auto& [type, bytes] : modes) {
        useSMC(smc::FakeSMC::withFans(2));
        smc->keys["F0Md"] = {type, bytes};
        EXPECT_EQ(failureOf([&] { fans->releaseFan(0); }), smc::AppleSMCFailure::writeFailed) << type;
        EXPECT_EQ(acceptedKeys(), std::vector<std::string>{"F0Tg"}) << type;
    }
}

TEST_F(AppleSMCFanControlTest, Fpe2TargetsAreFixedPointWithinTheirRange) {
    useSMC(smc::FakeSMC::withFans(1, "fpe2"));
    fans->releaseFan(0);
    EXPECT_EQ(smc->value("F0Tg"), (Bytes{0x00, 0x00}));

    const auto deadline = clock.now() + 2s;
    fans->writeTarget(0, 2000, deadline);
    // fpe2 keeps two fraction bits, so the stored number is the speed times 4: 2000 becomes 8000,
    // or 0x1F40. The largest whole speed is 16383, stored as 65532 or 0xFFFC; 16384 would need
    // 65536, which no longer fits 16 bits.
    EXPECT_EQ(smc->value("F0Tg"), (Bytes{0x1F, 0x40}));
    fans->writeTarget(0, 16383, deadline);
    EXPECT_EQ(smc->value("F0Tg"), (Bytes{0xFF, 0xFC}));
    EXPECT_EQ(failureOf([&] { fans->writeTarget(0, 16384, deadline); }), smc::AppleSMCFailure::writeFailed);
    EXPECT_EQ(failureOf([&] { fans->writeTarget(0, -1, deadline); }), smc::AppleSMCFailure::writeFailed);
}

TEST_F(AppleSMCFanControlTest, TargetOfAnotherTypeFails) {
    smc->keys["F0Tg"] = {"ui16", {0, 0}};
    fans->releaseFan(1);  // opens
    // Even a target of 0 is refused, so it is the key's type that fails and not the value.
    EXPECT_EQ(failureOf([&] { fans->writeTarget(0, 0, clock.now() + 2s); }), smc::AppleSMCFailure::writeFailed);
}

TEST_F(AppleSMCFanControlTest, RefusedWritesAreRetriedAtMostEightTimesPerKey) {
    smc->refuseWrites = true;
    EXPECT_EQ(failureOf([&] { fans->releaseFan(0); }), smc::AppleSMCFailure::writeFailed);
    EXPECT_EQ(smc->writesOf("F0Md").size(), 8u);
    EXPECT_EQ(smc->writesOf("F0Tg").size(), 8u);  // cleared even though the mode stayed
    // Eight attempts have seven pauses between them, and two keys make 14. The fan test key adds
    // none, because it is not tried after the mode has failed.
    EXPECT_EQ(clock.sleeps, 14);
}

TEST_F(AppleSMCFanControlTest, RetriesStopAtTheDeadline) {
    smc->refuseWrites = true;
    // A slow SMC: every write takes 600 ms.
    smc->onWrite = [this](const smc::FakeSMCWrite&) { clock.advance(600ms); };
    EXPECT_EQ(failureOf([&] { fans->releaseFan(0); }), smc::AppleSMCFailure::writeFailed);
    // Writes at 0, 0.65, 1.3 and 1.95 s; by 2.55 s the 2 s budget is spent, and the target gets
    // its one first attempt only.
    EXPECT_EQ(smc->writesOf("F0Md").size(), 4u);
    EXPECT_EQ(smc->writesOf("F0Tg").size(), 1u);
}

TEST_F(AppleSMCFanControlTest, ReleaseAllWritesEveryFanDespiteOneFailure) {
    smc->refusedKeys = {"F0Md"};
    EXPECT_EQ(failureOf([&] { fans->releaseAll(); }), smc::AppleSMCFailure::writeFailed);
    // Unlike the release of a single fan, this one still clears the fan test key after a mode
    // write has failed.
    EXPECT_EQ(acceptedKeys(), (std::vector<std::string>{"F0Tg", "F1Md", "F1Tg", "Ftst"}));
    EXPECT_FALSE(fans->isConnected());

    smc->refusedKeys.clear();
    fans->releaseAll();
    // The failed release dropped its connection, so the second call had to open a new one.
    EXPECT_EQ(smc->opens, 2);
    EXPECT_EQ(smc->value("F0Md"), Bytes{0});
}

TEST_F(AppleSMCFanControlTest, ReleaseAllSharesOneThreeSecondBudget) {
    smc->refuseWrites = true;
    smc->onWrite = [this](const smc::FakeSMCWrite&) { clock.advance(1s); };
    // Each attempt costs 1 s plus a 50 ms pause. The third ends at 3.1 s, past the shared budget,
    // yet every remaining key still gets its first attempt.
    EXPECT_EQ(failureOf([&] { fans->releaseAll(); }), smc::AppleSMCFailure::writeFailed);
    // 0 s and 1.05 s, 2.1 s for the first key; from then on every key gets one attempt.
    EXPECT_EQ(smc->writesOf("F0Md").size(), 3u);
    for (const char* key : {"F0Tg", "F1Md", "F1Tg", "Ftst"}) EXPECT_EQ(smc->writesOf(key).size(), 1u) << key;
}

TEST_F(AppleSMCFanControlTest, HoldAlwaysFailsWithoutOpening) {
    EXPECT_EQ(failureOf([&] { fans->hold(0, 1800); }), smc::AppleSMCFailure::writeFailed);
    EXPECT_EQ(smc->opens, 0);
    EXPECT_FALSE(fans->hasOpenedSMC());
}

TEST_F(AppleSMCFanControlTest, OpeningFailuresPassThroughAndLeaveNothingOpened) {
    smc->serviceUnavailable = true;
    // An SMC that cannot be opened keeps its own error here and is not turned into a failed write.
    EXPECT_EQ(failureOf([&] { fans->releaseAll(); }), smc::AppleSMCFailure::smcServiceUnavailable);
    EXPECT_EQ(failureOf([&] { fans->releaseFan(0); }), smc::AppleSMCFailure::smcServiceUnavailable);
    EXPECT_FALSE(fans->hasOpenedSMC());
}

TEST_F(AppleSMCFanControlTest, TransportFailureDuringReleaseAllDropsTheConnection) {
    fans->releaseAll();
    smc->failExchanges = true;
    EXPECT_EQ(failureOf([&] { fans->releaseAll(); }), smc::AppleSMCFailure::writeFailed);
    EXPECT_FALSE(fans->isConnected());
    // Having once opened the SMC is remembered after the connection is gone, so the two queries
    // may disagree.
    EXPECT_TRUE(fans->hasOpenedSMC());
}

}  // namespace
}  // namespace pelorix::helper
