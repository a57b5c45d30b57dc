#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/smc/AppleSMCFailure.h"
#include "PelorixFanControlHelper/FanCurveLeaseController.h"
#include "PelorixFanControlHelper/HelperClock.h"
#include "PelorixFanControlHelper/WorkQueue.h"
#include "shared/smc/fake/FakeSMC.h"
#include "tests/shared/smc/SMCTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::helper::testing {

// Time moves only when told to, or when the code under test sleeps.
class VirtualHelperClock final : public HelperClock {
public:
    std::chrono::nanoseconds now() const override { return now_; }
    void sleepFor(std::chrono::nanoseconds duration) override {
        now_ += duration;
        ++sleeps;
    }
    void advance(std::chrono::nanoseconds by) { now_ += by; }

    int sleeps = 0;

private:
    std::chrono::nanoseconds now_ = std::chrono::hours(1);
};

// Holds posted work until the test runs it.
class ManualWorkQueue final : public WorkQueue {
public:
    void post(std::function<void()> work) override { work_.push_back(std::move(work)); }
    std::size_t size() const { return work_.size(); }
    void runAll() {
        while (!work_.empty()) {
            auto next = std::move(work_.front());
            work_.pop_front();
            next();
        }
    }

private:
    std::deque<std::function<void()>> work_;
};

using pelorix::testing::TemporaryDirectory;
using smc::testing::failureOf;

// The keys of the writes the SMC accepted, oldest first.
inline std::vector<std::string> acceptedKeys(const smc::FakeSMC& smc) {
    std::vector<std::string> keys;
    for (const auto& write : smc.writes) {
        if (write.accepted) keys.push_back(write.key);
    }
    return keys;
}

// The lease error the action throws.
inline FanCurveLeaseError leaseErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FanCurveLeaseException& error) {
        return error.error();
    }
    ADD_FAILURE() << "no FanCurveLeaseException";
    return FanCurveLeaseError::expired;
}

}  // namespace pelorix::helper::testing
