/*
 * Drives the battery module from reader to screen without a real battery. A fake reader returns a
 * sample, nothing or an error; the sampler maps that outcome to a BatteryState, and the
 * presentations turn the state into symbols, texts and popover sizes. Validity is checked on the
 * way in and again by the presentations, so both sides are fed bad samples here. The final test
 * adds a hand-driven main queue and real worker threads, and there the order of the pumping calls
 * matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Pelorix/memory-disk-battery/BatteryIndicator.h"
#include "Pelorix/memory-disk-battery/BatteryPresentation.h"
#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleSampler.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"

namespace pelorix {
namespace {

// Checked at compile time, so a changed signature in the sampler or indicator breaks the build
// here instead of failing a test at run time.
static_assert(ModuleSampler<BatterySampler>);
static_assert(ModuleHistoryIndicator<BatteryIndicator>);

// The maximum is fixed at 100, so the first argument reads as a percentage and 101 makes an
// invalid sample. Cycles and condition are filled in by default; a test of missing details must
// pass std::nullopt for them.
BatterySample battery(std::int32_t current, BatteryChargingState state, std::optional<std::int32_t> minutes = {},
                      std::optional<std::int32_t> cycles = 312,
                      std::optional<BatteryCondition> condition = BatteryCondition::normal) {
    return {current, 100, state, minutes, cycles, condition};
}

// Covers the three outcomes a reader can have: a sample, no battery (empty optional) or a thrown
// error. The fail flag is looked at first, so a stored sample is ignored while it is set.
struct FakeBatteryReader final : BatterySnapshotReading {
    std::optional<BatterySample> sample;
    bool fail = false;
    std::optional<BatterySample> read() const override {
        if (fail) throw BatterySnapshotError(BatterySnapshotErrorKind::malformedBattery);
        return sample;
    }
};

TEST(BatteryModel, ReadOutcomesBecomeStates) {
    auto reader = std::make_shared<FakeBatteryReader>();
    BatterySampler sampler{reader, {}};
    EXPECT_EQ(sampler.sample(), BatteryState::noHardware());
    EXPECT_TRUE(sampler.sample().isHardwareMissing());
    // Missing hardware makes the module unavailable, while an unavailable state, checked at the
    // end of this test, still counts as available.
    EXPECT_FALSE(BatteryIndicator::isAvailable(BatteryState::noHardware()));
    reader->sample = battery(50, BatteryChargingState::onBattery);
    EXPECT_EQ(sampler.sample(), BatteryState::known(*reader->sample));
    // Changes the sample inside the shared reader, so the same sampler sees it on its next call. A
    // negative estimate must not reach the screen as a known state.
    reader->sample->estimatedMinutesRemaining = -1;
    EXPECT_EQ(sampler.sample(), BatteryState::unavailable()) << "a sample that fails the validity rule";
    reader->fail = true;
    EXPECT_EQ(sampler.sample(), BatteryState::unavailable());
    EXPECT_TRUE(BatteryIndicator::isAvailable(BatteryState::unavailable()));
    EXPECT_EQ(BatterySampler::interval(), std::chrono::seconds(30));
}

TEST(BatteryIndicator, SymbolThresholdsAndTexts) {
    struct Case {
        std::int32_t permille;
        BatteryChargingState state;
        const char* symbol;
    };
    // The symbol changes halfway between two marks: 124 of 1000 is 12.4% and still shows empty,
    // 125 is 12.5% and shows a quarter. The first case shows that charging overrides the level,
    // since 5% gets the full symbol with the bolt.
    for (const auto& c : {Case{50, BatteryChargingState::charging, "battery.100percent.bolt"},
                          Case{124, BatteryChargingState::onBattery, "battery.0percent"},
                          Case{125, BatteryChargingState::notCharging, "battery.25percent"},
                          Case{375, BatteryChargingState::onBattery, "battery.50percent"},
                          Case{625, BatteryChargingState::onBattery, "battery.75percent"},
                          Case{874, BatteryChargingState::notCharging, "battery.75percent"},
                          Case{875, BatteryChargingState::notCharging, "battery.100percent"}}) {
        // A maximum of 1000 gives tenths of a percent, which the thresholds at 12.5, 37.5, 62.5
        // and 87.5 percent need.
        const BatterySample sample{c.permille, 1000, c.state, std::nullopt, std::nullopt, std::nullopt};
        EXPECT_EQ(BatteryIndicator::menuBarPresentation(BatteryState::known(sample), {}, {}).symbolName, c.symbol)
            << c.permille;
    }

    const auto charging =
        batterySymbolPresentation(BatteryState::known(battery(85, BatteryChargingState::charging, 80)));
    EXPECT_EQ(charging.tooltip, "Battery: 85% \u2014 Charging, 1 hr 20 min until full");
    EXPECT_EQ(charging.accessibilityLabel, "Battery 85 percent, charging");
    EXPECT_FALSE(charging.barFraction);
    EXPECT_EQ(batterySymbolPresentation(BatteryState::known(battery(100, BatteryChargingState::charged))).tooltip,
              "Battery: 100% \u2014 Charged, Fully charged");
    // The 30 minutes are passed on purpose: an estimate has no meaning while the battery neither
    // charges nor drains, so the tooltip must leave it out.
    const auto notCharging =
        batterySymbolPresentation(BatteryState::known(battery(60, BatteryChargingState::notCharging, 30)));
    EXPECT_EQ(notCharging.tooltip, "Battery: 60% \u2014 Not Charging");
    EXPECT_EQ(notCharging.accessibilityLabel, "Battery 60 percent, not charging");

    struct Missing {
        BatteryState state;
        const char* text;
    };
    // The last case wraps 101 of 100 in a known state. The presentation has to check the sample
    // itself and fall back to the unavailable text.
    for (const auto& m : {Missing{BatteryState::collecting(), "Collecting battery information"},
                          Missing{BatteryState::noHardware(), "No battery installed"},
                          Missing{BatteryState::unavailable(), "Battery information unavailable"},
                          Missing{BatteryState::known(battery(101, BatteryChargingState::charged)),
                                  "Battery information unavailable"}}) {
        const auto p = batterySymbolPresentation(m.state);
        EXPECT_FALSE(p.symbolName) << m.text;
        EXPECT_EQ(p.nothingToReportText, "\u2014");
        EXPECT_EQ(p.tooltip, m.text);
    }
}

TEST(BatteryPopoverPresentation, StatesDetailsAndSizes) {
    const auto collecting = BatteryPopoverPresentation::make(BatteryState::collecting());
    EXPECT_EQ(collecting.symbolName(), "ellipsis.circle");
    EXPECT_EQ(collecting.chargeValueText, "\u2014");
    EXPECT_EQ(collecting.stateText, "Collecting\u2026");
    EXPECT_EQ(collecting.guidance, "Collecting battery information\u2026");
    EXPECT_TRUE(collecting.detailRows.empty());
    const auto none = BatteryPopoverPresentation::make(BatteryState::noHardware());
    EXPECT_EQ(none.symbolName(), "desktopcomputer");
    EXPECT_EQ(none.stateText, "No Battery");
    EXPECT_EQ(none.guidance, "This computer has no internal battery.");
    // An invalid sample must give exactly the same presentation as an unavailable state, so the
    // whole values are compared, not just the visible texts.
    const auto invalid =
        BatteryPopoverPresentation::make(BatteryState::known(battery(101, BatteryChargingState::charged)));
    EXPECT_EQ(invalid, BatteryPopoverPresentation::make(BatteryState::unavailable()));
    EXPECT_EQ(invalid.symbolName(), "exclamationmark.triangle");
    EXPECT_EQ(invalid.guidance, "Battery information is currently unavailable.");

    const auto measured =
        BatteryPopoverPresentation::make(BatteryState::known(battery(85, BatteryChargingState::charging, 80)));
    EXPECT_EQ(measured.chargeValueText, "85");
    EXPECT_EQ(measured.chargeUnitText, "%");
    EXPECT_EQ(measured.accessibilityLabel,
              "Battery 85 percent, charging, 1 hour 20 minutes until full, 312 cycles, condition normal");
    EXPECT_EQ(measured.symbolName(), "battery.75percent") << "the portrait never shows the bolt";

    // Zero minutes is a real estimate and must not be mistaken for a missing one. The single cycle
    // checks the singular form.
    const auto empty = BatteryPopoverPresentation::make(
        BatteryState::known(battery(0, BatteryChargingState::onBattery, 0, 1, BatteryCondition::serviceRecommended)));
    EXPECT_EQ(empty.symbolName(), "battery.0percent");
    // Stops the test here if rows are missing, because the indexing below would run past the end.
    // The order is time, cycles, condition.
    ASSERT_EQ(empty.detailRows.size(), 3u);
    EXPECT_EQ(empty.detailRows[0].valueText, "0 min remaining");
    EXPECT_EQ(empty.detailRows[0].accessibilityLabel, "0 minutes remaining");
    EXPECT_EQ(empty.detailRows[1].accessibilityLabel, "1 cycle");
    EXPECT_EQ(empty.detailRows[2].valueText, "Service Recommended");
    // Each missing detail keeps its row, with a dash where the value would be and a spoken text
    // saying what is unavailable. The 30 minutes are dropped because the battery is not charging.
    const auto unknown = BatteryPopoverPresentation::make(
        BatteryState::known(battery(50, BatteryChargingState::notCharging, 30, std::nullopt, std::nullopt)));
    EXPECT_EQ(unknown.detailRows[0].valueText, "\u2014");
    EXPECT_EQ(unknown.detailRows[0].accessibilityLabel, "time estimate unavailable");
    EXPECT_EQ(unknown.detailRows[1].accessibilityLabel, "cycle count unavailable");
    EXPECT_EQ(unknown.detailRows[2].accessibilityLabel, "condition unavailable");
    // The charged state wins over the leftover estimate of 12 minutes.
    EXPECT_EQ(BatteryPopoverPresentation::make(BatteryState::known(battery(100, BatteryChargingState::charged, 12)))
                  .detailRows[0]
                  .valueText,
              "Fully charged");

    // States without a sample share the short height of 107; a valid sample needs 192.
    EXPECT_EQ(BatteryIndicator::popoverContentSize(BatteryState::collecting()), (platform::Size{320, 107}));
    EXPECT_EQ(BatteryIndicator::popoverContentSize(BatteryState::noHardware()), (platform::Size{320, 107}));
    EXPECT_EQ(BatteryIndicator::popoverContentSize(BatteryState::known(battery(5, BatteryChargingState::charging))),
              (platform::Size{320, 192}));
}

TEST(BatteryDurationTexts, WrittenAndSpoken) {
    struct Case {
        int minutes;
        const char* written;
        const char* spoken;
    };
    // Minutes are split by 60, so 125 gives 2 hours and 5 minutes. A zero part is left out, as in
    // 60, unless the whole duration is zero. Singular and plural are chosen separately for hours
    // and minutes, as 61 shows.
    for (const auto& c : {Case{0, "0 min", "0 minutes"}, Case{1, "1 min", "1 minute"}, Case{60, "1 hr", "1 hour"},
                          Case{61, "1 hr 1 min", "1 hour 1 minute"}, Case{125, "2 hr 5 min", "2 hours 5 minutes"}}) {
        EXPECT_EQ(batteryDurationTexts(c.minutes), (BatteryDurationTexts{c.written, c.spoken})) << c.minutes;
    }
}

// The reader is taken by value so that the coroutine frame owns it across the suspension. The
// workers and the result are plain pointers and must outlive the task.
platform::Task<void> resolve(std::shared_ptr<const BatterySnapshotReading> reader, platform::WorkerThreads* workers,
                             std::optional<bool>* result) {
    *result = co_await BatteryIndicator::resolveAvailability(std::move(reader), *workers);
}

TEST(BatteryIndicator, AvailabilityIsResolvedOffTheMainThread) {
    struct Case {
        std::optional<BatterySample> sample;
        bool fail;
        bool available;
    };
    // The cases are no battery, a battery and a failed read. The last two both keep the module,
    // since an error does not prove that the hardware is absent.
    for (const auto& c :
         {Case{std::nullopt, false, false}, Case{battery(50, BatteryChargingState::charging), false, true},
          Case{std::nullopt, true, true}}) {
        platform::ManualMainQueue queue;
        platform::WorkerThreads workers;
        auto reader = std::make_shared<FakeBatteryReader>();
        reader->sample = c.sample;
        reader->fail = c.fail;
        std::optional<bool> result;
        auto handle = platform::spawn(queue, resolve(reader, &workers, &result));
        // The first pass runs the coroutine up to its wait for the workers, the idle wait lets the
        // read finish, and the second pass runs the continuation that stores the result. Without
        // that second pass the result could still be empty.
        queue.runPending();
        workers.waitUntilIdle();
        queue.runPending();
        // The result is an optional, so a task that did not finish fails the comparison even where
        // false is expected.
        EXPECT_EQ(result, c.available) << "a failed read keeps the module";
    }
}

}  // namespace
}  // namespace pelorix
