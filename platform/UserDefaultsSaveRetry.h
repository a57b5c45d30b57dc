#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace pelorix::platform {

// Tries a failed settings save again after a back-off: first after `firstDelay`, then after twice
// as long each time it fails again, up to `longestDelay`, until a save succeeds (a later change
// that saves ends the wait too). Without it, a change made while the disk was full would wait
// for the next change or for quit. Main thread only; outlives no queue it schedules on.
class UserDefaultsSaveRetry {
public:
    static constexpr std::chrono::seconds firstDelay{2};
    static constexpr std::chrono::seconds longestDelay{60};

    UserDefaultsSaveRetry(MainQueue& mainQueue, std::shared_ptr<UserDefaults> userDefaults);
    ~UserDefaultsSaveRetry();
    UserDefaultsSaveRetry(const UserDefaultsSaveRetry&) = delete;
    UserDefaultsSaveRetry& operator=(const UserDefaultsSaveRetry&) = delete;

private:
    void saveFailed();
    void retry();

    MainQueue& mainQueue_;
    std::shared_ptr<UserDefaults> userDefaults_;
    std::optional<MainQueue::TimerId> timer_;
    std::chrono::seconds delay_ = firstDelay;
};

}  // namespace pelorix::platform
