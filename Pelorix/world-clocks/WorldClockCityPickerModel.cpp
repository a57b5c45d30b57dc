/*
 * Narrows a list of places to those whose texts hold the typed words, and merges places whose
 * names differ only in case or accents. A search folds the texts of its places once, when it is
 * built, and answers with positions in the list it was built from, so these hold only while that
 * list keeps its order. withoutPlainSpellings returns its places with a parallel list of plain
 * names, in the shape the search takes as other names. filteredCities builds a new search on each
 * call and emptyState calls it, so both fold the whole list.
 */
#include "Pelorix/world-clocks/WorldClockCityPickerModel.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Pelorix/world-clocks/WorldClockText.h"

namespace pelorix {

WorldClockCitySearch::WorldClockCitySearch(const std::vector<WorldClockCity>& cities,
                                           const std::vector<std::string>& otherNames) {
    foldedTexts_.reserve(cities.size());
    for (std::size_t i = 0; i < cities.size(); ++i) {
        const auto& city = cities[i];
        // The other names may be fewer than the places, or none at all; a place past their end
        // gets an empty text, which matches skips.
        const std::string otherName = i < otherNames.size() ? worldclocks::caseFolded(otherNames[i]) : "";
        foldedTexts_.push_back({worldclocks::caseFolded(city.name), worldclocks::caseFolded(city.timeZoneIdentifier),
                                worldclocks::caseFolded(city.countryCode), otherName});
    }
}

std::vector<std::size_t> WorldClockCitySearch::matches(std::string_view searchText) const {
    const std::string query = worldclocks::caseFolded(worldclocks::trimmedText(searchText));
    std::vector<std::size_t> found;
    found.reserve(foldedTexts_.size());
    for (std::size_t i = 0; i < foldedTexts_.size(); ++i) {
        const auto& texts = foldedTexts_[i];
        // The text must lie within one of the four: "tokyo jp" does not find a place named Tokyo
        // with country JP. The separate test for an empty query keeps even a place whose texts are
        // all empty.
        if (std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                return !text.empty() && text.find(query) != std::string::npos;
            }) || query.empty()) {
            found.push_back(i);
        }
    }
    return found;
}

std::vector<WorldClockCity> WorldClockCityPickerModel::filteredCities() const {
    std::vector<WorldClockCity> matches;
    for (std::size_t i : WorldClockCitySearch(cities).matches(searchText)) matches.push_back(cities[i]);
    return matches;
}

WorldClockCityPickerModel::OfferedPlaces WorldClockCityPickerModel::withoutPlainSpellings(
    std::vector<WorldClockCity> cities) {
    // Where each spelling-blind place was first listed.
    std::map<std::array<std::string, 3>, std::size_t> firstListed;
    OfferedPlaces offered;
    for (auto& city : cities) {
        std::array<std::string, 3> place{worldclocks::foldedWithoutMarks(city.name), city.timeZoneIdentifier,
                                         city.countryCode};
        // The value offered is the index the place gets if it is pushed next. For a key already
        // present emplace changes nothing and hands back the earlier entry, whose index leads to
        // the listed place.
        const auto [known, isNew] = firstListed.emplace(std::move(place), offered.cities.size());
        if (isNew) {
            offered.cities.push_back(std::move(city));
            offered.plainSpellings.emplace_back();
            continue;
        }
        WorldClockCity& listed = offered.cities[known->second];
        // A name is plain when dropping marks changes nothing beyond folding: "Zurich" gives
        // "zurich" both ways, while "Zürich" gives "zurich" against "zürich".
        const bool listedIsPlain = worldclocks::foldedWithoutMarks(listed.name) == worldclocks::caseFolded(listed.name);
        const bool cityIsAccented = worldclocks::foldedWithoutMarks(city.name) != worldclocks::caseFolded(city.name);
        // Two spellings of the same kind, both plain or both accented, fall through both branches
        // and the later one is dropped.
        if (listedIsPlain && cityIsAccented) {
            // The plain name has to be taken out before the move below overwrites it.
            offered.plainSpellings[known->second] = std::exchange(listed.name, {});
            listed = std::move(city);
        } else if (!listedIsPlain && !cityIsAccented) {
            offered.plainSpellings[known->second] = city.name;
        }
    }
    return offered;
}

std::optional<WorldClockCityPickerEmptyState> WorldClockCityPickerModel::emptyState() const {
    if (!filteredCities().empty()) return std::nullopt;
    // The untrimmed text decides, so a few typed spaces over an empty list give "No Matching
    // Cities".
    return searchText.empty() ? noMoreCities() : noMatchingCities();
}

WorldClockCityPickerEmptyState WorldClockCityPickerModel::noMoreCities() {
    return {"No More Cities", "globe", "Every available city is already configured."};
}

WorldClockCityPickerEmptyState WorldClockCityPickerModel::noMatchingCities() {
    return {"No Matching Cities", "magnifyingglass", "Try another city or time-zone name."};
}

std::string WorldClockCityPickerModel::detailText(const WorldClockCity& city) {
    return city.timeZoneIdentifier + " \u00B7 " + city.countryCode;
}

std::string WorldClockCityPickerModel::accessibilityLabel(const WorldClockCity& city) {
    return "Add " + city.name + ", " + city.timeZoneIdentifier;
}

}  // namespace pelorix
