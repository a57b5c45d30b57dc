/*
 * Follows a usage state from publish() into the stored state, the history and the observers.
 * Publishing turns unusable samples into the unavailable state, folds the result into the history
 * and hands both to observers as one value. While the popover is open, process rows are kept only
 * if their collection ID matches the one the demand currently gives out; FakeDemand makes those
 * IDs predictable. The history is also tested alone, without a view model, for its restart rules
 * and its capacity.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeModuleTypes.h"
#include "Pelorix/modules/ModuleUsageViewModel.h"

namespace pelorix {
namespace {

using testing::collection;
using testing::FakeIndicator;
using testing::FakeSample;
using testing::fakeSample;
using testing::FakeState;

// A popover demand that hands out collection n+1 at its n-th opening.
class FakeDemand final : public ProcessUsageSnapshotReading {
public:
    std::optional<platform::Uuid> collectionID() const override { return current; }
    void beginCollection() override {
        ++begun;
        // A repeated begin keeps the running collection's ID although begun still goes up. The
        // first opening gives collection(1), and one after an end gives the ID of the new count.
        if (!current) current = collection(static_cast<std::uint8_t>(begun));
    }
    // The fake has no rows to offer; tests put rows into the states they publish instead.
    ProcessUsageReadResult snapshot() override { return ProcessUsageSnapshotReadError::collecting; }
    void endCollection() override {
        ++ended;
        // Without an ID no collection is running, and the next begin hands out a new one.
        current.reset();
    }
    void reset() override {}

    // Read directly by tests to stamp a sample as belonging to the open collection.
    std::optional<platform::Uuid> current;
    int begun = 0;
    int ended = 0;
};

// The fake with a battery-like history of one measurement.
struct SingleSampleIndicator : FakeIndicator {
    // ModuleUsageHistory takes its capacity from the indicator type, so this one constant makes
    // the same code keep a single measurement.
    static constexpr std::size_t historyCapacity = 1;
};

std::vector<double> fractions(const ModuleUsageHistory<FakeIndicator>& history) {
    std::vector<double> values;
    for (const auto& sample : history.samples) values.push_back(sample.fraction);
    return values;
}

TEST(ModuleUsageHistoryTest, FoldsMeasurementsAndRestartsOnPlaceholdersFailuresAndNewSeries) {
    ModuleUsageHistory<FakeIndicator> history;
    history.record(FakeState::known(fakeSample(0.1)));
    history.record(FakeState::known(fakeSample(0.2)));
    EXPECT_EQ(fractions(history), (std::vector<double>{0.1, 0.2}));

    // The older samples go but the one that brought the new series stays, leaving 0.3 alone.
    history.record(FakeState::known(fakeSample(0.3, /*series*/ 2)));
    EXPECT_EQ(fractions(history), (std::vector<double>{0.3})) << "a new series starts over";

    history.record(FakeState::collecting());
    EXPECT_TRUE(history.samples.empty());
    // Refills the history first; otherwise it would already be empty and the unusable sample would
    // prove nothing.
    history.record(FakeState::known(fakeSample(0.4)));
    FakeSample unusable = fakeSample(0.5);
    unusable.usable = false;
    history.record(FakeState::known(unusable));
    EXPECT_TRUE(history.samples.empty()) << "an unusable sample empties the history";
}

TEST(ModuleUsageHistoryTest, KeepsOnlyTheNewestCapacityMeasurements) {
    ModuleUsageHistory<FakeIndicator> history;
    // The 61 values run from 0.00 to 0.60, one more than fits, so 0.00 is dropped. Exact
    // comparison works because i / 100.0 rounds to the same double as the literal.
    for (int i = 0; i < 61; ++i) history.record(FakeState::known(fakeSample(i / 100.0)));
    ASSERT_EQ(history.samples.size(), 60u);
    EXPECT_EQ(history.samples.front().fraction, 0.01);
    EXPECT_EQ(history.samples.back().fraction, 0.60);

    ModuleUsageHistory<SingleSampleIndicator> single;
    single.record(FakeState::known(fakeSample(0.1)));
    single.record(FakeState::known(fakeSample(0.2)));
    ASSERT_EQ(single.samples.size(), 1u);
    EXPECT_EQ(single.samples[0].fraction, 0.2);
}

class ModuleUsageViewModelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDemand> demand = std::make_shared<FakeDemand>();
    ModuleUsageViewModel<FakeIndicator> viewModel{demand};
    int notifications = 0;
    // Subscribing calls the callback at once, so notifications has to be declared, and thus
    // initialised, before this member. Declared after the view model, the subscription also ends
    // before the view model is destroyed.
    platform::Subscription subscription = viewModel.subscribePublishedState([this](const auto&) { ++notifications; });

    // Discards the call made on subscribing, so tests count only their own publishes.
    void SetUp() override { notifications = 0; }
};

TEST_F(ModuleUsageViewModelTest, StartsCollectingWithTheDefaultChoice) {
    EXPECT_EQ(viewModel.state(), FakeState::collecting());
    EXPECT_TRUE(viewModel.history().samples.empty());
    EXPECT_EQ(viewModel.menuBarPresentation(), testing::FakeMenuBarPresentation::bar);
    EXPECT_FALSE(viewModel.isPopoverPresented());
}

