#pragma once

#include <cstddef>

#include "Pelorix/modules/ModuleMenuBarPresentation.h"
#include "Pelorix/modules/ModuleTextMeasuring.h"

namespace pelorix {

// The indicator members most monitors share; an indicator type derives from it and declares only
// what differs (static members are found through the base).
//   graphSlotCount 30 (battery and sensors declare 1), historyCapacity 60 (battery 1),
//   horizontalInset 1 (network 2), symbolWidth 0 (battery 22, sensors 16), textWidth 0 (disk,
//   network and sensors measure theirs).
template <ModuleMenuBarPresentation Presentation>
struct ModuleIndicatorDefaults {
    static constexpr int graphSlotCount = 30;
    static constexpr std::size_t historyCapacity = 60;
    static constexpr double horizontalInset = 1;
    static constexpr double symbolWidth = 0;
    static double textWidth(const ModuleTextMeasuring&) { return 0; }

    // Inside The Ambrel most modules show their default choice, whatever the user chose.
    static Presentation ambrelMenuBarPresentation(const Presentation&) { return defaultPresentationOf<Presentation>(); }
};

}  // namespace pelorix
