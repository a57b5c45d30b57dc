/*
 * Decides whether a build has telemetry by reading a fixed set of bundle texts and checking them
 * together. fromBundle collects the texts, and validatedTelemetryConfiguration checks them against
 * the service endpoints and returns either full metadata or an empty configuration. The
 * crash-service address goes through parseCrashReportingDSN, whose host then tells the region. The
 * small predicates at the top work on views and allocate nothing; strings are copied only into
 * results.
 */
#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"

#include <algorithm>
#include <array>

#include "Pelorix/telemetry/TelemetryBuildSettings.h"
#include "platform/BundleInfo.h"

namespace pelorix {

namespace {

// Every key that validatedTelemetryConfiguration reads must be listed here: fromBundle copies no
// others, so a key left out would count as missing and turn telemetry off.
constexpr std::array telemetryKeys{
    "PelorixProductTelemetryAvailability", "PelorixTelemetryRegion",     "PelorixUsageAnalyticsAvailability",
    "PelorixCrashReportingAvailability",   "PelorixMixpanelAPIOrigin",   "PelorixMixpanelProjectToken",
    "PelorixMixpanelProjectEnvironment",   "PelorixDistributionChannel", "PelorixCrashReportingDSN",
    "PelorixCrashReportingEnvironment",    "CFBundleShortVersionString", "CFBundleVersion",
};

// Compares ranges itself, so the locale plays no part and a negative char is no problem, as it
// would be for std::isdigit.
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAllDigits(std::string_view text) {
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// The view points into the map's string, so it holds only while `texts` lives and is unchanged.
std::optional<std::string_view> text(const TelemetryBundleTexts& texts, std::string_view key) {
    const auto found = texts.find(key);
    if (found == texts.end()) return std::nullopt;
    return std::string_view(found->second);
}

// Accepts exactly three dot-separated runs of digits. "1.20.3" passes; "1.2" stops with two
// pieces, and "1..3" and "1.2.3." fail on an empty piece.
bool isValidVersion(std::string_view version) {
    if (!isValidTelemetryToken(version, 64)) return false;
    int pieces = 0;
    std::size_t start = 0;
    for (;;) {
        const auto dot = version.find('.', start);
        const auto piece = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!isAllDigits(piece)) return false;
        ++pieces;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces == 3;
}

// The build must be exactly twelve digits; it is kept as text, so leading zeros survive.
bool isValidBuild(std::string_view build) {
    return isValidTelemetryToken(build, 64) && build.size() == 12 && isAllDigits(build);
}

// The words match those of rawValue(DistributionChannel), case included; anything else gives none.
std::optional<DistributionChannel> channelFromRaw(std::string_view raw) {
    if (raw == "nightly") return DistributionChannel::nightly;
    if (raw == "beta") return DistributionChannel::beta;
    if (raw == "release") return DistributionChannel::release;
    return std::nullopt;
}

// A secure-or-loopback origin without path, query or fragment: "scheme://host[:port]".
bool isOrigin(std::string_view origin) {
    const auto separator = origin.find("://");
    if (separator == std::string_view::npos || separator == 0) return false;
    const auto host = origin.substr(separator + 3);
    if (host.empty()) return false;
    // '/', '?' and '#' are not in the set, which is how a path, query or fragment is refused, even
    // a lone slash at the end. The colon is allowed for a port, as in "host:8080".
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '.' || c == '-' || c == ':';
    });
}

// An empty suffix would match every host, so it matches none here. The host must also be longer
// than the suffix: for ".b.c", "a.b.c" matches but ".b.c" itself does not.
bool endsWithAfterSomething(std::string_view host, std::string_view suffix) {
    return !suffix.empty() && host.size() > suffix.size() && host.ends_with(suffix);
}

// Unlike isOrigin, this takes an underscore and no colon.
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '.' || c == '-' || c == '_';
}

}  // namespace

