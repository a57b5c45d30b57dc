#pragma once

#include <string>

#include "Pelorix/vocabulary/ModulePlacement.h"

namespace pelorix {

class AppPreferences;

// The network settings page's texts and the rules of its controls: the "Presentation" picker
// works only while the module has its own item; the window and the two feature switches only
// while the module is shown.
struct NetworkModuleSettingsPage {
    static bool isPresentationPickerEnabled(const AppPreferences& preferences);
    static bool areFeatureControlsEnabled(const AppPreferences& preferences);

    static std::string menuBarFooter();
    static std::string historyFooter();
    static std::string wifiFooter();
    // Names the echo service by the host of the configured address.
    static std::string publicStatusFooter(const std::string& echoServiceAddress);
    // The host of an address ("https://host:port/path" gives "host"); empty when there is none.
    static std::string hostOf(const std::string& address);
};

}  // namespace pelorix
