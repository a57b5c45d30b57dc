#pragma once

#include <functional>
#include <memory>

#include "Pelorix/app/AppController.h"
#include "platform/Application.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {
class MainQueue;
}

namespace pelorix {

class AppPreferences;
class EventProvider;
class ProductTelemetry;

// The application's delegate: builds the long-lived objects once launching has finished,
// keeps the application controller for the rest of the run, defers every quit until the
// fan-control engine has handed the fans back to automatic control, and stops the controller
// when the application terminates. Main thread only.
class AppDelegate final : public platform::ApplicationDelegate {
public:
    // How the launch sequence builds each object; the program passes the system ones, tests
    // their own.
    struct Builders {
        // The telemetry from the build's configuration (the do-nothing one when it has none).
        std::function<std::shared_ptr<ProductTelemetry>()> makeTelemetry;
        std::function<std::shared_ptr<AppPreferences>()> makePreferences;
        std::function<std::shared_ptr<EventProvider>()> makeEventProvider;
        std::function<std::unique_ptr<AppController>(platform::Application&, std::shared_ptr<ProductTelemetry>,
                                                     std::shared_ptr<AppPreferences>, std::shared_ptr<EventProvider>)>
            makeController;
    };

    AppDelegate(platform::MainQueue& mainQueue, Builders builders);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching(platform::Application& application) override;
    platform::TerminateReply applicationShouldTerminate(platform::Application& sender) override;
    void applicationWillTerminate() override;

    AppController* appController() const { return appController_.get(); }
    bool isPreparingToTerminate() const { return isPreparingToTerminate_; }

private:
    platform::MainQueue& mainQueue_;
    Builders builders_;
    std::unique_ptr<AppController> appController_;
    bool isPreparingToTerminate_ = false;
    platform::TaskHandle termination_;
};

}  // namespace pelorix
