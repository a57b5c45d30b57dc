/*
 * Maps a settings destination to control-centre panels and tries them through the caller's open
 * function. The other two functions take their list from candidatePanels(), so a panel is added or
 * reordered there alone.
 */
#include "Pelorix/calendar/SystemSettingsDestination.h"

namespace pelorix {

std::vector<std::string> candidatePanels(SystemSettingsDestination destination) {
    switch (destination) {
    case SystemSettingsDestination::locationPrivacy:
        return {"location"};
    case SystemSettingsDestination::internetAccounts:
        return {"online-accounts"};
    case SystemSettingsDestination::calendarPrivacy:
    case SystemSettingsDestination::automation:
        break;
    }
    return {};
}

std::string firstCandidatePanel(SystemSettingsDestination destination) {
    std::vector<std::string> panels = candidatePanels(destination);
    return panels.empty() ? std::string() : panels.front();
}

bool openSystemSettings(SystemSettingsDestination destination, const std::function<bool(const std::string&)>& open) {
    bool opened = false;
    // With no candidates, open is never called and the result stays false.
    for (const std::string& panel : candidatePanels(destination)) {
        opened = open(panel);
        if (opened) {
            break;
        }
    }
    return opened;
}

}  // namespace pelorix
