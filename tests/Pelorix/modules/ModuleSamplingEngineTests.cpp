#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "platform/ManualMainQueue.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;

// What every sampler copy did, in order; written from workers, read by the test.
struct SamplerJournal {
    std::mutex mutex;
    std::vector<std::string> entries;
    int nextValue = 0;
    // While held, a sample waits on its worker: a test can then tell "handed to a worker" from
    // "taken", however fast the worker picks the job up.
    bool samplesHeld = false;
    std::condition_variable samplesReleased;
    std::vector<std::thread::id> sampledOn;
    void add(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    void releaseSamples() {
        {
            std::lock_guard lock(mutex);
            samplesHeld = false;
        }
        samplesReleased.notify_all();
    }
};

struct CountingSampler {
    using State = int;
    std::shared_ptr<SamplerJournal> journal;
    std::string name;
    static platform::ContinuousDuration interval() { return 1s; }
    static int placeholderState() { return -1; }
    void prepare() { journal->add(name + ".prepare"); }
    int sample() {
        std::unique_lock lock(journal->mutex);
        journal->samplesReleased.wait(lock, [this] { return !journal->samplesHeld; });
        journal->entries.push_back(name + ".sample");
        journal->sampledOn.push_back(std::this_thread::get_id());
        return journal->nextValue++;
    }
    void finish() { journal->add(name + ".finish"); }
};

struct EveryOtherSecondSampler : CountingSampler {
    static platform::ContinuousDuration interval() { return 2s; }
};

struct EngineFixture : ::testing::Test {
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::shared_ptr<SamplerJournal> journal = std::make_shared<SamplerJournal>();
    std::vector<int> published;

    // Lets every posted step and finished worker hand back until nothing moves; no timers.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            workers.waitUntilIdle();
            const auto ran = queue.runPending();
            if (ran == 0 && workers.runningCount() == 0) return;
        }
    }
    void advance(platform::ContinuousDuration by) {
        queue.advance(by);
        settle();
    }
};

TEST_F(EngineFixture, SamplesAtTheIntervalAndPublishesOnTheMainQueue) {
    ModuleSamplingEngine<CountingSampler> engine({journal, "run"}, queue, workers);
    engine.start([&](const int& state) {
        EXPECT_TRUE(queue.isCurrentThread());
        published.push_back(state);
    });
    EXPECT_TRUE(published.empty());  // nothing runs inside start()
    settle();

    EXPECT_EQ(published, (std::vector{0}));
    advance(999ms);
    EXPECT_EQ(published.size(), 1u);
    advance(1ms);
    EXPECT_EQ(published, (std::vector{0, 1}));

    engine.stop();
    settle();
    advance(5s);
    EXPECT_EQ(published, (std::vector{0, 1}));
    EXPECT_EQ(journal->entries.back(), "run.finish");
}

TEST_F(EngineFixture, TwoQuickStartsNeverOverlapAndTheFirstRunNeverPublishesLate) {
    ModuleSamplingEngine<CountingSampler> engine({journal, "run"}, queue, workers);
    std::vector<std::string> publishedBy;
    engine.start([&](const int&) { publishedBy.push_back("first"); });
    engine.start([&](const int&) { publishedBy.push_back("second"); });
    EXPECT_EQ(engine.runGeneration(), 2u);
    settle();
    for (int second = 0; second < 3; ++second) advance(1s);
    // The first run was cancelled before it prepared: it neither prepares nor finishes.
    EXPECT_TRUE(std::none_of(publishedBy.begin(), publishedBy.end(), [](auto& who) { return who == "first"; }));
    EXPECT_EQ(publishedBy.size(), 4u);
    EXPECT_EQ(journal->entries.front(), "run.prepare");
    EXPECT_EQ(std::count(journal->entries.begin(), journal->entries.end(), "run.prepare"), 1);
}

TEST_F(EngineFixture, ARestartPreparesOnlyAfterThePreviousRunFinished) {
    ModuleSamplingEngine<CountingSampler> engine({journal, "run"}, queue, workers);
    engine.start([&](const int& state) { published.push_back(state); });
    settle();  // first run prepared, sampled, published, now waiting
    engine.start([&](const int& state) { published.push_back(100 + state); });
    settle();
    const std::vector<std::string> expected{"run.prepare", "run.sample", "run.finish", "run.prepare", "run.sample"};
    EXPECT_EQ(journal->entries, expected);
    EXPECT_EQ(published, (std::vector{0, 101}));
}

TEST_F(EngineFixture, AStateSampledWhenStopArrivesIsDropped) {
    ModuleSamplingEngine<CountingSampler> engine({journal, "run"}, queue, workers);
    journal->samplesHeld = true;
    engine.start([&](const int& state) { published.push_back(state); });
    queue.runPending();        // prepare handed to a worker
    workers.waitUntilIdle();
    queue.runPending();        // sample handed to a worker, where it waits
    journal->releaseSamples();
    workers.waitUntilIdle();   // the sample is taken, its result not yet back on the main queue
    engine.stop();
    settle();
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(journal->entries.back(), "run.finish");
}

TEST_F(EngineFixture, ARunOutlivingItsEngineEndsAfterItsNextSample) {
    auto engine = std::make_unique<ModuleSamplingEngine<CountingSampler>>(CountingSampler{journal, "run"}, queue, workers);
    engine->start([&](const int& state) { published.push_back(state); });
    settle();
    engine.reset();
    advance(1s);
    EXPECT_EQ(published, (std::vector{0}));
    EXPECT_EQ(journal->entries.back(), "run.finish");
}

