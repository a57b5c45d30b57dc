#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleMenuBarPresentation.h"
#include "Pelorix/modules/ModuleTextMeasuring.h"
#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/network/NetworkMenuBarPresentation.h"
#include "Pelorix/network/NetworkThroughput.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"

namespace pelorix {

class AppPreferences;
class ProductTelemetry;
class NetworkIndicatorCoordinator;

// The network module as the module framework sees it.
struct NetworkIndicator {
    using State = NetworkThroughputState;
    using MenuBarPresentation = NetworkMenuBarPresentation;
    using Coordinator = NetworkIndicatorCoordinator;

    static constexpr ModuleIdentity identity = ModuleIdentity::network;
    static std::string statusItemAutosaveName() { return "Quarvel.NetworkSpeedIndicator"; }
    static std::vector<std::string> labelLetters() { return {}; }
    static constexpr double labelColumnWidth = 0;
    // Room for the widest rate, "999 GB/s", beside its arrow.
    static double textWidth(const ModuleTextMeasuring& measuring) { return statusItemWidth(measuring); }
    static double statusItemWidth(const ModuleTextMeasuring& measuring);
    static constexpr double horizontalInset = 2;
    static constexpr double symbolWidth = 0;
    static constexpr int graphSlotCount = 30;
    static std::string placeholderText() { return "Collecting network throughput"; }
    static constexpr bool waitsForFirstMeasurement = false;
    // The Ambrel's segment always shows the rates as text.
    static MenuBarPresentation ambrelMenuBarPresentation(MenuBarPresentation) { return MenuBarPresentation::text; }
    static bool isAvailable(const State&) { return true; }

    // The user's choice from the preferences' stored word: the current value at once, then every change.
    static MenuBarPresentationSubscribe<NetworkMenuBarPresentation> menuBarPresentationPublisher(
        AppPreferences& preferences);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences,
                                                                  Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

}  // namespace pelorix
