/*
 * Drives the fan engine and its client against a real helper process, and checks both what the
 * engine reports and what the helper wrote to the fans. The fixture starts the helper, connects a
 * client to its socket and gives a model over that client a first sample. The application's side
 * runs on one queue that is turned by hand, so tasks and replies advance only while a test turns
 * it, mostly through runUntilDone or runUntil. Holding a target fails on this helper, so the tests
 * that ask for one follow the failure until the fans are released.
 */
#include <gtest/gtest.h>

#include <thread>

#include <time.h>
#include <unistd.h>

#include "Pelorix/fan-control/FanControlRecord.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/fan-engine/SystemFanControlClient.h"
#include "Pelorix/modules/TaskSamplingScheduler.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/InMemoryAppPreferencesStore.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/fan-control/UnixSocketHelperConnection.h"
#include "shared/PeerCredentials.h"
#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using helper::testing::HelperProcess;

// What releasing both fans of the fake machine writes: mode 0, target 0.0f, fan test off.
const std::vector<std::string> releaseOfBothFans{"F0Md 00", "F0Tg 00000000", "F1Md 00", "F1Tg 00000000", "Ftst 00"};

// The same clock stamps the samples and serves as the model's now, so a sample's age is a plain
// difference. A time of 12 s and 345678901 ns gives 12 * 1000 + 345 = 12345.
std::int64_t bootTimeMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Answers the client's question about the helper's registration without a service manager, so
// these tests need no bus.
platform::Task<HelperRegistrationStatus> enabled() {
    co_return HelperRegistrationStatus::enabled;
}

// Login item that stays off and reports no error for a change, so the preferences touch nothing on
// the machine.
class NoLaunchAtLogin final : public LaunchAtLoginManaging {
public:
    bool isEnabled() const override { return false; }
    std::optional<platform::LoginItemError> setEnabled(bool) override { return std::nullopt; }
};

