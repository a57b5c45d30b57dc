/*
 * Checks the transport that answers SMC keys from a driver's text files. The fixture writes the
 * files of two fans into a temporary directory, and each test opens a connection or a fan control
 * on it, then looks at decoded values, errors or the files' new text. Files count fans from 1 and
 * keys from 0, so F1Tg is read from fan2_output.
 */
#include "shared/smc/AppleSMCDriverTransport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PelorixFanControlHelper/AppleSMCFanControl.h"
#include "tests/PelorixFanControlHelper/HelperTestSupport.h"

namespace pelorix::helper {
namespace {

namespace fs = std::filesystem;
using testing::failureOf;

// A copy of the driver's fan attributes for a two-fan machine, in a temporary directory the
// test may write to.
class AppleSMCDriverTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int fan = 1; fan <= 2; ++fan) {
            const std::string prefix = "fan" + std::to_string(fan) + "_";
            put(prefix + "input", "1999\n");
            put(prefix + "manual", "1\n");
            put(prefix + "output", "2500\n");
            put(prefix + "min", "1200\n");
        }
    }

    void put(const std::string& name, const std::string& text) const {
        pelorix::testing::writeText(device / name, text);
    }
    std::string get(const std::string& name) const { return pelorix::testing::readText(device / name); }

    // Must stay above device, which is initialized from its path.
    testing::TemporaryDirectory directory;
    fs::path device = directory.path();
    testing::VirtualHelperClock clock;
};

TEST_F(AppleSMCDriverTransportTest, FanKeysMapToTheDriversFiles) {
    smc::AppleSMCConnection smc = smc::AppleSMCConnection::open(smc::appleSMCDriverOpener(device));
    const auto count = smc.read("FNum");
    ASSERT_TRUE(count.has_value());
    // The fixture writes no file with a count; the 2 comes from the two fans whose files are
    // there.
    EXPECT_EQ(smc::decodeSMCValue(count->bytes, count->type), 2.0);
    const auto target = smc.read("F1Tg");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(smc::decodeSMCValue(target->bytes, target->type), 2500.0);
    // A key without a counterpart gives an empty result and does not throw. F2Md is absent because
    // two fans end at index 1.
    for (const char* absent : {"F0md", "Ftst", "F2Md", "F0Ac", "TC0P"}) EXPECT_FALSE(smc.read(absent)) << absent;
    // The count can be read but not written.
    EXPECT_THROW(smc.write("FNum", std::vector<std::uint8_t>{3}), smc::AppleSMCError);
}

TEST_F(AppleSMCDriverTransportTest, ReleasingAllFansReturnsThemToAutomatic) {
    AppleSMCFanControl fans(smc::appleSMCDriverOpener(device), clock);
    fans.releaseAll();
    EXPECT_EQ(get("fan1_manual"), "0");
    EXPECT_EQ(get("fan2_manual"), "0");
    EXPECT_EQ(get("fan2_output"), "0");
}

TEST_F(AppleSMCDriverTransportTest, UnreadableAttributeIsATransportFailureWithItsErrno) {
    // The file is gone before the connection opens, and opening still has to succeed, since it
    // happens outside the try block. The error belongs to the read of that one key.
    fs::remove(device / "fan1_manual");
    smc::AppleSMCConnection smc = smc::AppleSMCConnection::open(smc::appleSMCDriverOpener(device));
    try {
        smc.read("F0Md");
        ADD_FAILURE() << "read went through";
    } catch (const smc::AppleSMCError& error) {
        EXPECT_EQ(error.failure(), smc::AppleSMCFailure::smcTransportUnavailable);
        EXPECT_EQ(error.errnoCode(), ENOENT);
    }
}

TEST_F(AppleSMCDriverTransportTest, MissingDriverMeansNoSMCService) {
    // The trailing call runs the opener that the factory returns.
    EXPECT_EQ(failureOf([&] { smc::appleSMCDriverOpener(device / "absent")(); }),
              smc::AppleSMCFailure::smcServiceUnavailable);
}

}  // namespace
}  // namespace pelorix::helper
