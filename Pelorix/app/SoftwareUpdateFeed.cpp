#include "Pelorix/app/SoftwareUpdateFeed.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace pelorix {

namespace {

// The whole numbers of a dotted version; nullopt when it does not start with a digit.
std::optional<std::vector<std::uint64_t>> versionComponents(std::string_view text) {
    std::vector<std::uint64_t> components;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc{}) {
            if (components.empty()) return std::nullopt;
            break;  // a suffix such as "-beta" ends the numeric part
        }
        components.push_back(value);
        if (end != part.data() + part.size() || dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return components;
}

int sign(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::optional<std::string> stringField(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::optional<int> compareVersionTexts(std::string_view a, std::string_view b) {
    const auto left = versionComponents(a);
    const auto right = versionComponents(b);
    if (!left || !right) return std::nullopt;
    const std::size_t count = std::max(left->size(), right->size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t l = i < left->size() ? (*left)[i] : 0;
        const std::uint64_t r = i < right->size() ? (*right)[i] : 0;
        if (l != r) return sign(l, r);
    }
    return 0;
}

std::optional<int> compareVersions(const SoftwareVersion& a, const SoftwareVersion& b) {
    const auto marketing = compareVersionTexts(a.marketingVersion, b.marketingVersion);
    if (!marketing || *marketing != 0) return marketing;
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    const auto parsedLeft = std::from_chars(a.build.data(), a.build.data() + a.build.size(), left);
    const auto parsedRight = std::from_chars(b.build.data(), b.build.data() + b.build.size(), right);
    const bool bothWhole = parsedLeft.ec == std::errc{} && parsedLeft.ptr == a.build.data() + a.build.size() &&
                           parsedRight.ec == std::errc{} && parsedRight.ptr == b.build.data() + b.build.size();
    return bothWhole ? sign(left, right) : 0;
}

std::optional<std::vector<SoftwareUpdateFeedItem>> parseSoftwareUpdateFeed(std::string_view json) {
    const auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return std::nullopt;
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array()) return std::nullopt;

    std::vector<SoftwareUpdateFeedItem> result;
    for (const auto& entry : *items) {
        if (!entry.is_object()) continue;
        auto version = stringField(entry, "version");
        if (!version || !versionComponents(*version)) continue;
        result.push_back({{std::move(*version), stringField(entry, "build").value_or("")}, stringField(entry, "channel")});
    }
    return result;
}

std::optional<SoftwareUpdateFeedItem> newestSoftwareUpdate(const std::vector<SoftwareUpdateFeedItem>& items,
                                                           const SoftwareVersion& current,
                                                           const std::set<std::string>& allowedChannels) {
    std::optional<SoftwareUpdateFeedItem> newest;
    for (const auto& item : items) {
        if (item.channel && *item.channel != "release" && !allowedChannels.contains(*item.channel)) continue;
        if (compareVersions(item.version, current).value_or(0) <= 0) continue;
        if (!newest || compareVersions(item.version, newest->version).value_or(0) > 0) newest = item;
    }
    return newest;
}

}  // namespace pelorix
