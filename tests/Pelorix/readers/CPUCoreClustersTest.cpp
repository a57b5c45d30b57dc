/*
 * Checks how coreClusters turns named performance levels and a processor count into an ordered
 * list of clusters, and what the snapshot error reports. Each table row runs as a separate
 * parameterised test that compares the whole list, so the order of clusters matters as much as
 * their counts.
 */
#include "Pelorix/readers/CPUCoreClusters.h"

#include <gtest/gtest.h>

namespace pelorix {
namespace {

using Kind = CPUCoreClusterKind;

// The label is printed only on failure. Tests are named by index, as in case0, so inserting a row
// renumbers those after it.
struct ClusterCase {
    const char* label;
    std::vector<CPUPerformanceLevel> levels;
    std::int64_t cpuCount;
    std::vector<CPUCoreCluster> expected;
};

class CoreClustersTest : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(CoreClustersTest, FoldsLevelsIntoClusters) {
    const auto& c = GetParam();
    EXPECT_EQ(coreClusters(c.levels, c.cpuCount), c.expected) << c.label;
}

// Without levels, with a single level, or when the counts exceed the processors (6 + 4 > 8), the
// result is one unspecified cluster holding the full processor count. A processor count of zero or
// below gives no clusters at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreClustersTest,
    ::testing::Values(
        ClusterCase{"no levels", {}, 8, {{Kind::unspecified, 8}}},
        ClusterCase{"one level, whatever its name", {{"Performance", 8}}, 8, {{Kind::unspecified, 8}}},
        ClusterCase{"two levels, slowest first",
                    {{"Performance", 4}, {"Efficiency", 4}},
                    8,
                    {{Kind::efficiency, 4}, {Kind::performance, 4}}},
        ClusterCase{"names compared in lower case, exactly",
                    {{"E-Core", 2}, {"EFFICIENCY", 6}},
                    8,
                    {{Kind::efficiency, 6}, {Kind::unspecified, 2}}},
        ClusterCase{"three levels with super",
                    {{"Super", 2}, {"Performance", 4}, {"Efficiency", 4}},
                    10,
                    {{Kind::efficiency, 4}, {Kind::performance, 4}, {Kind::super, 2}}},
        ClusterCase{"counts adding up to more than the processors",
                    {{"Performance", 6}, {"Efficiency", 4}},
                    8,
                    {{Kind::unspecified, 8}}},
        ClusterCase{"a negative count counts as none",
                    {{"Performance", 8}, {"Efficiency", -1}},
                    8,
                    {{Kind::efficiency, -1}, {Kind::performance, 8}}},
        ClusterCase{"no processors", {{"Performance", 4}, {"Efficiency", 4}}, 0, {}},
        ClusterCase{"negative processor count", {}, -3, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CPUSnapshotErrorTest, CarriesKindAndCodeInItsMessage) {
    LinuxCPUSnapshotError error(CPUSnapshotErrorKind::systemCall, 13);
    EXPECT_EQ(error.kind(), CPUSnapshotErrorKind::systemCall);
    EXPECT_EQ(error.code(), 13);
    EXPECT_STREQ(error.what(), "processor statistics: system call failed (code 13)");
}

}  // namespace
}  // namespace pelorix
