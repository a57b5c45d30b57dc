#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Pelorix/modules/ModuleSampling.h"
#include "Pelorix/modules/ModuleVisibilityObserver.h"
#include "platform/Subscription.h"

namespace pelorix {

// Registers for the system's will-sleep and did-wake events, delivered on the main thread,
// until the subscription ends.
using SleepEventsSubscribe =
    std::function<platform::Subscription(std::function<void()> willSleep, std::function<void()> didWake)>;

// Decides when a module's sampling engine runs: only while its placement is not hidden, the
// module is available and the system is awake. It publishes the engine's placeholder whenever
// sampling (re)starts or the system goes to sleep, and tells its owner when the module becomes
// visible or hidden. Main thread only.
template <typename State>
class ModuleSamplingRuntime {
public:
    struct Callbacks {
        std::function<void(bool)> setVisible;
        std::function<void(const State&)> publish;
        std::function<void()> willSleep;
    };

    ModuleSamplingRuntime(ModuleIdentity identity, ModulePlacementsSubscribe placements,
                          SleepEventsSubscribe sleepEvents, ModuleSampling<State>& engine, Callbacks callbacks)
        : identity_(identity),
          placements_(std::move(placements)),
          sleepEvents_(std::move(sleepEvents)),
          engine_(engine),
          callbacks_(std::move(callbacks)),
          alive_(std::make_shared<bool>(true)) {}

    ~ModuleSamplingRuntime() {
        *alive_ = false;
        // A run must not publish into a runtime that is gone.
        if (isSampling_) engine_.stop();
    }
    ModuleSamplingRuntime(const ModuleSamplingRuntime&) = delete;
    ModuleSamplingRuntime& operator=(const ModuleSamplingRuntime&) = delete;

    void start() {
        if (isStarted_) return;
        isStarted_ = true;
        visibilityObserver_ = std::make_unique<ModuleVisibilityObserver>(
            identity_, placements_, [this](bool visible) {
                preferredVisibility_ = visible;
                // Hiding because of the placement shows the placeholder again.
                update(!visible);
            });
        visibilityObserver_->start();
    }

    void stop() {
        if (visibilityObserver_) {
            visibilityObserver_->stop();
            visibilityObserver_.reset();
        }
        sleepObservation_.cancel();
        isStarted_ = false;
        isSleeping_ = false;
    }

    // The owner's verdict after each published state. A module that turns unavailable keeps its
    // last state on show.
    void setModuleAvailable(bool available) {
        if (available == isModuleAvailable_) return;
        isModuleAvailable_ = available;
        update(false);
    }

    bool isStarted() const { return isStarted_; }
    bool isSleeping() const { return isSleeping_; }
    bool isSampling() const { return isSampling_; }
    bool isVisible() const { return isVisible_; }

private:
    void update(bool publishingPlaceholder) {
        if (preferredVisibility_) {
            const bool target = isModuleAvailable_;
            if (target == isVisible_) return;
            isVisible_ = target;
            if (target) {
                installSleepObserver();
                callbacks_.setVisible(true);
                startSamplingIfNeeded();
                return;
            }
        } else {
            if (!isVisible_) return;
            isVisible_ = false;
        }
        hide(publishingPlaceholder);
    }

    void hide(bool publishingPlaceholder) {
        stopSampling();
        sleepObservation_.cancel();
        if (publishingPlaceholder) callbacks_.publish(engine_.placeholderState());
        callbacks_.setVisible(false);
    }

    void startSamplingIfNeeded() {
        if (!isVisible_ || isSleeping_ || isSampling_) return;
        isSampling_ = true;
        callbacks_.publish(engine_.placeholderState());
        std::weak_ptr<bool> alive = alive_;
        engine_.start([this, alive](const State& state) {
            if (auto isAlive = alive.lock(); isAlive && *isAlive) callbacks_.publish(state);
        });
    }

    void stopSampling() {
        if (!isSampling_) return;
        isSampling_ = false;
        engine_.stop();
    }

    // Sleep and wake matter only while the module is visible.
    void installSleepObserver() {
        if (sleepObservation_.isActive()) return;
        sleepObservation_ = sleepEvents_([this] { systemWillSleep(); }, [this] { systemDidWake(); });
    }

    void systemWillSleep() {
        if (!isStarted_ || isSleeping_) return;
        isSleeping_ = true;
        callbacks_.willSleep();
        stopSampling();
        callbacks_.publish(engine_.placeholderState());
    }

    void systemDidWake() {
        if (!isStarted_ || !isSleeping_) return;
        isSleeping_ = false;
        callbacks_.publish(engine_.placeholderState());
        startSamplingIfNeeded();
    }

    ModuleIdentity identity_;
    ModulePlacementsSubscribe placements_;
    SleepEventsSubscribe sleepEvents_;
    ModuleSampling<State>& engine_;
    Callbacks callbacks_;
    std::shared_ptr<bool> alive_;

    std::unique_ptr<ModuleVisibilityObserver> visibilityObserver_;
    platform::Subscription sleepObservation_;
    bool isStarted_ = false;
    bool isSleeping_ = false;
    bool isSampling_ = false;
    bool isModuleAvailable_ = true;
    bool preferredVisibility_ = false;
    bool isVisible_ = false;
};

}  // namespace pelorix
