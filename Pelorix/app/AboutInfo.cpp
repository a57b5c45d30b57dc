#include "Pelorix/app/AboutInfo.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace pelorix {

namespace {

bool isBlank(unsigned char c) { return std::isspace(c) != 0; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::optional<std::string> firstText(const PropertyList* list, std::initializer_list<const char*> keys) {
    if (list == nullptr) return std::nullopt;
    for (const char* key : keys) {
        const auto found = list->find(key);
        if (found == list->end()) continue;
        const auto* text = std::get_if<std::string>(&found->second);
        if (text == nullptr) continue;
        if (auto value = trimmed(*text); !value.empty()) return value;
    }
    return std::nullopt;
}

// RFC 3986 unreserved characters stay; everything else is encoded byte by byte.
std::string percentEncoded(const std::string& text) {
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string result;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(hex[c >> 4]);
            result.push_back(hex[c & 0x0F]);
        }
    }
    return result;
}

}  // namespace

AboutInfo AboutInfo::from(const PropertyList* propertyList) {
    AboutInfo info;
    if (auto v = firstText(propertyList, {"CFBundleDisplayName", "CFBundleName"})) info.appName = *v;
    if (auto v = firstText(propertyList, {"CFBundleIconName", "CFBundleIconFile"})) info.iconResourceName = *v;
    if (auto v = firstText(propertyList, {"CFBundleShortVersionString"})) info.marketingVersion = *v;
    if (auto v = firstText(propertyList, {"CFBundleVersion"})) info.buildNumber = *v;
    if (auto v = firstText(propertyList, {"NSHumanReadableCopyright"})) info.copyrightLine = *v;
    return info;
}

FeedbackMail feedbackMailContent(const AboutInfo& info, const std::optional<std::string>& model,
                                 const std::string& osVersion) {
    std::vector<std::string> lines = {"Version: " + info.marketingVersion + " (" + info.buildNumber + ")",
                                      "Linux: " + osVersion};
    if (model) lines.push_back("Model: " + *model);
    std::string body = "\n\n----\n";
    for (std::size_t i = 0; i < lines.size(); ++i) body += (i == 0 ? "" : "\n") + lines[i];
    body += "\n----\n";
    return {info.appName + " Feedback", body};
}

std::optional<std::string> feedbackMailURL(const std::string& address, const std::string& subject,
                                           const std::string& body) {
    if (address.empty()) return std::nullopt;
    for (unsigned char c : address) {
        if (c == '?' || c == '&' || c == '#' || std::iscntrl(c) || c == ' ') return std::nullopt;
    }
    return "mailto:" + address + "?subject=" + percentEncoded(subject) + "&body=" + percentEncoded(body);
}

}  // namespace pelorix
