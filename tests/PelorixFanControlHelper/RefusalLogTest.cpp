/*
 * Drives RefusalLog with a virtual clock and a sink that collects lines, so the limits of a window
 * are checked without waiting. Each refusal hands over a function that builds its text, and a
 * counter shows how often that function ran.
 */
#include "PelorixFanControlHelper/RefusalLog.h"

#include <gtest/gtest.h>

#include "tests/PelorixFanControlHelper/HelperTestSupport.h"

namespace pelorix::helper {
namespace {

using namespace std::chrono_literals;

TEST(RefusalLogTest, LogsABoundedNumberOfLinesPerWindowAndCountsTheRest) {
    testing::VirtualHelperClock clock;
    std::vector<std::string> lines;
    RefusalLog log(clock, [&](const std::string& line) { lines.push_back(line); });
    int built = 0;
    const auto refuse = [&](int client) {
        log.refused([&, client] {
            ++built;
            return "client " + std::to_string(client);
        });
    };

    for (int client = 0; client < 1000; ++client) refuse(client);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(RefusalLog::linesPerWindow));
    EXPECT_EQ(lines.front(), "client 0");
    EXPECT_EQ(built, RefusalLog::linesPerWindow) << "lines left out are never built";

    // One millisecond short of the window's end, as the clock stood still during the first
    // thousand refusals. Client 1000 is therefore still left out, and counted.
    clock.advance(RefusalLog::window - 1ms);
    refuse(1000);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(RefusalLog::linesPerWindow));

    // A new window: the count of what was left out comes first, then the line itself.
    clock.advance(1ms);
    refuse(1001);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(RefusalLog::linesPerWindow) + 2);
    // Clients 0 to 1000 make 1001 refusals, of which 10 were logged: 1001 - 10 = 991.
    EXPECT_EQ(lines[lines.size() - 2], "991 more refused clients were not logged");
    EXPECT_EQ(lines.back(), "client 1001");
    refuse(1002);
    EXPECT_EQ(lines.back(), "client 1002");
}

}  // namespace
}  // namespace pelorix::helper
