#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Pelorix/telemetry/BoundedUsageSignalQueue.h"
#include "Pelorix/telemetry/UsageSignalTransport.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix {

// Sends the queued events in batches, one batch at a time, retrying a batch that failed
// transiently after about 1, 2 and 4 seconds (jittered) and then giving it up. Events on the
// wire are never evicted. A clear, or the pipeline's end, makes a running delivery end without
// touching the queue again. Main thread only.
template <class Element>
class UsageSignalDeliveryPipeline {
public:
    using MakeRequest = std::function<std::optional<UsageSignalHttpRequest>(const std::vector<Element>&)>;

    struct Dependencies {
        platform::MainQueue& mainQueue;
        std::shared_ptr<UsageSignalTransporting> transport;
        std::shared_ptr<UsageSignalRetryClock> retryClock;
        std::function<double()> retryJitter;
        MakeRequest makeRequest;
        std::vector<platform::ContinuousDuration> retryBaseDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                                  std::chrono::seconds(4)};
        std::size_t capacity = 100;
        std::size_t maximumBatchSize = 50;
    };

    explicit UsageSignalDeliveryPipeline(Dependencies dependencies)
        : mainQueue_(dependencies.mainQueue),
          transport_(std::move(dependencies.transport)),
          retryClock_(std::move(dependencies.retryClock)),
          retryJitter_(std::move(dependencies.retryJitter)),
          makeRequest_(std::move(dependencies.makeRequest)),
          retryBaseDelays_(std::move(dependencies.retryBaseDelays)),
          signals_(dependencies.capacity, dependencies.maximumBatchSize) {}

    ~UsageSignalDeliveryPipeline() { clear(); }
    UsageSignalDeliveryPipeline(const UsageSignalDeliveryPipeline&) = delete;
    UsageSignalDeliveryPipeline& operator=(const UsageSignalDeliveryPipeline&) = delete;

    // Queues an event behind the batch on the wire, which it can never evict.
    bool append(Element element, UsageSignalPriority priority) {
        return signals_.append(std::move(element), priority, inFlightSignalCount_);
    }

    // Starts the next batch unless one is on its way.
    void flush() {
        if (deliveryTask_ || signals_.isEmpty()) return;
        const auto batch = signals_.batch();
        auto request = makeRequest_(batch);
        if (!request) {
            signals_.removeFirst(batch.size());
            return;
        }
        inFlightSignalCount_ = batch.size();
        deliveryTask_ = platform::spawn(
            mainQueue_, deliver(alive_, this, std::move(*request), deliveryGeneration_, transport_, retryClock_));
    }

    // Discards everything, the batch on the wire included.
    void clear() {
        ++deliveryGeneration_;
        if (deliveryTask_) deliveryTask_.cancel();
        deliveryTask_ = {};
        inFlightSignalCount_ = 0;
        signals_.removeAll();
    }

    // While stopping, a running delivery makes no further retries and starts no next batch.
    bool isStopping() const { return isStopping_; }
    void setStopping(bool stopping) { isStopping_ = stopping; }

    bool isDelivering() const { return static_cast<bool>(deliveryTask_); }
    // The running delivery, for awaiting its end; empty when none runs.
    const platform::TaskHandle& delivery() const { return deliveryTask_; }
    std::size_t inFlightSignalCount() const { return inFlightSignalCount_; }
    const BoundedUsageSignalQueue<Element>& queuedSignals() const { return signals_; }
    std::size_t maximumBatchSize() const { return signals_.maximumBatchSize(); }

private:
    using Alive = std::shared_ptr<int>;

    bool isCurrent(const std::weak_ptr<int>& alive, std::uint64_t generation) const {
        return !alive.expired() && generation == deliveryGeneration_ && deliveryTask_ && !deliveryTask_.isCancelled();
    }

    void finishDelivery(std::uint64_t generation) {
        if (generation != deliveryGeneration_) return;
        signals_.removeFirst(inFlightSignalCount_);
        inFlightSignalCount_ = 0;
        deliveryTask_ = {};
        if (!isStopping_) flush();
    }

    // Everything the task needs beyond the pipeline comes in by value: the pipeline may be gone
    // when a send or a wait ends, and `alive` says so before `self` is touched.
    static platform::Task<void> deliver(std::weak_ptr<int> alive, UsageSignalDeliveryPipeline* self,
                                        UsageSignalHttpRequest request, std::uint64_t generation,
                                        std::shared_ptr<UsageSignalTransporting> transport,
                                        std::shared_ptr<UsageSignalRetryClock> retryClock) {
        if (!isCurrentIfAlive(self, alive, generation)) co_return;
        std::size_t attempt = 0;
        for (;;) {
            auto outcome = UsageSignalDeliveryOutcome::retry;
            try {
                const auto response = co_await transport->send(request);
                outcome = classifyUsageSignalResponse(response);
            } catch (...) {
                outcome = UsageSignalDeliveryOutcome::retry;
            }
            if (!isCurrentIfAlive(self, alive, generation)) co_return;
            if (outcome != UsageSignalDeliveryOutcome::retry || attempt >= self->retryBaseDelays_.size() ||
                self->isStopping_) {
                self->finishDelivery(generation);
                co_return;
            }
            const double jitter = std::clamp(self->retryJitter_ ? self->retryJitter_() : 1.0, 0.75, 1.25);
            const auto delay =
                std::chrono::duration_cast<platform::ContinuousDuration>(std::chrono::duration<double, std::nano>(
                    static_cast<double>(self->retryBaseDelays_[attempt].count()) * jitter));
            bool slept = true;
            try {
                co_await retryClock->sleep(delay);
            } catch (...) {
                slept = false;
            }
            if (!slept) {
                if (!alive.expired()) self->finishDelivery(generation);
                co_return;
            }
            if (!isCurrentIfAlive(self, alive, generation)) co_return;
            ++attempt;
            if (self->isStopping_) {
                self->finishDelivery(generation);
                co_return;
            }
        }
    }

    // `self` may be dangling: it is read only once `alive` shows the pipeline still exists.
    static bool isCurrentIfAlive(const UsageSignalDeliveryPipeline* self, const std::weak_ptr<int>& alive,
                                 std::uint64_t generation) {
        return !alive.expired() && self->isCurrent(alive, generation);
    }

    platform::MainQueue& mainQueue_;
    std::shared_ptr<UsageSignalTransporting> transport_;
    std::shared_ptr<UsageSignalRetryClock> retryClock_;
    std::function<double()> retryJitter_;
    MakeRequest makeRequest_;
    std::vector<platform::ContinuousDuration> retryBaseDelays_;
    bool isStopping_ = false;
    std::uint64_t deliveryGeneration_ = 0;
    std::size_t inFlightSignalCount_ = 0;
    platform::TaskHandle deliveryTask_;
    BoundedUsageSignalQueue<Element> signals_;
    Alive alive_ = std::make_shared<int>(0);
};

}  // namespace pelorix
