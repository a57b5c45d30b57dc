/*
 * Takes a URL apart from left to right. parse() checks the whole text for bad bytes and escapes,
 * drops the fragment, then cuts scheme, authority, path and query off the front; each step works
 * on what the one before left over, so their order matters. The parts are copied undecoded.
 * Decoding happens in queryItems(), which relies on the check in parse() for complete escapes.
 */
#include "Pelorix/calendar/UrlComponents.h"

#include <charconv>

namespace pelorix {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent escapes must be complete; outside text with blanks or control bytes is no URL.
bool isWellFormedText(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, which would make bytes from 0x80 up negative. Non-ASCII bytes
        // are refused and have to come percent-encoded.
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte == 0x7F || byte >= 0x80) {
            return false;
        }
        // Both digits must lie inside the text: for "%4", i + 2 equals the size of 2 and the text
        // is refused before anything past its end is read.
        if (text[i] == '%' && (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)) {
            return false;
        }
    }
    return true;
}

std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // "%3A" gives 3 * 16 + 10 = 58, a colon. There is no bounds check here, so the text
            // must have passed isWellFormedText(). A plus sign stays a plus sign.
            decoded.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

bool isValidScheme(std::string_view scheme) {
    if (scheme.empty() || !isAsciiLetter(scheme.front())) {
        return false;
    }
    for (char c : scheme) {
        if (!isAsciiLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool parseAuthority(std::string_view authority, UrlComponents& url) {
    // The last "@" ends the user info, so in "a@b@host" the host is "host". The first colon then
    // splits user from password, which may itself contain colons.
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        std::size_t colon = userInfo.find(':');
        url.user = std::string(userInfo.substr(0, colon));
        if (colon != std::string_view::npos) {
            url.password = std::string(userInfo.substr(colon + 1));
        }
    }
    std::size_t hostEnd = 0;
    // A bracketed IPv6 address has colons of its own, so the search for the port starts after the
    // bracket. The host keeps its brackets.
    if (!authority.empty() && authority.front() == '[') {
        hostEnd = authority.find(']');
        if (hostEnd == std::string_view::npos) {
            return false;
        }
        ++hostEnd;
    } else {
        hostEnd = std::min(authority.find(':'), authority.size());
    }
    url.host = std::string(authority.substr(0, hostEnd));
    std::string_view rest = authority.substr(hostEnd);
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != ':') {
        return false;
    }
    rest.remove_prefix(1);
    // A colon with nothing after it is accepted and leaves the port unset.
    if (rest.empty()) {
        return true;
    }
    int port = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    // from_chars stops at the first character that doesn't fit, so the end is compared to refuse
    // "80x". It reports overflow as an error but accepts a minus sign, hence the test for a
    // negative port.
    if (error != std::errc() || end != rest.data() + rest.size() || port < 0 || port > 65535) {
        return false;
    }
    url.port = port;
    return true;
}

}  // namespace

std::optional<UrlComponents> UrlComponents::parse(std::string_view text) {
    if (!isWellFormedText(text)) {
        return std::nullopt;
    }
    // Removed first, because a fragment may contain colons, slashes and question marks that would
    // mislead the searches below.
    if (std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        text = text.substr(0, hash);
    }
    UrlComponents url;
    std::size_t colon = text.find(':');
    std::size_t slash = text.find('/');
    // A colon ends a scheme only when it comes before the first slash; "/a:b" is a path without a
    // scheme.
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        url.scheme = std::string(text.substr(0, colon));
        if (!isValidScheme(url.scheme)) {
            return std::nullopt;
        }
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        // The authority may be followed directly by a query: "//host?x=1" has the host "host" and
        // an empty path.
        std::size_t authorityEnd = std::min(text.find_first_of("/?"), text.size());
        if (!parseAuthority(text.substr(0, authorityEnd), url)) {
            return std::nullopt;
        }
        text.remove_prefix(authorityEnd);
    }
    std::size_t question = text.find('?');
    url.path = std::string(text.substr(0, question));
    // "/a?" has an empty query, while "/a" has none.
    if (question != std::string_view::npos) {
        url.query = std::string(text.substr(question + 1));
    }
    return url;
}

std::vector<UrlComponents::QueryItem> UrlComponents::queryItems() const {
    std::vector<QueryItem> items;
    if (!query) {
        return items;
    }
    std::string_view rest = *query;
    for (;;) {
        std::size_t amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        std::size_t equals = piece.find('=');
        // Pieces are cut before they are decoded, so "%26" and "%3D" inside a value don't split
        // it. "a=1&b&c=" gives "1" for a, no value for b and an empty one for c. An empty query
        // gives one item with an empty name.
        QueryItem item{percentDecoded(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) {
            item.value = percentDecoded(piece.substr(equals + 1));
        }
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    return items;
}

}  // namespace pelorix