// The engine over the real client, the client over the helper's socket; the helper serves this
// test binary as if it were the installed application.
class RealHelperTest : public ::testing::Test {
protected:
    // A skip leaves the pointers below empty; that is harmless only because GoogleTest does not
    // run the test body after a skip in SetUp.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: the helper daemon runs only as root";
        // The link resolves to this binary's real path, which startHelper gives the helper as the
        // program to serve.
        self = std::filesystem::read_symlink("/proc/self/exe");
        if (const auto installed = shared::checkInstalledExecutable(self); !installed.accepted()) {
            GTEST_SKIP() << "the test binary must pass the helper's install check: "
                         << shared::describe(installed.verdict);
        }
        // Made once and kept across startHelper calls, since each model is given only a raw
        // pointer to it.
        preferences =
            std::make_shared<AppPreferences>(makeInMemoryAppPreferencesStore(), std::make_shared<NoLaunchAtLogin>());
        startHelper({});
    }

    // A new helper, and the engine over a new client of it.
    void startHelper(helper::testing::HelperOptions options) {
        // The new process is constructed before the assignment destroys the previous one, so for a
        // moment both exist.
        helper = std::make_unique<HelperProcess>(self, helper::testing::FakeSMCSwitches{}, std::move(options));
        // The connector is bound to one helper's socket path, so a new helper needs a new client,
        // and the model a new client in turn.
        client = std::make_shared<SystemFanControlClient>(
            queue, [] { return enabled(); }, platform::unixSocketHelperConnector(queue, helper->socketPath()));
        model = makeModel();
        preferences->fanControlEnabled.set(true);
        model->setFanControlHelperStatusForTesting(FanControlHelperStatus::installed);
        publishSample(1);
    }

    // Builds a model over the current client and preferences, so both must be set first. Thermal
    // pressure always reads false, which keeps it out of the failures the tests expect.
    std::shared_ptr<SensorsViewModel> makeModel() {
        return std::make_shared<SensorsViewModel>(SensorsViewModel::Dependencies{
            .mainQueue = queue,
            .appPreferences = preferences.get(),
            .fanController = client,
            .machineID = std::string("machine-1"),
            .hardwareModel = std::string("Model 1"),
            .now = [] { return bootTimeMilliseconds(); },
            .thermalPressure = [] { return false; },
            .controlHealthScheduler = std::make_shared<TaskSamplingScheduler>(),
            .showFanControlSettings = {},
            .announce = {},
        });
    }

    // Only the sequence and the capture time vary between calls. Leaving out capturedAt makes a
    // fresh sample; an earlier time makes a stale one with the same readings.
    void publishSample(std::int64_t sequence, std::optional<std::int64_t> capturedAt = std::nullopt) {
        TemperatureSensorSnapshot snapshot;
        snapshot.sensors = {{"smc:TCMz", "CPU Die", TemperatureSensorCategory::cpu, 70, std::nullopt, std::nullopt}};
        // The identifiers and the range 1200 to 5900 match the binding of the saved curve that the
        // ticker test restores.
        snapshot.fans = {Fan{"smc:F0", "Left", 2000, 1200, 5900}, Fan{"smc:F1", "Right", 2000, 1200, 5900}};
        snapshot.capture = FanControlSampleCapture{sequence, capturedAt.value_or(bootTimeMilliseconds())};
        model->publish(SensorsState::known(snapshot));
    }

    // Runs the queue (replies arrive from the connection's thread) until the task ends.
    void runUntilDone(const platform::TaskHandle& task) {
        // Gives up after 3000 turns of 10 ms, so after 30 s at the least.
        for (int turn = 0; turn < 3000 && !task.isDone(); ++turn) {
            queue.runUntilIdle();
            std::this_thread::sleep_for(10ms);
        }
        // Runs what arrived during the last sleep before the final check.
        queue.runUntilIdle();
        // A failed ASSERT leaves only this function: the calling test goes on with whatever its
        // results hold.
        ASSERT_TRUE(task.isDone());
    }
    // Tests the predicate after each pass of the queue. A timeout, after 30 s or more, returns
    // false instead of failing, so the caller decides what it means.
    template <typename Predicate>
    bool runUntil(Predicate predicate) {
        for (int turn = 0; turn < 3000; ++turn) {
            queue.runUntilIdle();
            if (predicate()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Members are destroyed in reverse order: the model is released before the preferences it
    // points to, and the queue goes after the helper, client and model that were built around it.
    std::string self;
    platform::ManualMainQueue queue;
    std::unique_ptr<HelperProcess> helper;
    std::shared_ptr<SystemFanControlClient> client;
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<SensorsViewModel> model;
};

TEST_F(RealHelperTest, AHoldFailsIntoTheReleaseOfEveryFan) {
    runUntilDone(platform::spawn(queue, model->holdFan("smc:F0", 3000, true)));
    EXPECT_EQ(model->fanControlFailure(), FanControlFailure::unavailable);
    EXPECT_TRUE(model->manualFanSpeeds().empty());
    EXPECT_FALSE(client->hasRequestedControl()) << "the engine's release of all fans was confirmed";
    const auto log = helper->writeLog();
    // Guards the next line, where begin() + 5 would run past the end of a shorter log. More writes
    // may follow the first release, so only the first five are compared.
    ASSERT_GE(log.size(), releaseOfBothFans.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), releaseOfBothFans) << "nothing but releases";
}

TEST_F(RealHelperTest, CurveUpdatesNeedFreshCapturesAndTheFirstFreshOneFailsIntoRelease) {
    // Zero is the starting value, so a result of 1 or more shows that beginCurve returned a
    // session.
    auto session = std::make_shared<std::int64_t>(0);
    // The coroutine takes what it needs as parameters, which are copied into its frame; captures
    // would stay in the lambda object, which lasts only to the end of this statement.
    runUntilDone(platform::spawn(
        queue, [](SystemFanControlClient* c, std::shared_ptr<std::int64_t> out) -> platform::Task<void> {
            *out = co_await c->beginCurve(1);
        }(client.get(), session)));
    EXPECT_GE(*session, 1);

    auto failure = std::make_shared<std::optional<FanControlFailure>>();
    // Sends one update and leaves its outcome in failure, cleared first so that an earlier result
    // cannot pass for this one.
    const auto update = [&](std::int64_t sequence, std::int64_t capturedAt) {
        *failure = std::nullopt;
        runUntilDone(platform::spawn(
            queue,
            [](SystemFanControlClient* c, std::int64_t session, std::int64_t sequence, std::int64_t capturedAt,
               std::shared_ptr<std::optional<FanControlFailure>> out) -> platform::Task<void> {
                // runUntilDone asks only whether the task ended, so the error has to be carried
                // out through the shared optional.
                try {
                    co_await c->updateCurve(1, session, sequence, capturedAt, 2400);
                } catch (const FanControlError& error) {
                    *out = error.failure;
                }
            }(client.get(), *session, sequence, capturedAt, failure)));
    };
    // A capture 15 s old is turned down before anything reaches the fans, as the empty log shows.
    update(1, bootTimeMilliseconds() - 15000);
    EXPECT_EQ(*failure, FanControlFailure::curveExpired) << "a stale capture renews no lease";
    EXPECT_TRUE(helper->writeLog().empty());
    // A current capture gets past the age check and as far as holding the target, which is what
    // fails here.
    update(2, bootTimeMilliseconds());
    EXPECT_EQ(*failure, FanControlFailure::unavailable) << "holding the target fails on this helper";
    // Compared whole, unlike in the engine's tests: without the engine there is exactly one
    // release, and it covers both fans although only one curve was updated.
    EXPECT_EQ(helper->writeLog(), releaseOfBothFans);

    // Through the engine: the curve's first update fails the same way and ends released.
    auto started = std::make_shared<bool>(true);
    // The flag starts as true, so the false expected below must come from applyTemperatureCurve.
    runUntilDone(platform::spawn(queue, [](SensorsViewModel* m, std::shared_ptr<bool> out) -> platform::Task<void> {
        *out = co_await m->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false);
    }(model.get(), started)));
    EXPECT_FALSE(*started);
    EXPECT_EQ(model->fanControlFailure(), FanControlFailure::unavailable);
    EXPECT_TRUE(model->activeCurves().empty());
}

