#include "Pelorix/app/AppDelegate.h"

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"

namespace pelorix {

namespace {

// Lets the fans go, stops the controller and waits for the telemetry's last delivery attempt,
// then allows the quit: stopped only at the termination itself, the telemetry would start that
// attempt just as the process ends, and the events of the run's last minute would be lost. The
// controller outlives this task: the delegate keeps it until the process ends.
platform::Task<void> prepareForTermination(AppController* controller, platform::Application* sender) {
    co_await controller->sensorsTermination().prepareForTermination();
    controller->stop();
    co_await controller->productTelemetry().finishStopping();
    sender->replyToApplicationShouldTerminate(true);
}

}  // namespace

AppDelegate::AppDelegate(platform::MainQueue& mainQueue, Builders builders)
    : mainQueue_(mainQueue), builders_(std::move(builders)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(platform::Application& application) {
    application.setAccessoryPolicy();
    // The telemetry starts before anything else is built, so that crash reporting covers it.
    auto telemetry = builders_.makeTelemetry ? builders_.makeTelemetry() : nullptr;
    if (!telemetry) telemetry = std::make_shared<UnavailableProductTelemetry>();
    telemetry->start();
    auto preferences = builders_.makePreferences();
    std::shared_ptr<EventProvider> eventProvider =
        builders_.makeEventProvider ? builders_.makeEventProvider() : std::make_shared<UnavailableEventProvider>();
    auto controller = builders_.makeController(application, telemetry, preferences, eventProvider);
    controller->start();
    appController_ = std::move(controller);
}

platform::TerminateReply AppDelegate::applicationShouldTerminate(platform::Application& sender) {
    if (!appController_) return platform::TerminateReply::now;
    // The wait the first request started gives the one reply.
    if (isPreparingToTerminate_) return platform::TerminateReply::later;
    isPreparingToTerminate_ = true;
    termination_ = platform::spawn(mainQueue_, prepareForTermination(appController_.get(), &sender));
    return platform::TerminateReply::later;
}

void AppDelegate::applicationWillTerminate() {
    // Already stopped when the quit waited; this covers a termination that did not.
    if (appController_) appController_->stop();
}

}  // namespace pelorix
