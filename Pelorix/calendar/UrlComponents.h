#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix {

// A URL taken apart as written, without resolving or normalising anything: the path stays
// percent-encoded, only query items are decoded.
struct UrlComponents {
    struct QueryItem {
        std::string name;
        std::optional<std::string> value;
    };

    std::string scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;

    // None when the text is not a well-formed URL (blanks, control bytes, a bad port or escape).
    static std::optional<UrlComponents> parse(std::string_view url);
    std::vector<QueryItem> queryItems() const;
};

}  // namespace pelorix
