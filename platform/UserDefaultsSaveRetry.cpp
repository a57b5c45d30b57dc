#include "platform/UserDefaultsSaveRetry.h"

#include <algorithm>
#include <utility>

namespace pelorix::platform {

UserDefaultsSaveRetry::UserDefaultsSaveRetry(MainQueue& mainQueue, std::shared_ptr<UserDefaults> userDefaults)
    : mainQueue_(mainQueue), userDefaults_(std::move(userDefaults)) {
    userDefaults_->setSaveFailureListener([this] { saveFailed(); });
}

UserDefaultsSaveRetry::~UserDefaultsSaveRetry() {
    userDefaults_->setSaveFailureListener({});
    if (timer_) mainQueue_.cancel(*timer_);
}

void UserDefaultsSaveRetry::saveFailed() {
    // A failure while a retry waits (a change made meanwhile, or the retry itself) keeps that wait.
    if (timer_) return;
    timer_ = mainQueue_.schedule(mainQueue_.clock().now() + delay_, [this] { retry(); });
    delay_ = std::min(delay_ * 2, longestDelay);
}

void UserDefaultsSaveRetry::retry() {
    timer_.reset();
    // A change saved since the failure took the pending values along with it.
    if (!userDefaults_->hasPendingSave()) {
        delay_ = firstDelay;
        return;
    }
    if (!userDefaults_->savePending()) delay_ = firstDelay;
}

}  // namespace pelorix::platform