TEST_F(ModuleUsageViewModelTest, PublishesNormalisedStatesOncePerStateAndFoldsTheHistory) {
    viewModel.publish(FakeState::known(fakeSample(0.3)));
    viewModel.publish(FakeState::known(fakeSample(0.3)));
    EXPECT_EQ(notifications, 2) << "no equality check between publishes";
    EXPECT_EQ(viewModel.history().samples.size(), 2u);

    FakeSample unusable = fakeSample(0.5);
    unusable.usable = false;
    viewModel.publish(FakeState::known(unusable));
    // Observers and readers get unavailable, not a known state holding a sample that cannot be
    // used.
    EXPECT_EQ(viewModel.state(), FakeState::unavailable());
    EXPECT_TRUE(viewModel.history().samples.empty());

    viewModel.publish(FakeState::noHardware());
    EXPECT_EQ(viewModel.state(), FakeState::noHardware());
}

TEST_F(ModuleUsageViewModelTest, ObserversSeeTheNewPairBeforeItIsStored) {
    std::vector<std::pair<std::size_t, std::size_t>> storedAndDelivered;
    auto observer = viewModel.subscribePublishedState([&](const auto& published) {
        storedAndDelivered.emplace_back(viewModel.history().samples.size(), published.history.samples.size());
    });
    viewModel.publish(FakeState::known(fakeSample(0.3)));
    using Sizes = std::vector<std::pair<std::size_t, std::size_t>>;
    // The first pair comes from subscribing. In the second the view model still holds 0 samples
    // while the delivered value has 1, so an observer must read its argument and not the view
    // model.
    EXPECT_EQ(storedAndDelivered, (Sizes{{0, 0}, {0, 1}}));
}

TEST_F(ModuleUsageViewModelTest, AnOpenPopoverKeepsOnlyRowsOfItsOwnCollection) {
    const FakeState stampedWithOther = FakeState::known(fakeSample(0.3, 0, collection(9)));
    viewModel.publish(stampedWithOther);
    EXPECT_EQ(viewModel.state(), stampedWithOther) << "popover closed: published as it came";

    viewModel.setPopoverPresented(true);
    ASSERT_EQ(demand->begun, 1);
    // The rows carry collection(9) while the opening began collection(1), so they are removed at
    // once, without waiting for the next publish.
    EXPECT_EQ(viewModel.state(), stampedWithOther.withoutTopProcesses()) << "opening starts from collecting rows";

    viewModel.publish(stampedWithOther);
    EXPECT_EQ(viewModel.state(), stampedWithOther.withoutTopProcesses());
    const FakeState ownRows = FakeState::known(fakeSample(0.3, 0, demand->current));
    viewModel.publish(ownRows);
    EXPECT_EQ(viewModel.state(), ownRows);
    // One sample for each of the three publishes; the republish on opening adds none.
    EXPECT_EQ(viewModel.history().samples.size(), 3u) << "the history is kept through the opening";
}

TEST_F(ModuleUsageViewModelTest, OpeningTwiceCountsOnceAndStopEndsTheCollection) {
    viewModel.setPopoverPresented(true);
    const int afterOpening = notifications;
    viewModel.setPopoverPresented(true);
    EXPECT_EQ(demand->begun, 1);
    EXPECT_EQ(notifications, afterOpening);

    // Stopping closes the popover and ends its collection, so the later close finds nothing open
    // and does not end it twice.
    viewModel.stop();
    EXPECT_EQ(demand->ended, 1);
    EXPECT_FALSE(viewModel.isPopoverPresented());
    EXPECT_EQ(notifications, afterOpening) << "closing does not republish";
    viewModel.setPopoverPresented(false);
    EXPECT_EQ(demand->ended, 1);
}

TEST(ModuleUsageViewModelWithoutDemandTest, OpeningRepublishesTheStateUnchanged) {
    ModuleUsageViewModel<FakeIndicator> viewModel;
    const FakeState state = FakeState::known(fakeSample(0.3, 0, collection(4)));
    viewModel.publish(state);
    int notifications = 0;
    auto subscription = viewModel.subscribePublishedState([&](const auto&) { ++notifications; });
    // With no demand there is no collection to compare with, so rows stamped collection(4) survive
    // the opening.
    viewModel.setPopoverPresented(true);
    EXPECT_EQ(notifications, 2);  // the current value on subscribing, then the republish
    EXPECT_EQ(viewModel.state(), state);
}

TEST_F(ModuleUsageViewModelTest, PresentationFollowsTheChoiceAndSizeIgnoresTheMaximumHeight) {
    viewModel.publish(FakeState::known(fakeSample(0.25)));
    int choices = 0;
    auto observer = viewModel.subscribeMenuBarPresentation([&](const auto&) { ++choices; });
    viewModel.setMenuBarPresentation(testing::FakeMenuBarPresentation::bar);
    // One call comes from subscribing and one from setting the value that was already chosen.
    EXPECT_EQ(choices, 2) << "an unchanged choice is still announced";
    EXPECT_EQ(viewModel.presentation().barFraction, 0.25);
    EXPECT_TRUE(viewModel.presentation().graphSamples.empty());

    // The presentation is derived from the current choice on reading: choosing the graph clears
    // the bar fraction and brings in the history's one sample, with no new publish.
    viewModel.setMenuBarPresentation(testing::FakeMenuBarPresentation::graph);
    EXPECT_EQ(viewModel.presentation().barFraction, std::nullopt);
    EXPECT_EQ(viewModel.presentation().graphSamples.size(), 1u);

    EXPECT_EQ(viewModel.popoverContentSize(10), viewModel.popoverContentSize(10'000));
}

}  // namespace
}  // namespace pelorix
