#include "Pelorix/app/UpdaterController.h"

#include <string>
#include <variant>

#include "platform/Background.h"
#include "platform/HttpGet.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/WorkerThreads.h"

namespace pelorix {

struct FeedUpdaterController::State {
    std::string feedURL;
    SoftwareVersion current;
    std::shared_ptr<const ChannelDelegate> delegate;
    Dependencies dependencies;
    bool isChecking = false;
};

namespace {

using FeedResult = std::variant<std::vector<SoftwareUpdateFeedItem>, std::string>;

// Runs on a worker thread.
FeedResult fetchFeed(const platform::HttpGetting& http, const std::string& url) {
    const auto response = http.get(url);
    if (const auto* error = std::get_if<platform::HttpGetError>(&response)) {
        return "The update feed could not be read: " + error->message;
    }
    const auto& ok = std::get<platform::HttpResponse>(response);
    if (ok.status < 200 || ok.status >= 300) {
        return "The update feed answered with status " + std::to_string(ok.status) + ".";
    }
    auto items = parseSoftwareUpdateFeed(ok.body);
    if (!items) return std::string("The update feed is not in the expected form.");
    return std::move(*items);
}

UpdateCheckOutcome outcomeFor(const FeedResult& result, const SoftwareVersion& current,
                              const ChannelDelegate& delegate) {
    UpdateCheckOutcome outcome;
    outcome.current = current;
    if (const auto* failure = std::get_if<std::string>(&result)) {
        outcome.kind = UpdateCheckOutcome::Kind::failed;
        outcome.failure = *failure;
        return outcome;
    }
    // The channel is read when the answer arrives, so a change made meanwhile applies.
    outcome.update = newestSoftwareUpdate(std::get<std::vector<SoftwareUpdateFeedItem>>(result), current,
                                          delegate.allowedChannelsForUpdater());
    outcome.kind = outcome.update ? UpdateCheckOutcome::Kind::updateAvailable : UpdateCheckOutcome::Kind::upToDate;
    return outcome;
}

platform::Task<void> runCheck(std::shared_ptr<FeedUpdaterController::State> state) {
    // Built outside the co_await expression: GCC 12 destroys temporaries of that expression twice.
    auto fetch = platform::runInBackground(state->dependencies.workers,
                                           [http = state->dependencies.http, url = state->feedURL](std::stop_token) {
                                               return fetchFeed(*http, url);
                                           });
    FeedResult result = co_await fetch;
    state->isChecking = false;
    co_await platform::throwIfCancelled();  // the controller is gone: nobody to tell
    if (state->dependencies.userDriver) {
        state->dependencies.userDriver->showUpdateCheckOutcome(outcomeFor(result, state->current, *state->delegate));
    }
}

}  // namespace

FeedUpdaterController::FeedUpdaterController(std::string feedURL, SoftwareVersion current,
                                             std::shared_ptr<const ChannelDelegate> delegate,
                                             Dependencies dependencies)
    : state_(std::make_shared<State>(
          State{std::move(feedURL), std::move(current), std::move(delegate), std::move(dependencies)})) {}

FeedUpdaterController::~FeedUpdaterController() { check_.cancel(); }

bool FeedUpdaterController::canCheckForUpdates() const { return !state_->isChecking; }

void FeedUpdaterController::checkForUpdates() {
    if (state_->isChecking) return;
    state_->isChecking = true;
    check_ = platform::spawn(state_->dependencies.mainQueue, runCheck(state_));
}

std::unique_ptr<SoftwareUpdating> makeSoftwareUpdater(const std::optional<std::string>& feedURL,
                                                      SoftwareVersion current, UpdateChannel channel,
                                                      FeedUpdaterController::Dependencies dependencies) {
    if (!feedURL || feedURL->empty()) return nullptr;
    auto delegate = std::make_shared<ChannelDelegate>(channel);
    auto controller =
        std::make_unique<FeedUpdaterController>(*feedURL, std::move(current), delegate, std::move(dependencies));
    return std::make_unique<FrameworkSoftwareUpdater>(std::move(controller), std::move(delegate));
}

}  // namespace pelorix