std::string_view rawValue(ProductTelemetryRegion region) {
    return region == ProductTelemetryRegion::eu ? "eu" : "us";
}

std::string_view rawValue(DistributionChannel channel) {
    switch (channel) {
        case DistributionChannel::nightly: return "nightly";
        case DistributionChannel::beta: return "beta";
        case DistributionChannel::release: return "release";
    }
    // Reached only for a value that is none of the enumerators.
    return "release";
}

const TelemetryServiceEndpoints& TelemetryServiceEndpoints::built() {
    // Built once, on the first call. The values are matched to the fields by position and all are
    // texts, so a swapped pair would still compile; keep the order of the struct.
    static const TelemetryServiceEndpoints endpoints{
        telemetryBuild::euAnalyticsOrigin,   telemetryBuild::usAnalyticsOrigin,
        telemetryBuild::euCrashIngestSuffix, telemetryBuild::defaultCrashIngestSuffix,
        telemetryBuild::usCrashIngestSuffix,
    };
    return endpoints;
}

bool isValidTelemetryToken(std::string_view text, std::size_t maximumLength) {
    if (text.empty() || text.size() > maximumLength) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: there a byte from 128 up is negative and would
        // pass the comparison.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 128 || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

std::optional<CrashReportingAddress> parseCrashReportingDSN(std::string_view dsn) {
    if (dsn.size() > 512) return std::nullopt;
    // Printable ASCII only: anything else would not parse as an address at all.
    if (!std::all_of(dsn.begin(), dsn.end(), [](char c) { return c > ' ' && c < 127; })) return std::nullopt;
    constexpr std::string_view scheme = "https://";
    if (!dsn.starts_with(scheme)) return std::nullopt;
    const auto rest = dsn.substr(scheme.size());
    // Without any of these characters the authority is all that remains and the tail is empty; the
    // project check below then refuses the address.
    const auto authorityEnd = rest.find_first_of("/?#");
    const auto authority = rest.substr(0, authorityEnd);
    const auto tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (tail.find_first_of("?#") != std::string_view::npos) return std::nullopt;  // query or fragment

    // The last '@' divides the two parts, so an earlier one would stay in the user part.
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    const auto user = authority.substr(0, at);
    const auto hostAndPort = authority.substr(at + 1);
    if (user.find(':') != std::string_view::npos) return std::nullopt;  // a password
    // This also refuses an empty user.
    if (!isValidTelemetryToken(user, 256)) return std::nullopt;
    if (hostAndPort.find(':') != std::string_view::npos) return std::nullopt;  // a port
    if (hostAndPort.empty() || !std::all_of(hostAndPort.begin(), hostAndPort.end(), isHostCharacter)) {
        return std::nullopt;
    }

    std::string_view project;
    int pieces = 0;
    std::size_t start = 0;
    // Counts the non-empty pieces between slashes, so doubled or trailing slashes do no harm:
    // "/42/" has one piece, "/a/42" has two and is refused. A start equal to the size is still a
    // valid substr position and gives the empty piece after a last slash.
    while (start <= tail.size()) {
        const auto slash = tail.find('/', start);
        const auto piece = tail.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!piece.empty()) {
            project = piece;
            ++pieces;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (pieces != 1 || !isAllDigits(project)) return std::nullopt;

    std::string host(hostAndPort);
    // The suffix comparison in crashReportingDSNRegion is case-sensitive, so the host is lowered
    // here; the endpoint suffixes have to be lower-case to match.
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return CrashReportingAddress{std::string(user), std::move(host), std::string(project)};
}

std::optional<ProductTelemetryRegion> crashReportingDSNRegion(std::string_view dsn,
                                                              const TelemetryServiceEndpoints& endpoints) {
    const auto address = parseCrashReportingDSN(dsn);
    if (!address) return std::nullopt;
    // The EU suffix is tried first because a shorter default suffix may also fit an EU host:
    // "a.eu.x" ends with both ".eu.x" and ".x".
    if (endsWithAfterSomething(address->host, endpoints.euCrashIngestSuffix)) return ProductTelemetryRegion::eu;
    if (endsWithAfterSomething(address->host, endpoints.defaultCrashIngestSuffix) ||
        endsWithAfterSomething(address->host, endpoints.usCrashIngestSuffix)) {
        return ProductTelemetryRegion::us;
    }
    return std::nullopt;
}

// Each failed check returns the empty configuration, with no hint of which text was wrong.
ProductTelemetryBuildConfiguration validatedTelemetryConfiguration(const TelemetryBundleTexts& texts,
                                                                   const TelemetryServiceEndpoints& endpoints) {
    const auto get = [&texts](std::string_view key) { return text(texts, key); };
    for (const char* key : {"PelorixProductTelemetryAvailability", "PelorixUsageAnalyticsAvailability",
                            "PelorixCrashReportingAvailability"}) {
        // An absent text is an empty optional, which equals no word, so a missing key fails just
        // like a wrong one.
        if (get(key) != "available") return {};
    }
    const auto regionText = get("PelorixTelemetryRegion");
    if (regionText != "eu" && regionText != "us") return {};
    const auto region = regionText == "eu" ? ProductTelemetryRegion::eu : ProductTelemetryRegion::us;

    const auto channelText = get("PelorixDistributionChannel");
    // Nightly is a known channel but is refused here, so it never gets telemetry.
    if (channelText != "beta" && channelText != "release") return {};
    // Both services must be set to the same environment as the channel, which keeps beta data out
    // of a release project and the reverse.
    if (get("PelorixMixpanelProjectEnvironment") != channelText) return {};
    if (get("PelorixCrashReportingEnvironment") != channelText) return {};

    const auto origin = get("PelorixMixpanelAPIOrigin");
    const std::string& regionOrigin =
        region == ProductTelemetryRegion::eu ? endpoints.euAnalyticsOrigin : endpoints.usAnalyticsOrigin;
    // A region whose origin the build left empty cannot be used, even if the bundle text is empty
    // too. The comparison is exact, so a trailing slash or different case fails.
    if (!origin || regionOrigin.empty() || *origin != regionOrigin || !isOrigin(*origin)) return {};

    const auto dsn = get("PelorixCrashReportingDSN");
    // An invalid address yields no region, and that also differs from `region`. An EU address in a
    // build for the US region is refused here as well.
    if (!dsn || crashReportingDSNRegion(*dsn, endpoints) != region) return {};

    const auto version = get("CFBundleShortVersionString");
    const auto build = get("CFBundleVersion");
    if (!version || !isValidVersion(*version) || !build || !isValidBuild(*build)) return {};
    const auto token = get("PelorixMixpanelProjectToken");
    if (!token || !isValidTelemetryToken(*token, 256)) return {};

    // Always has a value, since the channel text was narrowed to "beta" or "release" above.
    const auto channel = *channelFromRaw(*channelText);
    // The views still point into `texts`, so each is copied into a string of its own.
    return {ProductTelemetryBuildMetadata{
        .region = region,
        .usageAnalytics = {std::string(*origin), std::string(*token), channel, std::string(*version),
                           std::string(*build)},
        .crashReporting = {std::string(*dsn), channel, std::string(*version), std::string(*build)},
    }};
}

ProductTelemetryBuildConfiguration ProductTelemetryBuildConfiguration::fromBundle(
    const platform::BundleInfo& bundle, bool isDisabled, const TelemetryServiceEndpoints& endpoints) {
    if (isDisabled) return {};
    TelemetryBundleTexts texts;
    for (const char* key : telemetryKeys) {
        // A key without a value is left out of the map rather than stored as empty text.
        if (auto value = bundle.value(key)) texts.emplace(key, std::move(*value));
    }
    return validatedTelemetryConfiguration(texts, endpoints);
}

}  // namespace pelorix
