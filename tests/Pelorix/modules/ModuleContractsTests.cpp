/*
 * Checks the rules that modules share: the raw words for identities and placements, their JSON
 * form, the states fit for publishing and the filter for process rows. The fake module supplies
 * the states, and each rule is called directly without a controller. Expected states are compared
 * whole, so a changed sample field fails a case as surely as a changed kind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakeModuleTypes.h"
#include "Pelorix/modules/ModuleIdentityCoding.h"
#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/TopProcessCollectionFilter.h"

namespace pelorix {
namespace {

using testing::FakeIndicator;
using testing::FakeSample;
using testing::FakeState;

// Checked at compile time, so a fake that no longer fits a concept stops the build here and not
// deep inside a template.
static_assert(ModuleHistoryIndicator<FakeIndicator>);
static_assert(ProcessUsageMeasurementState<FakeState>);

// The round trip covers the whole identity list, so a new identity is tested as soon as it is in
// that list. Letter case, spaces and a trailing newline count as differences, and a placement word
// is no identity.
TEST(ModuleIdentityTest, ParsesOnlyTheExactRawWords) {
    for (auto identity : allModuleIdentities) EXPECT_EQ(moduleIdentityFromRaw(rawValue(identity)), identity);
    for (const char* text : {"", "CPU", "cpu ", " cpu", "Date", "sensor", "inAmbrel"}) {
        EXPECT_EQ(moduleIdentityFromRaw(text), std::nullopt) << '"' << text << '"';
    }
    EXPECT_EQ(modulePlacementFromRaw("inAmbrel"), ModulePlacement::inAmbrel);
    for (const char* text : {"", "inambrel", "Hidden", "standalone\n"}) {
        EXPECT_EQ(modulePlacementFromRaw(text), std::nullopt) << '"' << text << '"';
    }
}

// The flag says whether the module may sit in the Ambrel. Only inAmbrel depends on it; hidden and
// standalone come back unchanged for both values.
TEST(ModuleIdentityTest, ResolvingInAmbrelForTheDateModuleGivesStandalone) {
    EXPECT_EQ(resolved(ModulePlacement::inAmbrel, false), ModulePlacement::standalone);
    EXPECT_EQ(resolved(ModulePlacement::inAmbrel, true), ModulePlacement::inAmbrel);
    for (bool allows : {false, true}) {
        EXPECT_EQ(resolved(ModulePlacement::hidden, allows), ModulePlacement::hidden);
        EXPECT_EQ(resolved(ModulePlacement::standalone, allows), ModulePlacement::standalone);
    }
}

// A wrong word and a value of the wrong JSON type both throw something derived from
// nlohmann::json::exception, so a reader needs to catch only that one type.
TEST(ModuleIdentityTest, EncodesAsItsRawTextAndRefusesAnyOtherText) {
    EXPECT_EQ(nlohmann::json(ModuleIdentity::sensors).dump(), "\"sensors\"");
    EXPECT_EQ(nlohmann::json::parse("\"battery\"").get<ModuleIdentity>(), ModuleIdentity::battery);
    EXPECT_EQ(nlohmann::json::parse("\"inAmbrel\"").get<ModulePlacement>(), ModulePlacement::inAmbrel);
    EXPECT_THROW(nlohmann::json::parse("\"Battery\"").get<ModuleIdentity>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse("3").get<ModuleIdentity>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse("\"shown\"").get<ModulePlacement>(), nlohmann::json::exception);
}

// Only the known state without a measurement changes. Missing hardware must not become
// unavailable, because the indicator's availability check looks for that kind.
TEST(ModuleMeasurementStateTest, NormalizingKeepsWhatSaysSomethingAndMakesTheRestUnavailable) {
    FakeSample unusable = testing::fakeSample(0.5);
    unusable.usable = false;
    struct Case {
        FakeState state;
        FakeState expected;
    } cases[] = {
        {FakeState::collecting(), FakeState::collecting()},
        {FakeState::unavailable(), FakeState::unavailable()},
        {FakeState::noHardware(), FakeState::noHardware()},
        {FakeState::known(testing::fakeSample(0.5)), FakeState::known(testing::fakeSample(0.5))},
        {FakeState::known(unusable), FakeState::unavailable()},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizedForPublishing(c.state), c.expected);
}

TEST(ModuleMeasurementStateTest, WithoutTopProcessesLeavesPlaceholdersAlone) {
    EXPECT_EQ(FakeState::collecting().withoutTopProcesses(), FakeState::collecting());
    EXPECT_EQ(FakeState::unavailable().withoutTopProcesses(), FakeState::unavailable());
}

// Rows are kept when nothing is being collected and either no collection is open or the ids match.
// Clearing touches only the rows: the 0.2 survives, while the id goes and the collecting mark is
// set.
TEST(TopProcessCollectionFilterTest, PublishesOnlyRowsOfTheCurrentCollection) {
    const FakeState ofA = FakeState::known(testing::fakeSample(0.2, 0, testing::collection(1)));
    const FakeState ofNone = FakeState::known(testing::fakeSample(0.2));
    FakeSample clearedSample = testing::fakeSample(0.2);
    // Built by hand and not with withoutTopProcesses(), so an error in that method can't hide in
    // the expected value.
    clearedSample.topProcessesCollecting = true;
    const FakeState cleared = FakeState::known(clearedSample);
    struct Case {
        const char* name;
        FakeState state;
        std::optional<platform::Uuid> current;
        bool isCollecting;
        FakeState expected;
    } cases[] = {
        {"popover closed keeps any rows", ofA, std::nullopt, false, ofA},
        {"rows of the open collection stay", ofA, testing::collection(1), false, ofA},
        {"rows of another collection go", ofA, testing::collection(2), false, cleared},
        {"rows of no collection go while one is open", ofNone, testing::collection(2), false, cleared},
        {"opening a popover always clears", ofA, testing::collection(1), true, cleared},
        {"opening without a collection clears", ofA, std::nullopt, true, cleared},
        {"placeholders pass", FakeState::collecting(), testing::collection(2), false, FakeState::collecting()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateForProcessCollection(c.state, c.current, c.isCollecting), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pelorix
