/*
 * Exercises a check that runs at most once and may turn a settings page off, with the clock moved
 * by hand so that its one-second wait costs no real time. makeAvailability() wires in a fixed
 * answer and starts listening, resolve() spawns the check on the manual queue, and advance()
 * carries it to its answer. The tests then read how often the check ran and which values were
 * heard.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "platform/TaskHandle.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;

// Counts the run before waiting, so a check cancelled halfway still counts as one.
platform::Task<bool> answerAfterOneSecond(bool answer, int* runs) {
    ++*runs;
    co_await platform::sleepFor(1s);
    co_return answer;
}

class ModuleSettingsAvailabilityTest : public ::testing::Test {
protected:
    platform::ManualMainQueue queue;
    int runs = 0;
    std::vector<bool> heard;

    std::shared_ptr<ModuleSettingsAvailability> makeAvailability(bool answer) {
        // The lambda only calls the coroutine and passes its values as arguments. These are copied
        // into the coroutine's frame, so the waiting task does not depend on the lambda's
        // captures.
        auto availability = std::make_shared<ModuleSettingsAvailability>(
            [this, answer] { return answerAfterOneSecond(answer, &runs); });
        // Subscribing delivers the current value at once, so heard begins with true. A second call
        // replaces the subscription, and the earlier page is no longer heard.
        subscription = availability->subscribeIsEnabled([this](const bool& value) { heard.push_back(value); });
        return availability;
    }

    // The handle may be dropped: the check still runs to its end, and only cancel() stops it.
    platform::TaskHandle resolve(ModuleSettingsAvailability& availability) {
        return platform::spawn(queue, availability.resolveIfNeeded());
    }

    platform::Subscription subscription;
};

TEST_F(ModuleSettingsAvailabilityTest, WithoutACheckThePageStaysEnabled) {
    auto availability = std::make_shared<ModuleSettingsAvailability>();
    auto handle = resolve(*availability);
    queue.advance(5s);
    EXPECT_TRUE(handle.isDone());
    EXPECT_TRUE(availability->isEnabled());
}

TEST_F(ModuleSettingsAvailabilityTest, ACheckAnsweringFalseDisablesThePageOnce) {
    auto availability = makeAvailability(false);
    resolve(*availability);
    queue.advance(1s);
    EXPECT_FALSE(availability->isEnabled());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // The answer has used up the check, so a page enabled again by hand is not disabled by another
    // resolve.
    availability->setEnabled(true);
    resolve(*availability);
    queue.advance(5s);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(availability->isEnabled());
}

TEST_F(ModuleSettingsAvailabilityTest, ACheckAnsweringTrueChangesNothingAndIsNotHeard) {
    auto availability = makeAvailability(true);
    resolve(*availability);
    queue.advance(1s);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
}

TEST_F(ModuleSettingsAvailabilityTest, ACancelledCheckLeavesThePageAndNeverRunsAgain) {
    auto availability = makeAvailability(false);
    auto handle = resolve(*availability);
    // Half of the one-second wait: the check has started but has not yet answered false.
    queue.advance(500ms);
    handle.cancel();
    queue.advance(5s);
    EXPECT_TRUE(handle.isDone());
    EXPECT_TRUE(availability->isEnabled());

    resolve(*availability);
    queue.advance(5s);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(availability->isEnabled());
}

TEST_F(ModuleSettingsAvailabilityTest, ADisabledPageDropsOrIgnoresTheCheck) {
    auto dropped = makeAvailability(true);
    dropped->setEnabled(false);
    resolve(*dropped);
    queue.advance(5s);
    EXPECT_EQ(runs, 0) << "the check is dropped unrun";
    EXPECT_FALSE(dropped->hasPendingCheck());

    auto ignored = makeAvailability(true);
    resolve(*ignored);
    queue.advance(500ms);
    // The check would answer true half a second later, and that answer must not enable the page
    // again.
    ignored->setEnabled(false);
    queue.advance(1s);
    EXPECT_FALSE(ignored->isEnabled()) << "a page disabled meanwhile keeps its value";
}

}  // namespace
}  // namespace pelorix
