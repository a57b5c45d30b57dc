#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix {

// A version as the bundle carries it: the marketing version ("1.4.2") and the build ("57").
struct SoftwareVersion {
    std::string marketingVersion;
    std::string build;
    friend bool operator==(const SoftwareVersion&, const SoftwareVersion&) = default;
};

// Compares dotted version texts component by component as whole numbers ("1.10" > "1.9";
// a missing component counts as 0, so "1.2" == "1.2.0"). Returns <0, 0 or >0; nullopt when
// either text does not start with a number.
std::optional<int> compareVersionTexts(std::string_view a, std::string_view b);
// Marketing version first, then the build when both are whole numbers.
std::optional<int> compareVersions(const SoftwareVersion& a, const SoftwareVersion& b);

// One release announced by the update feed. Without a channel it belongs to the default
// (release) channel.
struct SoftwareUpdateFeedItem {
    SoftwareVersion version;
    std::optional<std::string> channel;
    friend bool operator==(const SoftwareUpdateFeedItem&, const SoftwareUpdateFeedItem&) = default;
};

// The feed is a JSON object {"items": [{"version": "1.4.2", "build": "57", "channel": "beta"}]};
// "build" and "channel" are optional. Returns nullopt for anything else; items without a
// usable version are skipped.
std::optional<std::vector<SoftwareUpdateFeedItem>> parseSoftwareUpdateFeed(std::string_view json);

// The newest item that is newer than `current` and offered on the default channel or one of
// `allowedChannels`; none when the running version is the newest.
std::optional<SoftwareUpdateFeedItem> newestSoftwareUpdate(const std::vector<SoftwareUpdateFeedItem>& items,
                                                           const SoftwareVersion& current,
                                                           const std::set<std::string>& allowedChannels);

}  // namespace pelorix
