#include "Pelorix/app/AppController.h"

#include <algorithm>
#include <utility>

#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/app/StatusItemActionMenuItem.h"
#include "Pelorix/calendar/RevealInCalendarAction.h"
#include "Pelorix/calendar/SystemCalendar.h"
#include "Pelorix/cpu-gpu/CPUPopoverLayout.h"
#include "Pelorix/date/DateModuleSettingsPage.h"
#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/settings/SettingsWindowController.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/Application.h"
#include "platform/HttpGet.h"
#include "platform/SleepNotifier.h"

namespace pelorix {

namespace {

std::shared_ptr<EventRevealing> deriveEventRevealer(std::shared_ptr<EventRevealing> given,
                                                    const std::shared_ptr<EventProvider>& provider) {
    if (given) return given;
    if (EventRevealing* itself = provider ? provider->asEventRevealing() : nullptr) {
        return std::shared_ptr<EventRevealing>(provider, itself);
    }
    return std::make_shared<SystemCalendarEventRevealer>(makeSystemCalendarAutomation());
}

std::shared_ptr<SoftwareUpdating> deriveSoftwareUpdater(std::shared_ptr<SoftwareUpdating> given,
                                                        const AppPreferences& preferences,
                                                        const AppControllerEnvironment& environment) {
    if (given) return given;
    return makeSoftwareUpdater(
        environment.updateFeedURL, environment.currentVersion, preferences.updateChannel.value(),
        {environment.mainQueue, environment.workers, std::make_shared<platform::CurlHttpGet>(), environment.updateUserDriver});
}

}  // namespace

template <typename F>
auto AppController::weakly(F action) {
    return [alive = std::weak_ptr<bool>(alive_), this, action](auto&&... arguments) {
        using Result = decltype(action(*this, std::forward<decltype(arguments)>(arguments)...));
        if (auto strong = alive.lock(); strong && *strong) {
            return action(*this, std::forward<decltype(arguments)>(arguments)...);
        }
        return Result();
    };
}

AppController::AppController(std::shared_ptr<ProductTelemetry> productTelemetry,
                             std::shared_ptr<AppPreferences> appPreferences,
                             std::shared_ptr<EventProvider> eventProvider,
                             std::shared_ptr<EventRevealing> eventRevealer,
                             std::shared_ptr<SoftwareUpdating> softwareUpdater, AppControllerEnvironment environment)
    : alive_(std::make_shared<bool>(true)),
      environment_(std::move(environment)),
      appPreferences_(std::move(appPreferences)),
      eventProvider_(std::move(eventProvider)),
      eventRevealer_(deriveEventRevealer(std::move(eventRevealer), eventProvider_)),
      softwareUpdater_(deriveSoftwareUpdater(std::move(softwareUpdater), *appPreferences_, environment_)),
      productTelemetry_(std::move(productTelemetry)) {}

AppController::~AppController() {
    *alive_ = false;
    // Modules first, while The Ambrel they may sit in still exists.
    modules_.reset();
    monitorModules_.clear();
    menuBarDateController_.reset();
}

void AppController::start() {
    productTelemetry_->start();
    environment_.application.setMainMenu(commands()->mainMenu());
    for (Module* module : modules()) module->start();
}

void AppController::stop() {
    if (hasStopped_) return;
    hasStopped_ = true;
    const auto& all = modules();
    std::for_each(all.rbegin(), all.rend(), [](Module* module) { module->stop(); });
    productTelemetry_->stop();
}

AmbrelController& AppController::ambrelController() {
    if (!ambrelController_) {
        ambrelController_ = std::make_unique<AmbrelController>(environment_.statusBar, environment_.makeAmbrelContainer);
    }
    return *ambrelController_;
}

MenuBarDateController& AppController::menuBarDateController() {
    if (!menuBarDateController_) {
        menuBarDateController_ = std::make_unique<MenuBarDateController>(MenuBarDateController::Dependencies{
            .statusBar = environment_.statusBar,
            .mainQueue = environment_.mainQueue,
            .preferences = *appPreferences_,
            .telemetry = *productTelemetry_,
            .contextMenu = contextMenu(),
            .makeView = environment_.makeDateView,
            .settingsAvailability = std::make_shared<ModuleSettingsAvailability>(),
            .openSettings = weakly([](AppController& self) {
                self.settingsWindowController().showWindow(SettingsPageEntryPoint::command);
            }),
            .makeSettingsPage = weakly([](AppController& self) { return self.makeDateSettingsPage(); }),
            .makePopover = environment_.makeDatePopover,
            .makePopoverHost = environment_.makeDatePopoverHost,
            .systemTime = environment_.systemTime,
        });
    }
    return *menuBarDateController_;
}

std::shared_ptr<ModuleViewContent> AppController::makeDateSettingsPage() {
    if (!environment_.makeDateSettingsView) return nullptr;
    // The catalog is read again for every page, so cities added to the system since show up.
    auto cities = environment_.loadWorldClockCities ? environment_.loadWorldClockCities() : std::vector<WorldClockCity>{};
    return environment_.makeDateSettingsView(std::make_unique<DateModuleSettingsPage>(DateModuleSettingsPage::Sources{
        .preferences = *appPreferences_,
        .eventProvider = *eventProvider_,
        .telemetry = *productTelemetry_,
        .mainQueue = environment_.mainQueue,
        .worldClockCities = std::move(cities),
        .openSystemSettings = environment_.openSystemSettings,
    }));
}

SettingsWindowController& AppController::settingsWindowController() {
    if (!settingsWindowController_) {
        // Each module's page is read once, here, and kept for the rest of the run.
        std::vector<ModuleSettingsPage> pages;
        for (Module* module : modules()) pages.push_back(ModuleSettingsPage::of(*module));
        settingsWindowController_ = std::make_unique<SettingsWindowController>(
            *appPreferences_, softwareUpdater_.get(), std::move(pages), *productTelemetry_, environment_.mainQueue,
            environment_.makeSettingsWindow);
    }
    return *settingsWindowController_;
}

const std::vector<Module*>& AppController::modules() {
    if (!modules_) {
        std::vector<Module*> list;
        for (ModuleIdentity identity : allModuleIdentities) {
            if (identity == ModuleIdentity::date) {
                list.push_back(&menuBarDateController());
                continue;
            }
            const auto factory = environment_.monitorModules.find(identity);
            if (factory == environment_.monitorModules.end() || !factory->second) continue;
            auto& module = monitorModules_[identity];
            module = makeMonitorModule(identity, factory->second);
            if (module) list.push_back(module.get());
        }
        modules_ = std::move(list);
    }
    return *modules_;
}

std::unique_ptr<Module> AppController::makeMonitorModule(ModuleIdentity identity, const MonitorModuleFactory& factory) {
    return factory(MonitorModuleContext{
        .identity = identity,
        .makeContextMenu = weakly([identity](AppController& self) { return self.makeModuleContextMenu(identity); }),
        .ambrel = ambrelController(),
        .preferences = *appPreferences_,
        .telemetry = *productTelemetry_,
        .statusBar = environment_.statusBar,
        .mainQueue = environment_.mainQueue,
        .workers = environment_.workers,
        .sleepNotifier = environment_.sleepNotifier,
        .reduceMotion = environment_.reduceMotion ? *environment_.reduceMotion : animationsAlwaysOn_,
    });
}

const std::shared_ptr<AppCommands>& AppController::commands() {
    if (!commands_) {
        commands_ = AppCommands::make(weakly([](AppController& self) { self.openSettingsFromCommand(); }),
                                      weakly([](AppController& self) { self.environment_.application.terminate(); }));
    }
    return commands_;
}

const std::shared_ptr<StatusItemContextMenu>& AppController::contextMenu() {
    if (!contextMenu_) {
        contextMenu_ = std::make_shared<StatusItemContextMenu>(
            weakly([](AppController& self) -> platform::Menu { return self.commands()->makeStatusMenu(); }));
    }
    return contextMenu_;
}

SensorsTermination& AppController::sensorsTermination() {
    if (!sensorsTermination_) sensorsTermination_ = std::make_unique<SensorsTermination>(environment_.releaseAllFans);
    return *sensorsTermination_;
}

void AppController::openSettingsFromCommand() { menuBarDateController().closePopoverAndOpenSettings(); }

platform::Menu AppController::makeModuleContextMenu(ModuleIdentity identity) {
    const ModulePlacement placement = appPreferences_->placement(identity);
    if (identity == ModuleIdentity::date || placement == ModulePlacement::hidden) {
        return commands()->makeStatusMenu();
    }
    const bool toAmbrel = placement == ModulePlacement::standalone;
    StatusItemActionMenuItem move(toAmbrel ? "Move to The Ambrel" : "Move Out of The Ambrel",
                                  weakly([identity, toAmbrel](AppController& self) {
                                      self.toggleAmbrelPlacement(identity, toAmbrel);
                                  }));
    return commands()->makeStatusMenu({std::move(move)});
}

void AppController::toggleAmbrelPlacement(ModuleIdentity identity, bool toAmbrel) {
    const ModulePlacement before = appPreferences_->placement(identity);
    appPreferences_->setPlacement(toAmbrel ? ModulePlacement::inAmbrel : ModulePlacement::standalone, identity);
    const ModulePlacement after = appPreferences_->placement(identity);
    if (auto usage = ModulePlacementUsage::make(identity, before, after)) {
        productTelemetry_->record(ProductUsageSignal::modulePlacementChanged(*usage));
    }
}

void AppController::openSensorsSettings() {
    auto& settings = settingsWindowController();
    const auto visible = SettingsWindowController::visibleModuleSettingsPages(settings.moduleSettingsPages());
    const bool hasSensorsPage = std::any_of(visible.begin(), visible.end(), [](const ModuleSettingsPage& page) {
        return page.id == ModuleIdentity::sensors;
    });
    if (!hasSensorsPage) return;
    settings.navigation().selectedPage.set(SettingsPage::modulePage(ModuleIdentity::sensors));
    settings.showWindow(std::nullopt);
}

platform::Size AppController::cpuPopoverContentSize(double coresSectionHeight) {
    return CPUPopoverLayout::contentSize(coresSectionHeight);
}

}  // namespace pelorix
