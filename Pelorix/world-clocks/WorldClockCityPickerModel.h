#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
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

// The picker's search over a fixed list of places: each place's name, zone and country code are
// folded once, so a keystroke costs one fold of the search text and a substring search per text.
class WorldClockCitySearch {
public:
    WorldClockCitySearch() = default;
    // `otherNames`, when given, holds for each place one more name it is found by (or nothing).
    explicit WorldClockCitySearch(const std::vector<WorldClockCity>& cities,
                                  const std::vector<std::string>& otherNames = {});
    // The positions of the places whose name, other name, zone or country code holds the trimmed search
    // text, ignoring letter case (accents count), in list order; every position for a blank one.
    std::vector<std::size_t> matches(std::string_view searchText) const;

private:
    std::vector<std::array<std::string, 4>> foldedTexts_;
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
    static WorldClockCityPickerEmptyState noMoreCities();
    static WorldClockCityPickerEmptyState noMatchingCities();

    // The places with one listed under both an accented and a plain spelling of its name (Zürich
    // and Zurich in the same zone and country) kept once, under the accented name, where the
    // first of the two stood; the plain spelling stays one it is found by.
    struct OfferedPlaces {
        std::vector<WorldClockCity> cities;
        std::vector<std::string> plainSpellings;  // one a place; empty where it had none
    };
    static OfferedPlaces withoutPlainSpellings(std::vector<WorldClockCity> cities);

    // A row's second line ("Asia/Tokyo · JP") and its spoken form ("Add Tokyo, Asia/Tokyo").
    static std::string detailText(const WorldClockCity& city);
    static std::string accessibilityLabel(const WorldClockCity& city);
};

}  // namespace pelorix
