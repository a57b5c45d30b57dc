/*
 * Drives a ModuleSamplingRuntime through placement changes, availability changes and sleep and
 * wake notifications, and pins the exact order of its side effects. The engine and the runtime's
 * callbacks append to one shared log, so engine calls, visibility changes and published states are
 * compared as a single sequence. A typical test brings the runtime into a state, empties the log
 * with takeLog(), performs one action and compares what that action alone added. Nothing is queued
 * or awaited: the entries are expected as soon as the call returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pelorix/modules/ModuleSamplingRuntime.h"
#include "platform/Published.h"

namespace pelorix {
namespace {

using platform::Subscription;

// An engine that records its calls; the test publishes "samples" through the captured callback.
struct RecordingEngine final : ModuleSampling<std::string> {
    // Not owned: it points at the fixture's vector, which has to outlive the engine.
    std::vector<std::string>* log;
    Publish publish;
    explicit RecordingEngine(std::vector<std::string>& log) : log(&log) {}
    std::string placeholderState() const override { return "placeholder"; }
    void start(Publish p) override {
        log->push_back("engine.start");
        publish = std::move(p);
    }
    void stop() override {
        log->push_back("engine.stop");
        // Leaves nothing to publish through after a stop, so a test may call publish only between
        // start and stop.
        publish = nullptr;
    }
};

// Sleep and wake notifications the test sends by hand.
struct FakeSleepEvents {
    std::function<void()> willSleep;
    std::function<void()> didWake;
    // Counts subscriptions ever made and does not go down when one ends, so 0 proves that none was
    // attempted.
    int registrations = 0;
    SleepEventsSubscribe subscribe() {
        // Captures this, so the fake must outlive the runtime that holds the function. There is
        // room for one pair of handlers; a second registration would replace the first.
        return [this](std::function<void()> sleep, std::function<void()> wake) {
            ++registrations;
            willSleep = std::move(sleep);
            didWake = std::move(wake);
            // Ending the subscription empties both handlers, which lets a test see from willSleep
            // that the runtime has let go.
            return Subscription([this] {
                willSleep = nullptr;
                didWake = nullptr;
            });
        };
    }
    void sleep() {
        // Calling an empty std::function throws, and the handlers are empty whenever the runtime
        // is not registered.
        if (willSleep) willSleep();
    }
    void wake() {
        if (didWake) didWake();
    }
};

// Member order matters: the runtime is declared last because it refers to the log, placements,
// sleep events and engine, which must be built before it and destroyed after it.
struct RuntimeFixture : ::testing::Test {
    std::vector<std::string> log;
    platform::Published<ModulePlacementMap> placements{{{ModuleIdentity::cpu, ModulePlacement::standalone}}};
    FakeSleepEvents sleepEvents;
    RecordingEngine engine{log};
    ModuleSamplingRuntime<std::string> runtime{
        ModuleIdentity::cpu,
        [this](auto callback) { return placements.subscribe(std::move(callback)); },
        sleepEvents.subscribe(),
        engine,
        {.setVisible = [this](bool v) { log.push_back(v ? "visible" : "hidden"); },
         .publish = [this](const std::string& s) { log.push_back("publish " + s); },
         .willSleep = [this] { log.push_back("willSleep"); }}};

    void place(ModulePlacement placement) {
        auto map = placements.value();
        map[ModuleIdentity::cpu] = placement;
        placements.set(map);
    }
    // Returns the entries and leaves the log empty, so the next comparison starts from nothing.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

TEST_F(RuntimeFixture, StartingAVisibleModuleSamplesBeforeStartReturns) {
    runtime.start();
    EXPECT_EQ(takeLog(), (Log{"visible", "publish placeholder", "engine.start"}));
    engine.publish("sample");
    EXPECT_EQ(takeLog(), (Log{"publish sample"}));
    runtime.start();  // twice: nothing more
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(RuntimeFixture, StartingAHiddenModuleDoesNothing) {
    place(ModulePlacement::hidden);
    runtime.start();
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(sleepEvents.registrations, 0);
}

TEST_F(RuntimeFixture, HidingByPlacementPublishesThePlaceholderButUnavailabilityDoesNot) {
    runtime.start();
    takeLog();
    place(ModulePlacement::inAmbrel);  // still shown: no change
    EXPECT_TRUE(takeLog().empty());
    place(ModulePlacement::hidden);
    // The engine stops before the placeholder goes out, so no late sample can replace it.
    EXPECT_EQ(takeLog(), (Log{"engine.stop", "publish placeholder", "hidden"}));

    place(ModulePlacement::standalone);
    EXPECT_EQ(takeLog(), (Log{"visible", "publish placeholder", "engine.start"}));
    runtime.setModuleAvailable(false);
    // No placeholder here: the last published state is left standing when only availability
    // changes.
    EXPECT_EQ(takeLog(), (Log{"engine.stop", "hidden"}));
    // Changing the placement of an unavailable module starts nothing.
    place(ModulePlacement::hidden);
    place(ModulePlacement::standalone);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(RuntimeFixture, SleepAndWakeWhileVisible) {
    runtime.start();
    takeLog();
    sleepEvents.sleep();
    // The willSleep callback runs while the engine is still sampling; the stop and the placeholder
    // follow.
    EXPECT_EQ(takeLog(), (Log{"willSleep", "engine.stop", "publish placeholder"}));
    sleepEvents.sleep();  // a second will-sleep without a wake
    EXPECT_TRUE(takeLog().empty());
    sleepEvents.wake();
    // Two placeholders are expected before the engine starts; an ordinary start publishes one.
    EXPECT_EQ(takeLog(), (Log{"publish placeholder", "publish placeholder", "engine.start"}));
    sleepEvents.wake();
    EXPECT_TRUE(takeLog().empty());
}

// Hiding ends the sleep registration, so both notifications meet empty handlers.
TEST_F(RuntimeFixture, SleepWhileHiddenIsNotObserved) {
    runtime.start();
    place(ModulePlacement::hidden);
    takeLog();
    sleepEvents.sleep();
    sleepEvents.wake();
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(RuntimeFixture, ShowingWhileAsleepWaitsForTheWake) {
    runtime.start();
    sleepEvents.sleep();
    runtime.setModuleAvailable(false);
    takeLog();
    // Asleep and hidden: the sleep registration is gone, so the wake is never heard; becoming
    // available again observes anew and samples at once.
    runtime.setModuleAvailable(true);
    // Only the visibility changes, because the sleeping flag outlives the hiding. The runtime has
    // registered again, which is how the wake below reaches it and starts the engine.
    EXPECT_EQ(takeLog(), (Log{"visible"}));
    EXPECT_TRUE(runtime.isSleeping());
    sleepEvents.wake();
    EXPECT_EQ(takeLog(), (Log{"publish placeholder", "publish placeholder", "engine.start"}));
}

TEST_F(RuntimeFixture, StopWhileAsleepHidesAndClearsSleep) {
    runtime.start();
    sleepEvents.sleep();
    takeLog();
    runtime.stop();
    // No engine.stop is logged, since going to sleep has already stopped the engine.
    EXPECT_EQ(takeLog(), (Log{"publish placeholder", "hidden"}));
    EXPECT_FALSE(runtime.isSleeping());
    EXPECT_FALSE(runtime.isStarted());
    EXPECT_FALSE(sleepEvents.willSleep);
    place(ModulePlacement::standalone);  // no longer observed
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(RuntimeFixture, StopWhileSamplingStopsTheEngine) {
    runtime.start();
    takeLog();
    runtime.stop();
    EXPECT_EQ(takeLog(), (Log{"engine.stop", "publish placeholder", "hidden"}));
}

}  // namespace
}  // namespace pelorix
