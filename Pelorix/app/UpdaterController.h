#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Pelorix/app/SoftwareUpdateFeed.h"
#include "Pelorix/app/SoftwareUpdaterAdapter.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {
class HttpGetting;
class MainQueue;
class WorkerThreads;
}  // namespace pelorix::platform

namespace pelorix {

// The outcome of one check, as the user is told of it.
struct UpdateCheckOutcome {
    enum class Kind { updateAvailable, upToDate, failed };

    Kind kind = Kind::failed;
    SoftwareVersion current;
    // The newer release, for updateAvailable.
    std::optional<SoftwareUpdateFeedItem> update;
    // What went wrong, for failed.
    std::string failure;
    friend bool operator==(const UpdateCheckOutcome&, const UpdateCheckOutcome&) = default;
};

// Shows the user what a check found. Main thread.
class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;
    virtual void showUpdateCheckOutcome(const UpdateCheckOutcome& outcome) = 0;
};

// The program's own updater: reads the update feed the build names, on a worker thread, and
// tells the user whether a newer version exists on the channels the delegate allows. It never
// downloads or runs anything; installing stays with the user and the system's package tools.
class FeedUpdaterController final : public UpdaterController {
public:
    struct Dependencies {
        platform::MainQueue& mainQueue;
        platform::WorkerThreads& workers;
        std::shared_ptr<const platform::HttpGetting> http;
        std::shared_ptr<UpdateUserDriver> userDriver;
    };

    FeedUpdaterController(std::string feedURL, SoftwareVersion current, std::shared_ptr<const ChannelDelegate> delegate,
                          Dependencies dependencies);
    ~FeedUpdaterController() override;
    FeedUpdaterController(const FeedUpdaterController&) = delete;
    FeedUpdaterController& operator=(const FeedUpdaterController&) = delete;

    // False while a check is running.
    bool canCheckForUpdates() const override;
    void checkForUpdates() override;

    // Shared with the running check, which may outlive this object by a turn of the queue.
    struct State;

private:
    std::shared_ptr<State> state_;
    platform::TaskHandle check_;
};

// The updater the application runs: the feed updater behind the adapter when the build names
// a feed. A build without one has no updater at all (none is returned), so nothing offers a
// check that could never run.
std::unique_ptr<SoftwareUpdating> makeSoftwareUpdater(const std::optional<std::string>& feedURL,
                                                      SoftwareVersion current, UpdateChannel channel,
                                                      FeedUpdaterController::Dependencies dependencies);

}  // namespace pelorix
