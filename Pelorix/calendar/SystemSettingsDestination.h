#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pelorix {

// The desktop settings pages that the calendar and network screens send the user to.
enum class SystemSettingsDestination { calendarPrivacy, locationPrivacy, automation, internetAccounts };

// The desktop control centre's panels to try for a destination, in order. Empty where the
// desktop has no such page (calendar access and automation need no permission on this system).
std::vector<std::string> candidatePanels(SystemSettingsDestination destination);
// The first candidate, or an empty text when there is none.
std::string firstCandidatePanel(SystemSettingsDestination destination);
// Tries the candidates in order and stops at the first that opens; false when none did.
bool openSystemSettings(SystemSettingsDestination destination, const std::function<bool(const std::string&)>& open);

}  // namespace pelorix
