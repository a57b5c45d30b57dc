#include <QApplication>
#include <cstdio>
#include <malloc.h>

#include "Pelorix/app/AppController.h"
#include "Pelorix/app/AppDelegate.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/app/PelorixResources.h"
#include "Pelorix/preferences/PreferencesServices.h"
#include "Pelorix/app/views/AboutView.h"
#include "Pelorix/app/views/DeferredWindowIcon.h"
#include "Pelorix/app/views/UpdateOutcomeAlert.h"
#include "Pelorix/calendar/CalendarStoreEventProvider.h"
#include "Pelorix/calendar/SystemCalendar.h"
#include "Pelorix/cpu-gpu/views/CPUGPUModules.h"
#include "Pelorix/memory-disk-battery/views/MemoryDiskBatteryModules.h"
#include "Pelorix/calendar/CalendarActions.h"
#include "Pelorix/calendar/RevealInCalendarAction.h"
#include "Pelorix/date/CalendarPopoverServices.h"
#include "Pelorix/date/SystemTimeZoneRefresh.h"
#include "Pelorix/date/views/CalendarPopoverView.h"
#include "Pelorix/date/views/DateModuleSettingsPageView.h"
#include "Pelorix/date/views/MenuBarDateView.h"
#include "Pelorix/fan-engine/views/FanControlledSensorsModule.h"
#include "Pelorix/modules/views/AmbrelContainerView.h"
#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "Pelorix/network/views/NetworkModules.h"
#include "Pelorix/app/views/DesktopUrlOpener.h"
#include "Pelorix/settings/views/SettingsWindow.h"
#include "Pelorix/telemetry/CurlUsageSignalTransport.h"
#include "Pelorix/telemetry/LocalCrashReportingClient.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/telemetry/ProductTelemetryComposition.h"
#include "Pelorix/world-clocks/WorldClockCatalog.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/Application.h"
#include "platform/Logger.h"
#include "platform/SingleInstanceLock.h"
#include "platform/UserDefaultsSaveRetry.h"
#include "platform/WorkerThreads.h"
#include "platform/XdgPaths.h"
#include "platform/eds/EdsCalendarStoreModule.h"
#include "platform/qt/LinuxSystemTimeNotifier.h"
#include "platform/qt/QtApplicationLauncher.h"
#include "platform/qt/LogindSleepNotifier.h"
#include "platform/qt/PortalColorSchemeSetting.h"
#include "platform/qt/PortalReduceMotionSetting.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/TerminationSignalNotifier.h"
#include "platform/views/ApplicationAccessible.h"
#include "platform/views/ApplicationColorScheme.h"
#include "platform/views/StatusBarKeyboard.h"
#include "platform/views/StatusBarPanel.h"
#include "platform/views/X11GlobalKey.h"
#include "platform/views/X11PanelStruts.h"
#include "platform/views/QtApplicationHost.h"

namespace {

using namespace pelorix;

std::optional<std::string> propertyText(const char* key) {
    const auto& list = PelorixResources::propertyList();
    const auto found = list.find(key);
    if (found == list.end()) return std::nullopt;
    const auto* text = std::get_if<std::string>(&found->second);
    return text && !text->empty() ? std::optional(*text) : std::nullopt;
}

// The settings domain, the fan-control state file and the login item under the user's XDG
// folders; a damaged settings file is reported to the system log.
PreferencesServices makeSystemPreferencesServices() {
    return PreferencesServices::make(platform::XdgPaths::fromProcessEnvironment(),
                                     std::make_shared<platform::SyslogLogger>("me.velkarin.Quarvel", "Settings"));
}

// Telemetry only in a build configured for it; otherwise the do-nothing telemetry, which opens
// no connection. Its keys share the settings domain (one writer per file).
std::shared_ptr<ProductTelemetry> makeSystemTelemetry(const ProductTelemetryBuildConfiguration& configuration,
                                                      const PreferencesServices& services,
                                                      platform::MainQueue& mainQueue, platform::WorkerThreads& workers,
                                                      platform::SleepNotifier& sleepNotifier,
                                                      platform::NotificationCenter& notifications) {
    if (!configuration.isAvailable()) return std::make_shared<UnavailableProductTelemetry>();
    auto transport = std::make_shared<CurlUsageSignalTransport>(workers);
    auto crashClient = std::make_shared<LocalCrashReportingClient>(LocalCrashReportingClient::Dependencies{
        .spoolDirectory = platform::XdgPaths::fromProcessEnvironment().stateHome / "Pelorix" / "Crashes",
        .mainQueue = mainQueue,
        .transport = transport,
        .makeEventID = {},
    });
    return makeProductTelemetry(configuration, services.userDefaults, std::move(crashClient),
                                {mainQueue, workers, sleepNotifier, &notifications, transport});
}

}  // namespace

