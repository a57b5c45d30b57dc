/*
 * Covers the way from measured processes to the texts a list shows and the labels read aloud.
 * TopProcessesPresentation::make() yields either rows or one guidance sentence, and a single
 * process that cannot be written turns the whole list into guidance. The refusal itself happens in
 * TopProcessRowPresentation::make(), which is also tested directly. Memory is written in binary
 * units and rates in decimal ones, so the same prefix stands for different sizes in the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/modules/TopProcessesPresentation.h"
#include "Pelorix/readers/MemoryByteTexts.h"

namespace pelorix {
namespace {

using M = TopProcessMeasurement;

// The identity is the pid together with a second number, fixed at 1 here. Cases may share pid 7
// because no test depends on telling two processes apart.
TopProcess process(std::string name, M measurement, std::int32_t pid = 7) {
    return {{pid, 1}, std::move(name), std::move(measurement)};
}

TEST(TopProcessesPresentation, GuidanceForEveryStateWithoutRows) {
    struct Case {
        TopProcessesState state;
        TopProcessKind kind;
        const char* guidance;
    };
    // An empty known list means the reading worked but found nothing, so its text depends on the
    // kind. In the last case process a could be written on its own, yet the negative value of b
    // discards both rows.
    const Case cases[] = {
        {TopProcessesState::collecting(), TopProcessKind::cpu, "Collecting Top Processes\u2026"},
        {TopProcessesState::unavailable(), TopProcessKind::disk, "Top Processes are currently unavailable."},
        {TopProcessesState::known({}), TopProcessKind::cpu, "No recent process CPU usage."},
        {TopProcessesState::known({}), TopProcessKind::memory, "No process resident memory to show."},
        {TopProcessesState::known({}), TopProcessKind::disk, "No recent process disk activity."},
        {TopProcessesState::known({}), TopProcessKind::network, "No recent process network activity."},
        // A memory list shown as CPU, and a rate that cannot be written: never a partial list.
        {TopProcessesState::known({process("a", {M::Memory{5}})}), TopProcessKind::cpu,
         "Top Processes are currently unavailable."},
        {TopProcessesState::known({process("a", {M::CPU{0.5}}), process("b", {M::CPU{-1}})}), TopProcessKind::cpu,
         "Top Processes are currently unavailable."},
    };
    for (const auto& c : cases) {
        auto presentation = TopProcessesPresentation::make(c.state, c.kind);
        EXPECT_TRUE(presentation.rows.empty()) << c.guidance;
        // Comparing whole optionals makes missing guidance a plain failure instead of reading an
        // empty optional.
        EXPECT_EQ(presentation.guidance, std::optional<std::string>(c.guidance));
    }
}

TEST(TopProcessesPresentation, RowTextsAndSpokenLabels) {
    struct Case {
        TopProcess process;
        TopProcessKind kind;
        TopProcessRowValue value;
        const char* label;
    };
    using Single = TopProcessRowValue::Single;
    // CPU is a fraction and may exceed one: 2.5 becomes 250%. Memory divides by powers of 1024, so
    // 5,679,087,207 bytes / 2^30 is 5.29 GB. Disk shows the sum of both directions in steps of
    // 1000, 1000 + 234 = 1234 B/s or 1.23 KB/s, and leaves the parts to the label. Network does
    // the opposite: the row shows both directions, and the sum of 1520 B/s appears only in the
    // label.
    const Case cases[] = {
        {process("Mail", {M::CPU{0.125}}), TopProcessKind::cpu, {Single{"12.5%"}}, "Mail, 12.5 percent CPU"},
        {process("Build", {M::CPU{2.5}}), TopProcessKind::cpu, {Single{"250%"}}, "Build, 250 percent CPU"},
        {process("Tiny", {M::Memory{1}}), TopProcessKind::memory, {Single{"1 byte"}}, "Tiny, 1 byte resident memory"},
        {process("Big", {M::Memory{5'679'087'207ULL}}),
         TopProcessKind::memory,
         {Single{"5.29 GB"}},
         "Big, 5.29 gigabytes resident memory"},
        {process("Disk", {M::Disk{1000, 234}}),
         TopProcessKind::disk,
         {Single{"1.23 KB/s"}},
         "Disk, disk I/O 1.23 KB/s, read 1 KB/s, write 234 B/s"},
        {process("Web", {M::Network{20, 1500}}),
         TopProcessKind::network,
         {TopProcessRowValue::ThroughputDirections{"20 B/s", "1.5 KB/s"}},
         "Web, network traffic 1.52 KB/s, upload 20 B/s, download 1.5 KB/s"},
    };
    for (const auto& c : cases) {
        auto presentation = TopProcessesPresentation::make(TopProcessesState::known({c.process}), c.kind);
        // Has to be an ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(presentation.rows.size(), 1u) << c.label;
        EXPECT_FALSE(presentation.guidance);
        const auto& row = presentation.rows.front();
        EXPECT_EQ(row.id, c.process.identity);
        EXPECT_EQ(row.name, c.process.name);
        EXPECT_EQ(row.value, c.value) << c.label;
        EXPECT_EQ(row.accessibilityLabel, c.label);
    }
}

TEST(TopProcessRowPresentation, RefusesRatesThatCannotBeWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    // Besides NaN and negative values this covers overflow: the largest double turns infinite as a
    // percentage, and two of them turn infinite as a sum although each is finite. In the last
    // entry a NaN in one direction is enough.
    const TopProcess refused[] = {
        process("a", {M::CPU{nan}}),         process("a", {M::CPU{huge}}),       process("a", {M::Disk{-1, 0}}),
        process("a", {M::Disk{huge, huge}}), process("a", {M::Network{0, nan}}),
    };
    // Paired with refused by index, so both arrays must grow together. Each kind matches its
    // measurement; a mismatch would be refused for that reason and hide what is tested here.
    const TopProcessKind kinds[] = {TopProcessKind::cpu, TopProcessKind::cpu, TopProcessKind::disk,
                                    TopProcessKind::disk, TopProcessKind::network};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_FALSE(TopProcessRowPresentation::make(refused[i], kinds[i])) << i;
    }
}

TEST(FormatMemoryBytes, BinaryUnitsWithFixedFractionDigits) {
    struct Case {
        std::uint64_t bytes;
        const char* number;
        const char* unit;
        const char* spoken;
    };
    // Bytes have no fraction digits, KB and MB have one, GB and TB two. The unit is chosen with
    // rounding in mind: 1,048,575 bytes are one short of a megabyte and would read 1024.0 KB, so
    // they become 1.0 MB. TB is the last step here, so 1200 TB keeps its four digits.
    const Case cases[] = {
        {0, "0", "bytes", "bytes"},
        {512, "512", "bytes", "bytes"},
        {1536, "1.5", "KB", "kilobytes"},
        {1'048'575, "1.0", "MB", "megabytes"},
        {8ULL << 30, "8.00", "GB", "gigabytes"},
        {1200ULL << 40, "1200.00", "TB", "terabytes"},
    };
    for (const auto& c : cases) {
        const auto text = formatMemoryBytes(c.bytes);
        EXPECT_EQ(text.numberText, c.number) << c.bytes;
        EXPECT_EQ(text.unitText, c.unit) << c.bytes;
        EXPECT_EQ(text.spokenUnitText, c.spoken) << c.bytes;
    }
}

}  // namespace
}  // namespace pelorix
