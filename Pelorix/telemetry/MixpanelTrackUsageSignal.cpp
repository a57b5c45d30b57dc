/*
 * Builds an analytics event from a usage signal, turns a queued batch into one JSON POST request,
 * and decides from the response what becomes of that batch. An event comes from make, passes
 * through encode inside encodeTrackBatch, and leaves as the body that makeTrackRequest sets. The
 * response then goes to classifyUsageSignalResponse. Nothing here keeps state or does input or
 * output, so each result depends on the arguments alone.
 */
#include "Pelorix/telemetry/MixpanelTrackUsageSignal.h"

#include <nlohmann/json.hpp>

namespace pelorix {

namespace {

using nlohmann::json;

// Inherits the call operators of several lambdas, so that std::visit picks one by the type the
// variant holds. A new alternative in TrackedUsageSignal that no lambda accepts stops the build at
// the visit.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Clang before 17 does not deduce an aggregate's template arguments by itself.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

json encode(const MixpanelTrackUsageSignal& event) {
    const auto& p = event.properties;
    json properties{
        {"token", p.token},
        {"time", p.time},
        {"distinct_id", p.distinctID.string()},
        {"$insert_id", p.insertID.string()},
        {"schema_version", p.schemaVersion},
        {"app_version", p.appVersion},
        {"app_build", p.appBuild},
        {"distribution_channel", std::string(rawValue(p.distributionChannel))},
    };
    // The signal adds its own properties to the common ones: none for daily activity, one for an
    // entry point, any number for a product signal. They are written by key after the common ones,
    // so a signal key equal to a common one, such as "time", would replace its value.
    std::visit(Overloaded{
                   [](const AppDailyActiveUsage&) {},
                   [&properties](EngagementEntryPoint entryPoint) {
                       properties[std::string(rawValue(UsageSignalPropertyKey::entryPoint))] =
                           std::string(rawValue(entryPoint));
                   },
                   [&properties](const ProductUsageSignal& signal) {
                       for (const auto& property : signal.properties()) {
                           properties[std::string(rawValue(property.key))] = std::string(property.value);
                       }
                   },
               },
               p.usageSignal);
    return json{{"event", std::string(rawValue(event.name))}, {"properties", std::move(properties)}};
}

// Trims spaces, tabs and line breaks at both ends.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(whitespace);
    // Text that is empty or all white space ends here; the substr below would throw on a start of
    // npos. For " 1\n" both first and last are 1, which gives "1".
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

}  // namespace

MixpanelTrackUsageSignal MixpanelTrackUsageSignal::make(const UsageAnalyticsBuildMetadata& configuration,
                                                        TrackedUsageSignal signal,
                                                        std::chrono::system_clock::time_point date,
                                                        platform::Uuid pseudonym, platform::Uuid insertID) {
    // The name follows from the alternative held, and daily activity is the one left at the
    // default. It must be read before the signal is moved into the properties below, since
    // `product` points into `signal`.
    UsageSignalName name = UsageSignalName::appDailyActive;
    if (std::holds_alternative<EngagementEntryPoint>(signal)) name = UsageSignalName::engagedDailyActive;
    if (const auto* product = std::get_if<ProductUsageSignal>(&signal)) name = product->eventName();
    // floor rounds towards the past on both sides of 1970: 12.9 s gives 12, and -0.5 s gives -1
    // where a plain cast would give 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    return MixpanelTrackUsageSignal{
        name,
        MixpanelTrackProperties{configuration.projectToken, static_cast<std::int64_t>(seconds), pseudonym, insertID, 1,
                                configuration.appVersion, configuration.appBuild, configuration.distributionChannel,
                                std::move(signal)},
    };
}

// An empty batch encodes as "[]". dump throws when a string is not valid UTF-8.
std::string encodeTrackBatch(const std::vector<MixpanelTrackUsageSignal>& batch) {
    json array = json::array();
    for (const auto& event : batch) array.push_back(encode(event));
    return array.dump();
}

std::optional<UsageSignalHttpRequest> makeTrackRequest(const std::optional<UsageAnalyticsBuildMetadata>& configuration,
                                                       const std::vector<MixpanelTrackUsageSignal>& batch) {
    if (!configuration || configuration->apiOrigin.empty()) return std::nullopt;
    std::string url = configuration->apiOrigin;
    // Adds the slash only when it is missing, so an origin with or without one at its end gives
    // the same address.
    if (!url.ends_with('/')) url += '/';
    url += "track?ip=0";
    return UsageSignalHttpRequest{
        .url = std::move(url),
        .method = "POST",
        .headers = {"Content-Type: application/json"},
        .body = encodeTrackBatch(batch),
        .timeout = std::chrono::seconds(60),
    };
}

UsageSignalDeliveryOutcome classifyUsageSignalResponse(const UsageSignalHttpResponse& response) {
    if (!response.status) return UsageSignalDeliveryOutcome::rejected;
    const long status = *response.status;
    // A 2xx status alone does not count as delivery; the body must also say "1". So "1\n" is
    // delivered, while "0" or an empty body is rejected.
    if (status >= 200 && status <= 299) {
        // Invalid UTF-8 can never spell "1", so the body needs no repair before the comparison.
        return trimmed(response.body) == "1" ? UsageSignalDeliveryOutcome::delivered
                                             : UsageSignalDeliveryOutcome::rejected;
    }
    // Only these three statuses ask for another try; others outside 2xx, 500 and 504 included, are
    // rejected.
    if (status == 429 || status == 502 || status == 503) return UsageSignalDeliveryOutcome::retry;
    return UsageSignalDeliveryOutcome::rejected;
}

}  // namespace pelorix