int main(int argc, char* argv[]) {
    // One heap for every thread, set before any thread starts: each sampling worker and Qt thread
    // would otherwise get an arena of its own, resident for the life of the program, for the few
    // small allocations a once-a-second sample makes (per-thread caches still serve those without
    // taking the heap's lock).
    mallopt(M_ARENA_MAX, 1);
    // One run per user: a second one would overwrite the first one's settings with its own copy.
    const platform::SingleInstanceLock instanceLock(
        platform::SingleInstanceLock::defaultFile(platform::XdgPaths::fromProcessEnvironment().configHome));
    if (instanceLock.status() == platform::SingleInstanceLock::Status::heldByAnotherRun) {
        std::fputs("Pelorix is already running.\n", stderr);
        return 0;
    }
    if (const auto& error = instanceLock.error()) {
        // Without the lock the program still runs: a lone run is by far the common case.
        platform::SyslogLogger("me.velkarin.Quarvel", "Settings").error("no single-run lock: " + error->description());
    }
    // Before the application object picks its platform: the status bar is a dock only on X11.
    platform::views::chooseXWaylandOnWaylandSessions();
    platform::views::sendWindowPixelsWithEachFlush();
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorix"));
    // Before any window shows: assistive tools reach popovers through the application.
    platform::views::ApplicationAccessible::install();
    views::DeferredWindowIcon windowIcon(QStringLiteral(":/AppIcon.svg"));

    platform::QtMainQueue mainQueue;
    // After the queue its jobs report to, so that it is destroyed first.
    platform::WorkerThreads workers;
    // Without a system bus nothing is announced and sampling simply runs through sleep.
    platform::LogindSleepNotifier sleepNotifier;
    // Without a session bus or a settings portal animations simply stay on.
    platform::PortalReduceMotionSetting reduceMotion;
    // Without a session bus or a settings portal, Qt's own palette decides between light and dark.
    platform::PortalColorSchemeSetting colorScheme;
    const platform::views::ApplicationColorScheme appearance(colorScheme.preference());
    // Without inotify or the realtime timer the date simply follows its own timer.
    platform::LinuxSystemTimeNotifier systemTime(followSystemTimeZone);
    platform::views::StatusBarPanel statusBar;
    statusBar.showOnPrimaryScreen();
    // The panel never takes the focus: a key taken for the whole display brings the keyboard to it.
    platform::views::StatusBarKeyboard stripKeyboard(statusBar);
    const platform::views::X11GlobalKey stripKey(platform::views::stripKeysym, true, true,
                                                 [&stripKeyboard] { stripKeyboard.focusFirstItem(); });
    if (platform::views::runsOnX11() && !stripKey.isGrabbed()) {
        platform::SyslogLogger("me.velkarin.Quarvel", "StatusBar")
            .error(std::string("the strip's key ") + platform::views::stripKeyName + " is held by another program");
    }
    platform::views::QtApplicationHost host(statusBar);
    auto updateAlert = std::make_shared<views::UpdateOutcomeAlert>();
    platform::NotificationCenter notifications;
    const auto preferencesServices = makeSystemPreferencesServices();
    // A settings change that could not be saved (a full disk) is saved once there is room again.
    const platform::UserDefaultsSaveRetry settingsSaveRetry(mainQueue, preferencesServices.userDefaults);
    const auto telemetryConfiguration =
        ProductTelemetryBuildConfiguration::fromBundle(platform::BuiltInBundleInfo::main(), false);
    // The storage sentence of the privacy texts names the region of a valid configuration only.
    const std::optional<std::string> telemetryRegion =
        telemetryConfiguration.metadata ? std::optional(std::string(rawValue(telemetryConfiguration.metadata->region)))
                                        : std::nullopt;

    AppDelegate::Builders builders{
        .makeTelemetry =
            [&] {
                return makeSystemTelemetry(telemetryConfiguration, preferencesServices, mainQueue, workers,
                                           sleepNotifier, notifications);
            },
        .makePreferences =
            [&] {
                return std::make_shared<AppPreferences>(preferencesServices.store,
                                                        preferencesServices.launchAtLoginManager);
            },
        .makeEventProvider =
            [&]() -> std::shared_ptr<EventProvider> {
                return std::make_shared<CalendarStoreEventProvider>(CalendarStoreEventProvider::Dependencies{
                    std::make_shared<LazyCalendarStore>(
                        platform::edsCalendarStoreLoader(), mainQueue, workers,
                        std::make_shared<platform::SyslogLogger>("me.velkarin.Quarvel", "CalendarStore")),
                    std::make_shared<LocalCalendarDays>(),
                    makeSystemCalendarAutomation(), &mainQueue});
            },
        .makeController =
            [&](platform::Application& application, std::shared_ptr<ProductTelemetry> telemetry,
                std::shared_ptr<AppPreferences> preferences, std::shared_ptr<EventProvider> events) {
                const AboutInfo about = AboutInfo::from(&PelorixResources::propertyList());
                // The provider reveals its own events when it can; otherwise the calendar program
                // is only opened at a day.
                std::shared_ptr<EventRevealing> revealer =
                    events->asEventRevealing() ? std::shared_ptr<EventRevealing>(events, events->asEventRevealing())
                                               : std::make_shared<SystemCalendarEventRevealer>(makeSystemCalendarAutomation());
                const CalendarPopoverServices popoverServices{
                    .eventProvider = events,
                    .eventRevealer = std::move(revealer),
                    .productTelemetry = telemetry,
                    .appPreferences = preferences,
                    .mainQueue = &mainQueue,
                    .systemTimeNotifier = &systemTime,
                    .meetingJoiner = std::make_shared<SystemMeetingJoiner>(
                        [](const std::string& url) { return views::DesktopUrlOpener().open(url); }),
                    .openSettingsPanel =
                        [](const std::string& panel) {
                            return platform::QtApplicationLauncher().launch({"gnome-control-center", panel}) ==
                                   platform::ApplicationLauncher::LaunchResult::launched;
                        },
                    .calendarAutomationLogger =
                        std::make_shared<platform::SyslogLogger>("me.velkarin.Quarvel", "CalendarAutomation"),
                };
                auto fanEngine = std::make_shared<views::FanEngineLink>();
                auto commandsForMenu = std::make_shared<std::function<platform::Menu()>>();
                auto controller = std::make_unique<AppController>(
                    std::move(telemetry), std::move(preferences), std::move(events), nullptr, nullptr,
                    AppControllerEnvironment{
                        .application = application,
                        .statusBar = statusBar,
                        .mainQueue = mainQueue,
                        .workers = workers,
                        .sleepNotifier = sleepNotifier,
                        .makeDateView = [] { return std::make_unique<views::MenuBarDateView>(); },
                        .makeDatePopover =
                            [popoverServices](DatePopoverHooks hooks) {
                                return views::makeCalendarPopover(popoverServices, std::move(hooks));
                            },
                        .makeDatePopoverHost =
                            views::DetachablePopoverHost::factory(false),  // the date's never detaches
                        .makeDateSettingsView = &views::makeDateSettingsContent,
                        .loadWorldClockCities = [] { return WorldClockCatalog().loadWorldClockCities(); },
                        .openSystemSettings = &views::openFirstSystemSettingsPanel,
                        .systemTime = &systemTime,
                        .makeAmbrelContainer = &views::QtAmbrelContainer::make,
                        .makeSettingsWindow = views::SettingsWindowPresenter::factory(
                            [telemetryRegion] {
                                return views::SettingsSidebarView::PageSources{
                                    .general = {.urlOpener = std::make_shared<views::DesktopUrlOpener>(),
                                                .telemetryRegion = telemetryRegion},
                                    .makeAbout = [] { return new views::AboutView(views::AboutView::Sources{}); },
                                };
                            },
                            [commandsForMenu] { return (*commandsForMenu)(); }),
                        .updateFeedURL = propertyText("PelorixSoftwareUpdateFeedURL"),
                        .currentVersion = {about.marketingVersion, about.buildNumber},
                        .updateUserDriver = updateAlert,
                        // Each monitor module registers its factory here as it is built.
                        .monitorModules = {{ModuleIdentity::network, views::makeNetworkModule},
                                           {ModuleIdentity::cpu, views::makeCPUModule},
                                           {ModuleIdentity::gpu, views::makeGPUModule},
                                           {ModuleIdentity::memory, views::makeMemoryModule},
                                           {ModuleIdentity::disk, views::makeDiskModule},
                                           {ModuleIdentity::sensors,
                                            [fanEngine](const MonitorModuleContext& context) {
                                                return views::makeFanControlledSensorsModule(context, fanEngine);
                                            }},
                                           {ModuleIdentity::battery, views::makeBatteryModule}},
                        .releaseAllFans = [fanEngine] { return views::releaseFansForQuit(fanEngine); },
                        .reduceMotion = &reduceMotion.reduceMotion(),
                    });
                AppController* built = controller.get();
                *commandsForMenu = [built]() -> platform::Menu { return built->commands()->mainMenu(); };
                fanEngine->showFanControlSettings = [built] { built->openSensorsSettings(); };
                return controller;
            },
    };
    AppDelegate delegate(mainQueue, std::move(builders));
    platform::Application application(host, delegate);
    // SIGTERM and SIGINT take the Quit command's path: the fans are released before the end.
    platform::qt::TerminationSignalNotifier signalNotifier([&application](int) { application.terminate(); });
    host.launchWhenRunning(application);
    const int status = QApplication::exec();
    // The last chance for a change that could not be saved while it was made.
    (void)preferencesServices.userDefaults->savePending();
    return status;
}
