/*
 * Supplies doubles for what surrounds the application in tests. The recording ones share an
 * EventLog and append a short entry for the calls whose order matters, so calls made to different
 * objects can be compared as one sequence; for that, a test has to hand the same log to each of
 * them. The blank and idle ones answer with fixed values and leave no trace.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/InMemoryAppPreferencesStore.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/Application.h"
#include "platform/Sleep.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"
#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix::testing {

// One log shared by the fakes, so tests can check the order of starts, stops and quits.
using EventLog = std::vector<std::string>;

class RecordingTelemetry final : public RecordingProductTelemetry {
public:
    explicit RecordingTelemetry(std::shared_ptr<EventLog> log)
        : RecordingProductTelemetry([log](std::string event) { log->push_back(std::move(event)); }), log_(log) {
        usageAnalyticsAvailable = false;
    }

    // When set, the last delivery attempt after stop takes this long on the queue's clock.
    std::optional<platform::ContinuousDuration> finalDelivery;

    // Without finalDelivery the task ends at once and logs nothing, so a quit goes straight from
    // the telemetry stop to the exit. With it, the begin and end entries enclose the sleep, and a
    // test can stop the clock between them.
    platform::Task<void> finishStopping() override {
        if (!finalDelivery) co_return;
        log_->push_back("telemetry.final.begin");
        co_await platform::sleepFor(*finalDelivery);
        log_->push_back("telemetry.final.end");
    }

private:
    std::shared_ptr<EventLog> log_;
};

class RecordingModule final : public Module {
public:
    RecordingModule(ModuleIdentity identity, std::shared_ptr<EventLog> log) : identity_(identity), log_(std::move(log)) {
        // Reads the member because the parameter has already been moved from when the body runs.
        log_->push_back("build." + std::string(rawValue(identity_)));
    }
    ModuleIdentity identity() const override { return identity_; }
    std::shared_ptr<ModuleViewContent> settingsContent() override { return nullptr; }
    std::shared_ptr<ModuleSettingsAvailability> settingsAvailability() override { return nullptr; }
    void start() override { log_->push_back("start." + std::string(rawValue(identity_))); }
    void stop() override { log_->push_back("stop." + std::string(rawValue(identity_))); }

private:
    ModuleIdentity identity_;
    std::shared_ptr<EventLog> log_;
};

// Each call makes its own in-memory store and login item double, so what one test sets does not
// reach another.
inline std::shared_ptr<AppPreferences> makeTestPreferences() {
    return std::make_shared<AppPreferences>(
        makeInMemoryAppPreferencesStore(),
        std::make_shared<LoginItemLaunchAtLoginManager>(std::make_shared<FakeLoginItemService>()));
}

class RecordingApplicationHost final : public platform::ApplicationHost {
public:
    explicit RecordingApplicationHost(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
    void setAccessoryPolicy() override { log_->push_back("accessory"); }
    void installMainMenu(const platform::Menu& menu) override {
        // Keeps a copy, so the menu can be looked at after the call that installed it has
        // returned.
        mainMenu = menu;
        log_->push_back("mainMenu");
    }
    // Ends nothing: the test goes on after a quit and can inspect what is left.
    void exitEventLoop() override { log_->push_back("exit"); }

    std::optional<platform::Menu> mainMenu;

private:
    std::shared_ptr<EventLog> log_;
};

// A date item that draws nothing, for compositions whose tests look elsewhere.
class BlankDateView final : public MenuBarDateDisplaying {
public:
    void show(const MenuBarDateDisplay&) override {}
    double preferredWidth() const override { return 90; }
};

// An application delegate that lets a quit go through at once.
class IdleDelegate final : public platform::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(platform::Application&) override {}
    // Answering now means no preparation is waited for, unlike a delegate that first has to
    // release fans.
    platform::TerminateReply applicationShouldTerminate(platform::Application&) override {
        return platform::TerminateReply::now;
    }
    void applicationWillTerminate() override {}
};

}  // namespace pelorix::testing