TEST_F(RealHelperTest, TheTickerRestoresASavedCurveOnlyFromAFreshReadingAndTheHelperRefusesItsHold) {
    FanControlRecord record;
    record.curves["smc:F0"] =
        SavedFanCurve{FanTemperatureCurve{"smc:TCMz", 40, 80},
                      FanCurveBinding{"machine-1", "smc:F0", "smc:TCMz", "CPU Die", 0, 1200, 5900},
                      FanCurveRestoration::eligible};
    // The fixture's model goes first, so that the record is already stored when the model under
    // test is built and started.
    model.reset();
    // A save that worked returns no error, hence ASSERT_FALSE. std::get throws if the encoding
    // gave anything but the text.
    ASSERT_FALSE(preferences->store().saveFanControlRecord(std::get<std::string>(encodeFanControlRecord(record))));
    model = makeModel();
    model->start();
    // Waits for the work begun by start() to settle; its report of the helper's status could
    // otherwise arrive after the one set below and replace it.
    ASSERT_TRUE(runUntil([&] { return model->pendingAdministration() == 0; }));
    // Past the start, which reports the helper not installed: the seam reports it installed.
    preferences->fanControlEnabled.set(true);
    model->setFanControlHelperStatusForTesting(FanControlHelperStatus::installed);

    // A reading 20 s old: the ticker's passes over the next seconds leave the curve waiting.
    publishSample(2, bootTimeMilliseconds() - 20000);
    const auto waitUntil = std::chrono::steady_clock::now() + 3s;
    // Used as a delay that keeps the queue turning, so that the ticker can run. The predicate
    // looks only at the clock, and 3 s is well within runUntil's own limit.
    runUntil([&] { return std::chrono::steady_clock::now() >= waitUntil; });
    EXPECT_FALSE(client->hasRequestedControl()) << "no curve session was asked for";
    EXPECT_EQ(model->fanControlFailure(), std::nullopt);
    EXPECT_EQ(model->curveRecord().curves.at("smc:F0").restoration, FanCurveRestoration::eligible);

    // A fresh reading restores it: the helper grants the session, refuses to hold the first target
    // and returns both fans to automatic control.
    publishSample(3);
    // Both halves are needed: no control was requested before the sample either, so only the
    // failure shows that a restoration was tried.
    EXPECT_TRUE(runUntil([&] {
        return model->fanControlFailure() == FanControlFailure::unavailable && !client->hasRequestedControl();
    })) << "the failure is reported once the engine's own release of all fans is confirmed";
    EXPECT_TRUE(model->activeCurves().empty());
    const auto log = helper->writeLog();
    ASSERT_GE(log.size(), releaseOfBothFans.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), releaseOfBothFans);
}

