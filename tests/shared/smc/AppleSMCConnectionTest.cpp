/*
 * Runs the SMC connection against a fake controller that counts exchanges and can be told to fail.
 * The tests read or write through the connection and then inspect the fake, so they cover both the
 * results and the traffic: key information is cached, malformed keys cause no exchange, and
 * failures surface as typed errors. An unknown key is an empty result and not an error.
 */
#include "shared/smc/AppleSMCConnection.h"

#include <gtest/gtest.h>

#include "shared/smc/fake/FakeSMC.h"
#include "tests/shared/smc/SMCTestSupport.h"

namespace pelorix::smc {
namespace {

using testing::failureOf;

class AppleSMCConnectionTest : public ::testing::Test {
protected:
    // Must be declared before connection, whose initialiser uses it. Sharing the pointer lets a
    // test change or inspect the fake after the connection is open.
    std::shared_ptr<FakeSMC> smc = FakeSMC::withFans(2);
    AppleSMCConnection connection = AppleSMCConnection::open(fakeSMCOpener(smc));
};

TEST_F(AppleSMCConnectionTest, ReadsValueAndTypeAndAsksForKeyInfoOnce) {
    const auto first = connection.read("F0Tg");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->type, "flt ");
    EXPECT_EQ(first->bytes, smc->value("F0Tg"));
    ASSERT_TRUE(connection.read("F0Tg").has_value());
    EXPECT_EQ(smc->keyInfoRequests, 1);
    // The first read costs two exchanges, key information and value; the second needs the value
    // alone, which makes three.
    EXPECT_EQ(smc->exchanges, 3);
}

TEST_F(AppleSMCConnectionTest, UnknownKeyReadsAsAbsentAndIsNotCached) {
    EXPECT_FALSE(connection.read("ZZZZ").has_value());
    // Adding the key after a failed read shows that absence is not remembered.
    smc->keys["ZZZZ"] = {"ui8 ", {5}};
    const auto later = connection.read("ZZZZ");
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->bytes, std::vector<std::uint8_t>{5});
}

TEST_F(AppleSMCConnectionTest, KeysOfTheWrongLengthNeverReachTheSMC) {
    EXPECT_FALSE(connection.read("F0Tgx").has_value());
    EXPECT_FALSE(connection.read("F0").has_value());
    // A read of a malformed key returns nothing, but a write throws, so a value that was not
    // written cannot go unnoticed.
    EXPECT_EQ(failureOf([&] { connection.write("F0Mdx", std::vector<std::uint8_t>{0}); }),
              AppleSMCFailure::writeFailed);
    EXPECT_EQ(smc->exchanges, 0);
}

TEST_F(AppleSMCConnectionTest, OnlyTheFirstThirtyTwoBytesOfALongKeyAreRead) {
    // The record has room for 32 value bytes, so a 40-byte value is cut short and not refused.
    smc->keys["LONG"] = {"ch8*", std::vector<std::uint8_t>(40, 0x61)};
    const auto value = connection.read("LONG");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->bytes.size(), 32u);
}

TEST_F(AppleSMCConnectionTest, NonASCIITypeReadsAsEmptyTypeThatDoesNotDecode) {
    // The literal is split because a hex escape takes in all hex digits that follow, and "ab"
    // would become part of \xA9. Joined, the pieces give the four bytes of a type.
    smc->keys["ODD!"] = {
        "\xC3\xA9"
        "ab",
        {1, 2}};
    const auto value = connection.read("ODD!");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, "");
    EXPECT_FALSE(decodeSMCValue(value->bytes, value->type).has_value());
}

TEST_F(AppleSMCConnectionTest, WriteSendsTheValueWithItsLength) {
    connection.write("F1Md", std::vector<std::uint8_t>{0});
    ASSERT_EQ(smc->writes.size(), 1u);
    EXPECT_EQ(smc->writes[0], (FakeSMCWrite{"F1Md", {0}, true}));
    EXPECT_EQ(smc->value("F1Md"), std::vector<std::uint8_t>{0});
}

TEST_F(AppleSMCConnectionTest, FailuresCarryTheirKind) {
    // Empty values and values of 33 bytes, one more than the record holds, are both refused.
    EXPECT_EQ(failureOf([&] { connection.write("F1Md", {}); }), AppleSMCFailure::writeFailed);
    EXPECT_EQ(failureOf([&] { connection.write("F1Md", std::vector<std::uint8_t>(33, 0)); }),
              AppleSMCFailure::writeFailed);

    smc->refuseWrites = true;
    EXPECT_EQ(failureOf([&] { connection.write("F1Md", std::vector<std::uint8_t>{0}); }), AppleSMCFailure::writeFailed);

    // Clearing this flag leaves the failing exchange as the one cause of the errors below.
    smc->refuseWrites = false;
    smc->failExchanges = true;
    // failureOf returns just the kind, and here the errno is checked as well.
    try {
        connection.read("F0Md");
        ADD_FAILURE() << "read went through";
    } catch (const AppleSMCError& error) {
        EXPECT_EQ(error.failure(), AppleSMCFailure::smcTransportUnavailable);
        EXPECT_EQ(error.errnoCode(), EIO);
    }
    // The same broken exchange that a read reports as smcTransportUnavailable is reported as
    // writeFailed by a write.
    EXPECT_EQ(failureOf([&] { connection.write("F1Md", std::vector<std::uint8_t>{0}); }), AppleSMCFailure::writeFailed);
}

TEST(AppleSMCConnectionOpenTest, OpeningFailuresPassThrough) {
    auto smc = FakeSMC::withFans(1);
    smc->serviceUnavailable = true;
    EXPECT_EQ(failureOf([&] { AppleSMCConnection::open(fakeSMCOpener(smc)); }), AppleSMCFailure::smcServiceUnavailable);
    // The first flag is cleared so that the second failure is seen on its own.
    smc->serviceUnavailable = false;
    smc->connectionUnavailable = true;
    EXPECT_EQ(failureOf([&] { AppleSMCConnection::open(fakeSMCOpener(smc)); }),
              AppleSMCFailure::smcConnectionUnavailable);
}

}  // namespace
}  // namespace pelorix::smc
