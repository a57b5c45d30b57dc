/*
 * Doubles and a harness that run the sensors view model without a real helper, disk, clock or
 * login item. EngineHarness wires the fake controller, the in-memory state file and a telemetry
 * recorder into one model on a manual queue. A test publishes samples or starts an engine task,
 * the queue is drained, and the test then reads what the doubles recorded. The doubles look at
 * their failure switches on each call, so a test can change them between steps.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/modules/TaskSamplingScheduler.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"
#include "platform/ManualMainQueue.h"
#include "platform/Reply.h"
#include "platform/UserDefaults.h"
#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix::testing {

// The helper as the engine sees it: every call is logged; each kind can be made to fail, and
// releases of all fans can be held open until the test answers them.
class FakeFanController final : public FanControlling {
public:
    // One line per call in call order, for example "hold 0 3000" or "begin 1". Tests match on this
    // text, so a change of wording here breaks them.
    std::vector<std::string> calls;
    // A failure stays set until the test clears it, so repeated calls of that kind keep failing.
    std::optional<FanControlFailure> holdFailure;
    std::optional<FanControlFailure> beginFailure;
    std::optional<FanControlFailure> updateFailure;
    std::optional<FanControlFailure> releaseFailure;
    std::optional<FanControlFailure> releaseAllFailure;
    // What beginCurve returns. updateCurve logs its own parameter of the same name and does not
    // compare it with this field.
    std::int64_t session = 7;
    int disconnects = 0;
    bool controlRequested = false;
    bool holdReleaseAll = false;
    // One sender per held call, oldest first. Entries stay here after they are answered, so a test
    // picks its sender by position.
    std::vector<std::shared_ptr<platform::ReplySender<void>>> heldReleases;
    // Holds wait for the test's answer through heldHolds, as a slow helper's would.
    bool holdWaits = false;
    std::vector<std::shared_ptr<platform::ReplySender<void>>> heldHolds;
    // The fake only stores this handler. A test calls it to play a lost connection, which needs a
    // handler set first, as calling an empty std::function throws.
    std::function<void()> connectionLost;

    // The call is logged before it waits or fails, so the log also shows holds that never
    // succeeded.
    platform::Task<void> hold(std::int64_t fanID, std::int64_t rpm) override {
        calls.push_back("hold " + std::to_string(fanID) + " " + std::to_string(rpm));
        if (holdWaits) {
            auto [sender, reply] = platform::makeReply<void>();
            heldHolds.push_back(std::make_shared<platform::ReplySender<void>>(std::move(sender)));
            co_await reply.receive();
        }
        // Checked after the wait, so a test can decide on the failure while the hold is still
        // pending.
        if (holdFailure) throw FanControlError(*holdFailure);
    }
    platform::Task<std::int64_t> beginCurve(std::int64_t fanID) override {
        calls.push_back("begin " + std::to_string(fanID));
        if (beginFailure) throw FanControlError(*beginFailure);
        co_return session;
    }
    platform::Task<void> updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence,
                                     std::int64_t capturedAt, std::int64_t rpm) override {
        calls.push_back("update " + std::to_string(fanID) + " session " + std::to_string(session) + " seq " +
                        std::to_string(sequence) + " at " + std::to_string(capturedAt) + " rpm " + std::to_string(rpm));
        if (updateFailure) throw FanControlError(*updateFailure);
        // Needed even though there is nothing to return: without it the function would not be a
        // coroutine, and would end without producing a Task.
        co_return;
    }
    platform::Task<void> release(std::int64_t fanID) override {
        calls.push_back("release " + std::to_string(fanID));
        if (releaseFailure) throw FanControlError(*releaseFailure);
        co_return;
    }
    platform::Task<void> releaseAll() override {
        calls.push_back("releaseAll");
        if (holdReleaseAll) {
            auto [sender, reply] = platform::makeReply<void>();
            heldReleases.push_back(std::make_shared<platform::ReplySender<void>>(std::move(sender)));
            co_await reply.receive();
        }
        // As in hold, the failure is read only once a held call has been answered.
        if (releaseAllFailure) throw FanControlError(*releaseAllFailure);
    }
    void disconnect() override { ++disconnects; }
    void markControlRequested() override { controlRequested = true; }
    void setConnectionLost(std::function<void()> handler) override { connectionLost = std::move(handler); }

    // Matches the start of the logged line, so "release" also counts "releaseAll", while "release
    // " with the space counts only releases of a single fan.
    std::size_t count(const std::string& prefix) const {
        std::size_t found = 0;
        for (const auto& call : calls) found += call.starts_with(prefix) ? 1 : 0;
        return found;
    }
};

// The state file in memory; reads or writes can be made to fail.
struct RecordFiles {
    std::map<std::string, std::string> files;
    bool failWrites = false;
    bool failReads = false;
    // Counts successful writes only.
    int writes = 0;

    // The closures capture this object, so it must stay at the same address for as long as a store
    // uses them.
    UserDefaultsAppPreferencesStore::FileAccess access() {
        UserDefaultsAppPreferencesStore::FileAccess access;
        access.createFolder = [](const std::filesystem::path&) -> std::optional<platform::FileError> {
            return std::nullopt;
        };
        access.writeAtomically = [this](const std::filesystem::path& path,
                                        std::string_view bytes) -> std::optional<platform::FileError> {
            // A failed write returns before anything changes, so the earlier contents and the
            // count remain.
            if (failWrites) return platform::FileError{platform::FileError::Operation::write, 28, path};
            ++writes;
            files[path.string()] = std::string(bytes);
            return std::nullopt;
        };
        access.synchronize = [](const std::filesystem::path&) -> std::optional<platform::FileError> {
            return std::nullopt;
        };
        access.read =
            [this](const std::filesystem::path& path) -> std::variant<std::optional<std::string>, platform::FileError> {
            // Comes before the lookup, so reading a file that does not exist fails as well.
            if (failReads) return platform::FileError{platform::FileError::Operation::read, 5, path};
            auto found = files.find(path.string());
            // A missing file is an empty optional, not an error.
            if (found == files.end()) return std::optional<std::string>();
            return std::optional<std::string>(found->second);
        };
        return access;
    }
};

// Accepts any change without an error but goes on reporting that launch at login is off.
class NoLaunchAtLogin final : public LaunchAtLoginManaging {
public:
    bool isEnabled() const override { return false; }
    std::optional<platform::LoginItemError> setEnabled(bool) override { return std::nullopt; }
};

inline constexpr std::int64_t fanMinimum = 1200;
inline constexpr std::int64_t fanMaximum = 5900;

// The name takes the last character of the id: "smc:F0" becomes "Fan 0", and "smc:F10" would too.
// The id must not be empty, or substr throws. Pass nullopt as the speed for a fan without a
// reading.
inline Fan fan(const std::string& id, std::optional<double> speed = 2000) {
    return Fan{id, "Fan " + id.substr(id.size() - 1), speed, double(fanMinimum), double(fanMaximum)};
}

inline TemperatureSensorReading dieReading(std::optional<double> celsius = 70) {
    return {"smc:TCMz", "CPU Die", TemperatureSensorCategory::cpu, celsius, std::nullopt, std::nullopt};
}

// A snapshot with one CPU sensor at 70 degrees. Sequence and capture time are taken as given, so a
// test can also build repeated or older samples.
inline TemperatureSensorSnapshot machine(std::int64_t sequence, std::int64_t capturedAt,
                                         std::vector<Fan> fans = {fan("smc:F0"), fan("smc:F1")}) {
    TemperatureSensorSnapshot snapshot;
    snapshot.sensors = {dieReading()};
    snapshot.fans = std::move(fans);
    snapshot.capture = FanControlSampleCapture{sequence, capturedAt};
    return snapshot;
}

// One engine with everything it talks to, on a manual queue and a settable clock.
struct EngineHarness {
    // Members are destroyed in reverse order, so the harness lets go of the model before the
    // queue, preferences and telemetry it was given.
    platform::ManualMainQueue queue;
    RecordFiles records;
    std::shared_ptr<AppPreferences> preferences;
    RecordingProductTelemetry telemetry;
    std::shared_ptr<FakeFanController> helper = std::make_shared<FakeFanController>();
    // The model reads this through a closure, so a new value counts from its next look at the
    // clock.
    std::int64_t now = 100000;
    bool thermalPressure = false;
    std::vector<std::string> announcements;
    std::shared_ptr<SensorsViewModel> model;

    explicit EngineHarness(bool withHelper = true, std::optional<std::string> storedRecord = std::nullopt) {
        // Put in place before the store and the preferences are built, so that even a read during
        // their construction finds it.
        if (storedRecord) records.files["/state/FanControlState.json"] = *storedRecord;
        auto store = std::make_shared<UserDefaultsAppPreferencesStore>(
            std::make_shared<platform::InMemoryUserDefaults>(), std::filesystem::path("/state/FanControlState.json"),
            records.access());
        preferences = std::make_shared<AppPreferences>(store, std::make_shared<NoLaunchAtLogin>());
        // Must come before the model is built. Afterwards helper is null, so startHeldReleaseAll,
        // which dereferences it, needs a harness with a helper.
        if (!withHelper) helper.reset();
        // Preferences and telemetry go in as raw pointers and the closures capture this, so the
        // harness must not be copied or moved.
        model = std::make_shared<SensorsViewModel>(SensorsViewModel::Dependencies{
            .mainQueue = queue,
            .appPreferences = preferences.get(),
            .fanController = helper,
            .settleDelay = std::chrono::milliseconds(300),
            .productTelemetry = &telemetry,
            .machineID = std::string("machine-1"),
            .hardwareModel = std::string("Model 1"),
            .now = [this] { return now; },
            .thermalPressure = [this] { return thermalPressure; },
            .controlHealthScheduler = std::make_shared<TaskSamplingScheduler>(),
            .showFanControlSettings = {},
            .announce = [this](const std::string& text) { announcements.push_back(text); },
        });
    }

    // Fan control switched on with the helper installed and a fresh sample: every action allowed.
    void makeReady(std::vector<Fan> fans = {fan("smc:F0"), fan("smc:F1")}) {
        // Uses sequence 1, so a newer sample published afterwards needs 2 or more.
        preferences->fanControlEnabled.set(true);
        model->setFanControlHelperStatusForTesting(FanControlHelperStatus::installed);
        publish(1, now, std::move(fans));
    }

    void publish(std::int64_t sequence, std::int64_t capturedAt,
                 std::vector<Fan> fans = {fan("smc:F0"), fan("smc:F1")}) {
        model->publish(SensorsState::known(machine(sequence, capturedAt, std::move(fans))));
        // Drained here so that a test can check the results as soon as publish returns.
        queue.runUntilIdle();
    }

    // Starts a release of every fan and leaves it waiting on the helper's answer, which the test
    // sends through helper->heldReleases.
    auto startHeldReleaseAll() {
        // Stays on afterwards, so later calls of releaseAll are held too until the test turns it
        // off.
        helper->holdReleaseAll = true;
        // The model is a parameter, not a capture: the coroutine keeps copies of its parameters,
        // while the lambda object is gone once this statement ends.
        auto release = platform::spawn(queue, [](SensorsViewModel* m) -> platform::Task<void> {
            (void)co_await m->releaseAllToAutomatic();
        }(model.get()));
        queue.runUntilIdle();
        return release;
    }

    // Runs an operation of the engine to its end on the manual queue.
    template <typename T>
    T run(platform::Task<T> task) {
        // Shared with the coroutine, so a task that finishes after run has returned still writes
        // to live memory.
        auto result = std::make_shared<std::optional<T>>();
        auto handle = platform::spawn(
            queue, [](platform::Task<T> inner, std::shared_ptr<std::optional<T>> out) -> platform::Task<void> {
                out->emplace(co_await std::move(inner));
            }(std::move(task), result));
        queue.runUntilIdle();
        // Fails for a task still waiting, for example on a held reply. The value returned is then
        // a default T.
        EXPECT_TRUE(handle.isDone());
        return result->value_or(T{});
    }
    void run(platform::Task<void> task) {
        auto handle = platform::spawn(queue, std::move(task));
        queue.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
    }

    // Looking up a missing path inserts an empty entry, so after this call a read finds an empty
    // file instead of none.
    std::string storedRecord() { return records.files["/state/FanControlState.json"]; }
};

}  // namespace pelorix::testing
