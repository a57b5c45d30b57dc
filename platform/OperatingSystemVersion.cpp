#include "platform/OperatingSystemVersion.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <string_view>

namespace pelorix::platform {

namespace {

// os-release values follow shell quoting: optional single or double quotes, and in double
// quotes a backslash escapes the next character.
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        result.push_back(value[i]);
    }
    return result;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string joinPath(const std::string& root, std::string_view path) {
    if (root.empty() || root == "/") return std::string(path);
    return (root.back() == '/' ? root.substr(0, root.size() - 1) : root) + std::string(path);
}

}  // namespace

std::optional<std::string> osReleasePrettyName(const std::string& osReleaseText) {
    std::istringstream lines(osReleaseText);
    std::string line;
    constexpr std::string_view key = "PRETTY_NAME=";
    std::optional<std::string> found;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key, 0) != 0) continue;
        std::string value = unquote(std::string_view(line).substr(key.size()));
        found = value.empty() ? std::nullopt : std::optional(std::move(value));
    }
    return found;
}

std::optional<std::string> hardwareModelIdentifier(const std::string& root) {
    for (const char* path : {"/sys/class/dmi/id/product_name", "/proc/device-tree/model"}) {
        auto text = readFile(joinPath(root, path));
        if (!text) continue;
        if (const auto zero = text->find('\0'); zero != std::string::npos) text->resize(zero);
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> machineIdentifier(const std::string& root) {
    auto text = readFile(joinPath(root, "/etc/machine-id"));
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' ')) text->pop_back();
    if (text->empty()) return std::nullopt;
    return text;
}

std::string operatingSystemVersionText(const std::string& root) {
    std::optional<std::string> name;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto text = readFile(joinPath(root, path))) {
            name = osReleasePrettyName(*text);
            break;
        }
    }
    std::optional<std::string> kernel;
    struct utsname system {};
    if (uname(&system) == 0 && system.release[0] != '\0') kernel = std::string(system.release);

    if (name && kernel) return *name + ", kernel " + *kernel;
    if (name) return *name;
    if (kernel) return "Linux " + *kernel;
    return "Linux";
}

}  // namespace pelorix::platform
