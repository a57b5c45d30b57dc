/*
 * Recognises online-meeting links by strict pattern. UrlComponents takes the text apart, then
 * providerOf() turns away anything but plain https on the default port, lowercases the host,
 * splits the path at its slashes and asks one predicate per service. The predicates see the path
 * still percent-encoded and in its original case. Because split() keeps empty pieces, a path with
 * a leading slash starts with an empty piece, and the patterns require it. A match gives the
 * provider, which recognise() returns with the URL text unchanged.
 */
#include "Pelorix/calendar/MeetingLink.h"

#include <algorithm>
#include <vector>

#include "Pelorix/calendar/UrlComponents.h"

namespace pelorix {
namespace {

// The services' public web hosts, in lowercase.
constexpr std::string_view zoomDomain = "zoom.us";
constexpr std::string_view teamsHost = "teams.microsoft.com";
constexpr std::string_view meetHost = "meet.google.com";
constexpr std::string_view webexDomain = "webex.com";
constexpr std::string_view tencentHost = "meeting.tencent.com";

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) { return isLetter(c) || isDigit(c); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

template <typename Predicate>
bool allOf(std::string_view text, Predicate predicate) {
    return std::all_of(text.begin(), text.end(), predicate);
}

bool hasLength(std::string_view text, std::size_t least, std::size_t most) {
    return text.size() >= least && text.size() <= most;
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// Cut at every occurrence, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        std::size_t at = text.find(separator);
        // Without a separator, at is npos and substr() takes the whole rest, so the last piece is
        // stored before the return. "/j/123" gives "", "j" and "123"; an empty text gives one
        // empty piece.
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        // A trailing separator leaves an empty rest, which becomes one more piece. "/j/123/"
        // therefore has four pieces and fails the path size checks below.
        text.remove_prefix(at + 1);
    }
}

bool isValidHostName(std::string_view host) {
    if (host.size() > 253) {
        return false;
    }
    for (std::string_view label : split(host, '.')) {
        // The length test comes first so that front() and back() are never called on an empty
        // label. It also turns down hosts such as "a..b" or one with a trailing dot.
        if (!hasLength(label, 1, 63) || !isAlphanumeric(label.front()) || !isAlphanumeric(label.back()) ||
            !allOf(label, [](char c) { return isAlphanumeric(c) || c == '-'; })) {
            return false;
        }
    }
    return true;
}

bool isSubdomainOf(std::string_view host, std::string_view domain) {
    // The dot in front of the domain keeps "notzoom.us" from passing as "zoom.us". The size test
    // asks for at least one character before that dot and keeps the index in range: "us02.zoom.us"
    // has 12 characters and the domain 7, so index 4 is looked at.
    return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

std::optional<std::string> firstQueryValue(const UrlComponents& url, std::string_view name) {
    for (const UrlComponents::QueryItem& item : url.queryItems()) {
        if (item.name == name) {
            // The first item of that name decides and later duplicates are ignored. An item
            // without an equals sign has no value, so callers can't tell it from a missing one.
            return item.value;
        }
    }
    return std::nullopt;
}

// Accepts the domain itself or a subdomain with "/j/" and 9 to 11 digits. The query is not looked
// at.
bool isZoom(std::string_view host, const std::vector<std::string_view>& path) {
    return isValidHostName(host) && (host == zoomDomain || isSubdomainOf(host, zoomDomain)) && path.size() == 3 &&
           path[0].empty() && path[1] == "j" && hasLength(path[2], 9, 11) && allOf(path[2], isDigit);
}

bool isTeamsThread(std::string_view thread) {
    // The thread is still percent-encoded, so lowercasing makes "%3A" and "%3a" compare equal.
    std::string lower = lowercased(thread);
    if (lower == "meeting_chat_thread_id") {
        return true;
    }
    constexpr std::string_view prefix = "19%3ameeting_";
    if (!lower.starts_with(prefix)) {
        return false;
    }
    for (std::string_view suffix : {std::string_view("%40thread.v2"), std::string_view("%40thread.skype")}) {
        if (lower.ends_with(suffix)) {
            // Strictly longer than both ends together, so at least one character must stand
            // between prefix and suffix. What stands there is not checked.
            return lower.size() > prefix.size() + suffix.size();
        }
    }
    return false;
}

bool isTeams(std::string_view host, const std::vector<std::string_view>& path, const UrlComponents& url) {
    if (host != teamsHost) {
        return false;
    }
    // First form, such as "/l/meetup-join/<thread>/0": the leading slash plus four parts make five
    // pieces, and the last is a number of 1 to 20 digits.
    if (path.size() == 5 && path[0].empty() && path[1] == "l" && path[2] == "meetup-join" && isTeamsThread(path[3]) &&
        hasLength(path[4], 1, 20) && allOf(path[4], isDigit)) {
        return true;
    }
    if (path.size() == 3 && path[0].empty() && path[1] == "meet" && hasLength(path[2], 10, 20) && allOf(path[2], isDigit)) {
        std::optional<std::string> passcode = firstQueryValue(url, "p");
        // The short form counts only with a passcode. The optional is tested before it is read, so
        // a missing "p" and a "p" without a value both give false.
        return passcode && hasLength(*passcode, 4, 64) && allOf(*passcode, isAlphanumeric);
    }
    return false;
}

bool isMeet(std::string_view host, const std::vector<std::string_view>& path) {
    if (host != meetHost || path.size() != 2 || !path[0].empty()) {
        return false;
    }
    std::vector<std::string_view> parts = split(path[1], '-');
    auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    // The code has three, four and three lowercase letters, as in "abc-defg-hij". The path was not
    // lowercased, so capitals don't match.
    return parts.size() == 3 && parts[0].size() == 3 && parts[1].size() == 4 && parts[2].size() == 3 &&
           allOf(parts[0], isLower) && allOf(parts[1], isLower) && allOf(parts[2], isLower);
}

bool isWebex(std::string_view host, const std::vector<std::string_view>& path, const UrlComponents& url) {
    const std::string www = "www." + std::string(webexDomain);
    const std::string web = "web." + std::string(webexDomain);
    // A meeting lives on a named subdomain: the bare domain fails isSubdomainOf(), and the "www"
    // and "web" hosts are excluded by name.
    if (!isSubdomainOf(host, webexDomain) || host == www || host == web || !isValidHostName(host)) {
        return false;
    }
    if (path.size() == 3 && path[0].empty() && !path[1].empty() && path[2] == "j.php") {
        std::optional<std::string> meetingID = firstQueryValue(url, "MTID");
        // The size of 33 is checked first, so front() and substr(1) have something to work on: an
        // "m" and 32 hex digits. A failed check falls through to the form below.
        if (meetingID && meetingID->size() == 33 && meetingID->front() == 'm' &&
            allOf(std::string_view(*meetingID).substr(1), isHexDigit)) {
            return true;
        }
    }
    return path.size() == 3 && path[0].empty() && path[1] == "meet" && hasLength(path[2], 1, 128) &&
           allOf(path[2], [](char c) { return isAlphanumeric(c) || c == '.' || c == '_' || c == '-'; });
}

bool isTencent(std::string_view host, const std::vector<std::string_view>& path) {
    return host == tencentHost && path.size() == 3 && path[0].empty() && path[1] == "dm" &&
           hasLength(path[2], 1, 128) && allOf(path[2], isAlphanumeric);
}

std::optional<MeetingProvider> providerOf(const UrlComponents& url) {
    if (lowercased(url.scheme) != "https" || url.user || url.password || (url.port && *url.port != 443) || !url.host) {
        return std::nullopt;
    }
    const std::string host = lowercased(*url.host);
    // The pieces are views into url.path, so they are valid only while url lives. The service
    // hosts don't overlap, so the order of the tests below doesn't change the result.
    const std::vector<std::string_view> path = split(url.path, '/');
    if (isZoom(host, path)) {
        return MeetingProvider::zoom;
    }
    if (isTeams(host, path, url)) {
        return MeetingProvider::microsoftTeams;
    }
    if (isMeet(host, path)) {
        return MeetingProvider::googleMeet;
    }
    if (isWebex(host, path, url)) {
        return MeetingProvider::webex;
    }
    if (isTencent(host, path)) {
        return MeetingProvider::tencentMeeting;
    }
    return std::nullopt;
}

}  // namespace

std::string_view displayName(MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::zoom:
        return "Zoom";
    case MeetingProvider::microsoftTeams:
        return "Microsoft Teams";
    case MeetingProvider::googleMeet:
        return "Google Meet";
    case MeetingProvider::webex:
        return "Webex";
    case MeetingProvider::tencentMeeting:
        return "Tencent Meeting";
    }
    // Reached only for a value that is none of the enumerators. Leaving out a default case lets
    // the compiler warn when a new one isn't handled.
    return "";
}

std::optional<MeetingLink> MeetingLink::recognise(std::string_view url) {
    std::optional<UrlComponents> components = UrlComponents::parse(url);
    if (!components) {
        return std::nullopt;
    }
    std::optional<MeetingProvider> provider = providerOf(*components);
    if (!provider) {
        return std::nullopt;
    }
    // The text is copied, so the link stays valid after the caller's view has gone.
    return MeetingLink{std::string(url), *provider};
}

}  // namespace pelorix
