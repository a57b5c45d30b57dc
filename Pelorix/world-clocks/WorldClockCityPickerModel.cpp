#include "Pelorix/world-clocks/WorldClockCityPickerModel.h"

#include "Pelorix/world-clocks/WorldClockText.h"

namespace pelorix {

std::vector<WorldClockCity> WorldClockCityPickerModel::filteredCities() const {
    const auto query = worldclocks::trimmedText(searchText);
    if (query.empty()) return cities;
    std::vector<WorldClockCity> matches;
    for (const auto& city : cities) {
        if (worldclocks::containsIgnoringCase(city.name, query) ||
            worldclocks::containsIgnoringCase(city.timeZoneIdentifier, query) ||
            worldclocks::containsIgnoringCase(city.countryCode, query)) {
            matches.push_back(city);
        }
    }
    return matches;
}

std::optional<WorldClockCityPickerEmptyState> WorldClockCityPickerModel::emptyState() const {
    if (!filteredCities().empty()) return std::nullopt;
    if (searchText.empty()) {
        return WorldClockCityPickerEmptyState{"No More Cities", "globe", "Every available city is already configured."};
    }
    return WorldClockCityPickerEmptyState{"No Matching Cities", "magnifyingglass",
                                          "Try another city or time-zone name."};
}

std::string WorldClockCityPickerModel::detailText(const WorldClockCity& city) {
    return city.timeZoneIdentifier + " \u00B7 " + city.countryCode;
}

std::string WorldClockCityPickerModel::accessibilityLabel(const WorldClockCity& city) {
    return "Add " + city.name + ", " + city.timeZoneIdentifier;
}

}  // namespace pelorix
