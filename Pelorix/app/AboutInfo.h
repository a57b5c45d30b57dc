#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace pelorix {

// A value of the application's bundle property list.
using PropertyListValue = std::variant<std::string, std::int64_t, double, bool>;
using PropertyList = std::map<std::string, PropertyListValue, std::less<>>;

// What the About page shows, read from the bundle's property list with fallbacks.
struct AboutInfo {
    std::string appName = "Pelorix";
    std::string iconResourceName = "AppIcon";
    std::string marketingVersion = "Unknown";
    std::string buildNumber = "Unknown";
    std::string copyrightLine;

    // A key counts only when it holds a text that is not blank; the text is used trimmed.
    // No dictionary counts as an empty one.
    static AboutInfo from(const PropertyList* propertyList);

    // "Version 1.4 (57)".
    std::string versionLine() const { return "Version " + marketingVersion + " (" + buildNumber + ")"; }

    friend bool operator==(const AboutInfo&, const AboutInfo&) = default;
};

struct FeedbackMail {
    std::string subject;
    std::string body;
    friend bool operator==(const FeedbackMail&, const FeedbackMail&) = default;
};

// Subject "<app> Feedback"; the body leaves room to write above a block with the version,
// the operating system and, when known (even empty), the hardware model.
FeedbackMail feedbackMailContent(const AboutInfo& info, const std::optional<std::string>& model,
                                 const std::string& osVersion);

// mailto:<address>?subject=…&body=… with every reserved character percent-encoded; none for an
// address that is empty or would change the link's meaning (it carries '?', '&', '#' or a
// control character).
std::optional<std::string> feedbackMailURL(const std::string& address, const std::string& subject,
                                           const std::string& body);

}  // namespace pelorix
