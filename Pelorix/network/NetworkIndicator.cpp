/*
 * Measures the status item's width and adapts the stored preference word to typed presentation
 * values for observers.
 */
#include "Pelorix/network/NetworkIndicator.h"

#include <cmath>

#include "Pelorix/preferences/AppPreferences.h"

namespace pelorix {

// Rounding up comes before the fixed 14 is added: a text 51.2 wide gives 66.
double NetworkIndicator::statusItemWidth(const ModuleTextMeasuring& measuring) {
    return std::ceil(measuring.width("999 GB/s", ModuleTextFont::statusRow)) + 12 + 2;
}

MenuBarPresentationSubscribe<NetworkMenuBarPresentation> NetworkIndicator::menuBarPresentationPublisher(
    AppPreferences& preferences) {
    // The returned function keeps a reference to the preferences, which must therefore outlive it.
    return [&preferences](std::function<void(const NetworkMenuBarPresentation&)> observer) {
        return preferences.networkMenuBarPresentation.subscribe(
            [observer = std::move(observer)](const std::string& word) {
                observer(networkMenuBarPresentationFromStoredValue(word));
            });
    };
}

}  // namespace pelorix
