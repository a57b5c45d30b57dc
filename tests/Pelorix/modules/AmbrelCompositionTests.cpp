/*
 * Checks two calculations on plain values, with no status bar involved: how segments are laid out
 * in one strip, and how the placements of all monitors are summed up in a sentence with two flags.
 * compose turns identities and widths into ordered, positioned segments, and segmentAt and segment
 * then search that result by position or by identity.
 */
#include <gtest/gtest.h>

#include "Pelorix/modules/AmbrelComposition.h"
#include "Pelorix/modules/AmbrelPlacementSummary.h"

namespace pelorix {
namespace {

using Segment = AmbrelComposition::Segment;

// Insets and gaps are all 2: network runs from 2 to 32, cpu from 34 to 48 and battery from 50 to
// 74, and the closing inset makes 76.
TEST(AmbrelComposition, LaysOutSegmentsInModuleOrderWithInsetsAndGaps) {
    // Installation order (battery first) does not matter; network comes before cpu.
    auto composition = AmbrelComposition::compose(
        {{ModuleIdentity::battery, 24}, {ModuleIdentity::cpu, 14}, {ModuleIdentity::network, 30}});
    EXPECT_EQ(composition.segments, (std::vector<Segment>{{ModuleIdentity::network, 2, 30},
                                                          {ModuleIdentity::cpu, 34, 14},
                                                          {ModuleIdentity::battery, 50, 24}}));
    EXPECT_EQ(composition.width, 76);
}

TEST(AmbrelComposition, NoSegmentsIsEmptyWithZeroWidth) {
    auto composition = AmbrelComposition::compose({});
    EXPECT_TRUE(composition.segments.empty());
    EXPECT_EQ(composition.width, 0);
    // A zone leaves out its right end, so a strip of width 0 has no point to hit, not even 0.
    EXPECT_FALSE(composition.segmentAt(0));
}

TEST(AmbrelComposition, ZonesEndHalfwayIntoTheGap) {
    const auto single = AmbrelComposition::compose({{ModuleIdentity::battery, 24}});
    const auto pair = AmbrelComposition::compose({{ModuleIdentity::cpu, 14}, {ModuleIdentity::battery, 24}});
    ASSERT_EQ(single.width, 28);
    ASSERT_EQ(pair.width, 44);

    struct Case {
        const AmbrelComposition* composition;
        double x;
        std::optional<ModuleIdentity> expected;
    };
    // In the pair, cpu covers 2 to 16 and battery 18 to 42, so the middle of the gap is 17, which
    // already belongs to battery. The outer insets go to the segment beside them: 1 hits cpu and
    // 43.9 hits battery. The full width, 28 or 44, is outside, as is -0.1.
    const Case cases[] = {
        {&single, 0, ModuleIdentity::battery},   {&single, 27.9, ModuleIdentity::battery},
        {&single, 28, std::nullopt},             {&single, -0.1, std::nullopt},
        {&pair, 1, ModuleIdentity::cpu},         {&pair, 16.9, ModuleIdentity::cpu},
        {&pair, 17, ModuleIdentity::battery},    {&pair, 43.9, ModuleIdentity::battery},
        {&pair, 44, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = c.composition->segmentAt(c.x);
        // Reduced to the identity so that hits and misses share one comparison; an empty optional
        // stands for a miss.
        std::optional<ModuleIdentity> identity;
        if (found) identity = found->identity;
        EXPECT_EQ(identity, c.expected) << "x = " << c.x;
    }
}

TEST(AmbrelComposition, FindsASegmentByIdentity) {
    auto composition = AmbrelComposition::compose({{ModuleIdentity::cpu, 14}, {ModuleIdentity::battery, 24}});
    // The start of 18 is the inset of 2, cpu's 14 and the gap of 2.
    EXPECT_EQ(composition.segment(ModuleIdentity::battery), (Segment{ModuleIdentity::battery, 18, 24}));
    EXPECT_FALSE(composition.segment(ModuleIdentity::gpu));
}

TEST(AmbrelPlacementSummary, TextsAndActionAvailability) {
    using P = ModulePlacement;
    using I = ModuleIdentity;
    // Gives every module an explicit entry, because a missing one counts as standalone and would
    // add to the totals.
    auto allHidden = [] {
        std::map<I, P> placements;
        for (auto identity : allModuleIdentities) placements[identity] = P::hidden;
        return placements;
    };
    auto with = [&](std::map<I, P> changes) {
        auto placements = allHidden();
        for (auto [identity, placement] : changes) placements[identity] = placement;
        return placements;
    };
    struct Case {
        std::map<I, P> placements;
        std::set<I> unavailable;
        AmbrelPlacementSummary expected;
    };
    // The first flag is true when at least one available monitor is standalone, the second when at
    // least one is in The Ambrel; a mix sets both and all hidden sets neither. The 7 in the last
    // row is the number of modules that count as monitors, so it has to change when one is added.
    const Case cases[] = {
        {allHidden(), {}, {"All monitors are hidden.", false, false}},
        // The date module is no monitor: showing it changes nothing here.
        {with({{I::date, P::standalone}}), {}, {"All monitors are hidden.", false, false}},
        {with({{I::cpu, P::inAmbrel}}), {}, {"The visible monitor is in The Ambrel.", false, true}},
        {with({{I::cpu, P::standalone}}), {}, {"1 monitor has its own menu bar item.", true, false}},
        {with({{I::cpu, P::standalone}, {I::disk, P::standalone}}),
         {},
         {"2 monitors have their own menu bar items.", true, false}},
        {with({{I::cpu, P::inAmbrel}, {I::disk, P::inAmbrel}, {I::gpu, P::inAmbrel}}),
         {},
         {"All 3 visible monitors are in The Ambrel.", false, true}},
        {with({{I::cpu, P::inAmbrel}, {I::disk, P::standalone}}),
         {},
         {"1 of 2 visible monitors are in The Ambrel.", true, true}},
        // An unavailable monitor counts neither as visible nor as hidden.
        {with({{I::cpu, P::inAmbrel}, {I::battery, P::standalone}}),
         {I::battery},
         {"The visible monitor is in The Ambrel.", false, true}},
        // No entry at all counts as visible standalone.
        {{}, {}, {"7 monitors have their own menu bar items.", true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ambrelPlacementSummary(c.placements, c.unavailable), c.expected) << c.expected.text;
    }
}

}  // namespace
}  // namespace pelorix
