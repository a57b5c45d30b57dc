/*
 * Follows nettop text up to a ranked process list: the parser takes one line at a time and yields
 * a snapshot when a header closes a sample, and the model turns a snapshot into top processes. The
 * parser keeps state between lines, because a header both ends one sample and opens the next, so
 * each line-error case gets a fresh parser. Field splitting and row parsing are checked through
 * static calls, and the model tests build their snapshots by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/readers/NettopNetworkProcessBandwidthParser.h"
#include "Pelorix/readers/NetworkTopProcessesModel.h"

namespace pelorix {
namespace {

using Parser = NettopNetworkProcessBandwidthParser;
using ParseError = NettopNetworkProcessBandwidthParseError;
// Splits into four fields, the first and last empty, which matches the closing comma on the rows.
constexpr const char* header = ",bytes_in,bytes_out,";

std::optional<ParseError> errorOf(const Parser::ConsumeResult& result) {
    if (const auto* error = std::get_if<ParseError>(&result)) return *error;
    return std::nullopt;
}

// std::get throws when the line gave an error, so an unexpected parse error fails the test and
// cannot pass for a missing snapshot.
std::optional<NetworkProcessBandwidthSnapshot> snapshotOf(const Parser::ConsumeResult& result) {
    return std::get<std::optional<NetworkProcessBandwidthSnapshot>>(result);
}

TEST(NettopParser, DropsTheFirstSampleAndDeliversEachFollowingOne) {
    Parser parser;
    EXPECT_FALSE(snapshotOf(parser.consume(header)));
    EXPECT_FALSE(snapshotOf(parser.consume("browser.9,10,20,")));
    EXPECT_FALSE(snapshotOf(parser.consume("mail.3,1,2,")));
    EXPECT_FALSE(snapshotOf(parser.consume(header))) << "completes the dropped first sample";
    // The trailing carriage return must not spoil the row, nor the newline the header further
    // down.
    EXPECT_FALSE(snapshotOf(parser.consume("sync.4,1000,0,\r")));
    EXPECT_FALSE(snapshotOf(parser.consume("editor.2,5,6,")));
    auto delivered = snapshotOf(parser.consume(std::string(header) + "\n"));
    ASSERT_TRUE(delivered);
    // The text has bytes in before bytes out, while the struct has up before down, so editor's 5,6
    // becomes 6, 5. The rows also come back with editor first, although sync arrived before it.
    EXPECT_EQ(delivered->processes, (std::vector<NetworkProcessBandwidth>{{2, "editor", 6, 5}, {4, "sync", 0, 1000}}));

    auto empty = snapshotOf(parser.consume(header));
    ASSERT_TRUE(empty) << "a header with no rows is an empty sample";
    EXPECT_TRUE(empty->processes.empty());
}

TEST(NettopParser, LineErrors) {
    struct Case {
        std::vector<std::string> lines;
        ParseError error;
    };
    // A row needs exactly four fields with the last one empty, so a missing or extra closing comma
    // is malformed. The case with two rows fails because pid 1 repeats within one sample, even
    // under another name. Bad quoting has its own error.
    const Case cases[] = {
        {{"app.1,1,1,"}, ParseError::missingHeader},
        {{""}, ParseError::missingHeader},
        {{header, ""}, ParseError::malformedRow},
        {{header, "app.1,1,1"}, ParseError::malformedRow},
        {{header, "app.1,1,1,,"}, ParseError::malformedRow},
        {{header, "app.1,1,1,x"}, ParseError::malformedRow},
        {{header, "app.1,1,1,", "other.1,2,2,"}, ParseError::malformedRow},
        {{header, "a\"pp.1,1,1,"}, ParseError::malformedCSV},
        {{header, "\"app.1\"x,1,1,"}, ParseError::malformedCSV},
        {{header, "\"app.1,1,1,"}, ParseError::malformedCSV},
    };
    for (const auto& c : cases) {
        Parser parser;
        std::optional<ParseError> error;
        // Each pass overwrites error, so only the last line's result is compared and the lines
        // before it just set up the parser.
        for (const auto& line : c.lines) error = errorOf(parser.consume(line));
        EXPECT_EQ(error, c.error) << c.lines.back();
    }
}

TEST(NettopParser, SplitsQuotedFields) {
    using Fields = std::vector<std::string>;
    EXPECT_EQ(Parser::splitCSVFields("\"a,b\",1,2,"), (Fields{"a,b", "1", "2", ""}));
    EXPECT_EQ(Parser::splitCSVFields("\"say \"\"hi\"\"\",x"), (Fields{"say \"hi\"", "x"}));
    // An empty line is one empty field, not an empty list.
    EXPECT_EQ(Parser::splitCSVFields(""), (Fields{""}));
    EXPECT_EQ(Parser::splitCSVFields("a,"), (Fields{"a", ""}));
}

TEST(NettopParser, ProcessFieldsAndByteCounts) {
    struct Case {
        const char* process;
        const char* in;
        const char* out;
        std::optional<NetworkProcessBandwidth> row;
    };
    // The pid is the text after the last dot, so syncer.beta.77 splits into syncer.beta and 77. A
    // sign is accepted as long as the value is not below zero: +0, +5 and -0 pass, -1 and -5 do
    // not. One past either upper limit, 2147483647 for pids and 18446744073709551615 for bytes,
    // gives no row.
    const Case cases[] = {
        {"syncer.beta.77", "1000", "0", NetworkProcessBandwidth{77, "syncer.beta", 0, 1000}},
        {"app.+0", "+5", "-0", NetworkProcessBandwidth{0, "app", 0, 5}},
        {"app.2147483647", "18446744073709551615", "0",
         NetworkProcessBandwidth{2147483647, "app", 0, 18446744073709551615.0}},
        {".77", "1", "1", std::nullopt},
        {"syncer.", "1", "1", std::nullopt},
        {"syncer.-5", "1", "1", std::nullopt},
        {"syncer.2147483648", "1", "1", std::nullopt},
        {"syncer", "1", "1", std::nullopt},
        {"app.1", "-1", "0", std::nullopt},
        {"app.1", "", "0", std::nullopt},
        {"app.1", "1", "18446744073709551616", std::nullopt},
        {"app.1", "1 ", "0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parser::parseRow(c.process, c.in, c.out), c.row) << c.process << " " << c.in << " " << c.out;
    }
}

NetworkProcessBandwidth traffic(std::int32_t pid, std::string name, double up, double down) {
    return {pid, std::move(name), up, down};
}

// Dereferences knownProcesses() unchecked, so callers first assert that it is set.
std::vector<std::int32_t> rankedIds(const TopProcessesState& state) {
    std::vector<std::int32_t> ids;
    for (const auto& p : *state.knownProcesses()) ids.push_back(p.identity.processIdentifier);
    return ids;
}

TEST(NetworkTopProcessesModel, RanksOthersByTotalRateLeavingOutOwnAndIdle) {
    // 42 is the model's own pid, which keeps that row out despite its total of 2e9.
    NetworkTopProcessesModel model{42};
    auto state =
        model.topProcesses({{traffic(42, "pelorix", 1e9, 1e9), traffic(5, "idle", 0, 0), traffic(7, "Zed", 10, 0),
                             traffic(8, "alpha", 0, 10), traffic(9, " big ", 1, 99)}});
    ASSERT_TRUE(state.knownProcesses());
    // Pid 9 totals 100, while 8 and 7 tie at 10. The tie puts alpha before Zed, where byte order,
    // pid or arrival order would put Zed first.
    EXPECT_EQ(rankedIds(state), (std::vector<std::int32_t>{9, 8, 7}));
    const auto& first = state.knownProcesses()->front();
    EXPECT_EQ(first.name, "big");
    EXPECT_EQ(first.identity, (ProcessIdentity{9, 0}));
    EXPECT_EQ(first.measurement, (TopProcessMeasurement{TopProcessMeasurement::Network{1, 99}}));

    auto empty = model.topProcesses({});
    ASSERT_TRUE(empty.knownProcesses());
    EXPECT_TRUE(empty.knownProcesses()->empty());
}

TEST(NetworkTopProcessesModel, InvalidRatesMakeTheListUnavailable) {
    const double inf = std::numeric_limits<double>::infinity();
    // The rates in the last entry are finite on their own, but their sum overflows to infinity, so
    // checking each rate separately is not enough.
    const NetworkProcessBandwidthSnapshot bad[] = {
        {{traffic(-1, "neg", 1, 1)}},
        {{traffic(1, "a", -1, 1)}},
        {{traffic(1, "a", 1, std::nan(""))}},
        {{traffic(1, "a", inf, 1)}},
        {{traffic(1, "a", std::numeric_limits<double>::max(), std::numeric_limits<double>::max())}},
    };
    for (const auto& snapshot : bad) EXPECT_TRUE(NetworkTopProcessesModel{0}.topProcesses(snapshot).isUnavailable());
}

// A blank name or a repeated id is left out instead of blanking the whole list.
TEST(NetworkTopProcessesModel, BlankNamesAndRepeatedIdsAreLeftOut) {
    // Both rows with pid 2 go, not just the second, which leaves only pid 3.
    auto state = NetworkTopProcessesModel{0}.topProcesses(
        {{traffic(1, " \n", 5, 5), traffic(2, "twin", 1, 1), traffic(2, "twin", 1, 1), traffic(3, "ok", 1, 0)}});
    ASSERT_TRUE(state.knownProcesses());
    EXPECT_EQ(rankedIds(state), (std::vector<std::int32_t>{3}));
}

}  // namespace
}  // namespace pelorix