TEST(AlignedSamplingSchedulerTest, WaitsUntilTheNextTickAtLeastHalfAnIntervalAway) {
    struct Case {
        platform::ContinuousDuration now;
        platform::ContinuousDuration interval;
        platform::ContinuousDuration deadline;
    };
    for (const auto& c : {Case{3s, 1s, 4s},                // on a tick: one whole interval
                          Case{3s + 20ms, 1s, 4s},         // a sample's own time is not added
                          Case{3s + 499ms, 1s, 4s},
                          Case{3s + 500ms, 1s, 4s},        // exactly half an interval away
                          Case{3s + 501ms, 1s, 5s},        // never sooner than half an interval
                          Case{7s, 2s, 8s},                // ticks are multiples of the interval
                          Case{0s, 0s, 0s}}) {
        EXPECT_EQ(AlignedSamplingScheduler::deadline(platform::ContinuousInstant{c.now}, c.interval),
                  platform::ContinuousInstant{c.deadline})
            << c.now.count() << " " << c.interval.count();
    }
}

TEST_F(EngineFixture, EnginesStartedAtDifferentMomentsSampleOnTheSameTicks) {
    auto other = std::make_shared<SamplerJournal>();
    ModuleSamplingEngine<CountingSampler> first({journal, "first"}, queue, workers);
    ModuleSamplingEngine<CountingSampler> second({other, "second"}, queue, workers);
    std::vector<int> secondPublished;
    first.start([&](const int& state) { published.push_back(state); });
    settle();
    advance(300ms);
    second.start([&](const int& state) { secondPublished.push_back(state); });
    settle();
    advance(700ms);  // the first whole second: both sample
    EXPECT_EQ(published, (std::vector{0, 1}));
    EXPECT_EQ(secondPublished, (std::vector{0, 1}));
    advance(999ms);
    EXPECT_EQ(secondPublished.size(), 2u);
    advance(1ms);
    EXPECT_EQ(published, (std::vector{0, 1, 2}));
    EXPECT_EQ(secondPublished, (std::vector{0, 1, 2}));
    first.stop();
    second.stop();
    settle();
}

// The closed program wakes once per tick for all modules: samples due on the same tick run one
// after another on one worker and are published from one main-queue job; a module whose
// interval skips the tick does not sample on it.
TEST_F(EngineFixture, SamplesDueOnOneTickRunOnOneWorkerAndPublishInOneQueueJob) {
    auto everyOther = std::make_shared<SamplerJournal>();
    ModuleSamplingEngine<CountingSampler> eachSecond({journal, "each"}, queue, workers);
    ModuleSamplingEngine<EveryOtherSecondSampler> otherSecond({{everyOther, "other"}}, queue, workers);
    std::vector<int> otherPublished;
    eachSecond.start([&](const int& state) { published.push_back(state); });
    otherSecond.start([&](const int& state) { otherPublished.push_back(state); });
    settle();
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(otherPublished.size(), 1u);

    // The clock starts on a whole even second.
    const auto start = queue.clock().now();
    const auto stepToTick = [&](platform::ContinuousDuration tick) {
        journal->samplesHeld = everyOther->samplesHeld = true;
        queue.advanceTo(start + tick);  // hands the tick's samples to a worker
        journal->releaseSamples();
        everyOther->releaseSamples();
        workers.waitUntilIdle();
        return queue.runPending();
    };
    EXPECT_EQ(stepToTick(1s), 1u);
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(otherPublished.size(), 1u) << "not due on an odd second";

    EXPECT_EQ(stepToTick(2s), 1u) << "both publish from one queue job";
    EXPECT_EQ(published.size(), 3u);
    EXPECT_EQ(otherPublished.size(), 2u);
    EXPECT_EQ(journal->sampledOn.back(), everyOther->sampledOn.back()) << "on one worker";

    eachSecond.stop();
    otherSecond.stop();
    settle();
    EXPECT_EQ(journal->entries.back(), "each.finish");
    EXPECT_EQ(everyOther->entries.back(), "other.finish");
}

platform::Task<void> tickForever(std::shared_ptr<SamplingScheduling> scheduler, int* ticks, bool* cancelled) {
    try {
        for (;;) {
            co_await scheduler->sleep(1s, std::nullopt);
            *ticks += 1;
        }
    } catch (const platform::TaskCancelled&) {
        *cancelled = true;
    }
}

// A ticker given the pool rides on the tick's batch: no timer of its own, and it resumes in the
// same queue job that publishes the samples.
TEST_F(EngineFixture, AnAlignedTickerGivenThePoolResumesWithTheTicksSamples) {
    ModuleSamplingEngine<CountingSampler> engine({journal, "run"}, queue, workers);
    engine.start([&](const int& state) { published.push_back(state); });
    int ticks = 0;
    bool cancelled = false;
    auto ticker = platform::spawn(
        queue, tickForever(std::make_shared<AlignedSamplingScheduler>(queue.clock(), &workers), &ticks, &cancelled));
    settle();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(queue.timerCount(), 1u) << "one timer for the tick, shared with the samples";

    journal->samplesHeld = true;
    queue.advance(1s);
    journal->releaseSamples();
    workers.waitUntilIdle();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(published.size(), 2u);

    ticker.cancel();
    settle();
    EXPECT_TRUE(ticker.isDone());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ticks, 1);
    engine.stop();
    settle();
}

}  // namespace
}  // namespace pelorix
