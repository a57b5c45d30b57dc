#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/WorldClock.h"

namespace pelorix {

// What the city picker shows when its list is empty.
struct WorldClockCityPickerEmptyState {
    std::string title;
    std::string symbolName;
    std::string description;
    friend bool operator==(const WorldClockCityPickerEmptyState&, const WorldClockCityPickerEmptyState&) = default;
};

// The city picker's content for the current search: the offered places that match, in the order
// given, and the empty state when none does. The picker reports a choice and adds nothing itself.
struct WorldClockCityPickerModel {
    static constexpr const char* title = "Add World Clock";
    static constexpr const char* searchPrompt = "City or time zone";
    static constexpr const char* cancelTitle = "Cancel";

    std::vector<WorldClockCity> cities;  // the places that can still be added, in catalog order
    std::string searchText;              // as typed

    // Places whose name, zone or country code holds the trimmed search text, ignoring letter case
    // (accents count: Zurich does not find Zürich); every place for a blank search.
    std::vector<WorldClockCity> filteredCities() const;
    // "No More Cities" before anything is typed, "No Matching Cities" after; none while places show.
    std::optional<WorldClockCityPickerEmptyState> emptyState() const;

    // A row's second line ("Asia/Tokyo · JP") and its spoken form ("Add Tokyo, Asia/Tokyo").
    static std::string detailText(const WorldClockCity& city);
    static std::string accessibilityLabel(const WorldClockCity& city);
};

}  // namespace pelorix