TEST_F(RealHelperTest, TheHelpersDeathSurfacesAsALostConnection) {
    // The release gives the client a live connection to lose without asking for a hold.
    runUntilDone(platform::spawn(
        queue, [](SystemFanControlClient* c) -> platform::Task<void> { co_await c->releaseAll(); }(client.get())));
    ASSERT_TRUE(client->isConnected());
    helper->terminate();
    // The loss reaches the model through the queue, so it has to be polled for rather than read
    // right after the helper ends.
    EXPECT_TRUE(runUntil([&] { return model->fanControlFailure() == FanControlFailure::connectionLost; }));
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(helper->waitForExit(30s), 0);
}

TEST_F(RealHelperTest, TheHelpersIdleCloseAfterAReleaseIsNoLoss) {
    // Replaces the fixture's helper, client and model with a set whose helper closes after one
    // idle second.
    startHelper({.activeSessionUsers = {}, .idleLimit = 1s, .deferStart = false});
    auto released = std::make_shared<bool>(false);
    runUntilDone(platform::spawn(queue, [](SensorsViewModel* m, std::shared_ptr<bool> out) -> platform::Task<void> {
        *out = co_await m->releaseAllToAutomatic();
    }(model.get(), released)));
    ASSERT_TRUE(*released);
    ASSERT_TRUE(client->isConnected());

    // Past the limit the helper closes the connection and exits; the engine keeps its state.
    EXPECT_EQ(helper->waitForExit(30s), 0);
    // The process can be gone before the client has handled the close, which takes a turn of the
    // queue.
    EXPECT_TRUE(runUntil([&] { return !client->isConnected(); }));
    // Lets any report that follows the disconnect reach the model before the test claims that
    // there is none.
    queue.runUntilIdle();
    EXPECT_EQ(model->fanControlFailure(), std::nullopt);
    EXPECT_EQ(model->activeCoolingPreset(), CoolingPreset::automatic);
}

TEST_F(RealHelperTest, AClientThatIsNotTheInstalledApplicationIsRefused) {
    // The helper now serves only another program: this one is cut off before its request is read.
    HelperProcess other(PELORIX_FAKE_SMC_HELPER);
    // Shares the fixture's queue but connects to the other helper's socket; the fixture's own
    // client and model take no part.
    auto refused = std::make_shared<SystemFanControlClient>(
        queue, [] { return enabled(); }, platform::unixSocketHelperConnector(queue, other.socketPath()));
    auto failure = std::make_shared<std::optional<FanControlFailure>>();
    runUntilDone(platform::spawn(
        queue,
        [](SystemFanControlClient* c, std::shared_ptr<std::optional<FanControlFailure>> out) -> platform::Task<void> {
            try {
                co_await c->releaseAll();
            } catch (const FanControlError& error) {
                *out = error.failure;
            }
        }(refused.get(), failure)));
    // The refusal brings no reply that names it: the client sees only that its connection ended.
    EXPECT_EQ(*failure, FanControlFailure::connectionLost);
    EXPECT_TRUE(other.writeLog().empty());
}

}  // namespace
}  // namespace pelorix
