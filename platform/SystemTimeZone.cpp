#include "platform/SystemTimeZone.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace pelorix::platform {

namespace {

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+';
}

// The part of a path after its last "zoneinfo/" folder, without the "posix/" or "right/"
// variants' folder; none when the path does not lead into a zone folder.
std::optional<std::string> nameInZoneFolder(std::string_view path) {
    constexpr std::string_view folder = "zoneinfo/";
    const auto at = path.rfind(folder);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view name = path.substr(at + folder.size());
    for (std::string_view variant : {"posix/", "right/"}) {
        if (name.starts_with(variant)) name.remove_prefix(variant.size());
    }
    std::string result(name);
    if (!isZoneFileName(result)) return std::nullopt;
    return result;
}

bool zoneFileExists(const std::filesystem::path& root, const std::string& name) {
    std::error_code error;
    return isZoneFileName(name) &&
           std::filesystem::is_regular_file(root / systemZoneDirectory.relative_path() / name, error);
}

std::string fromTZ(std::string_view value, const std::filesystem::path& root) {
    if (value.starts_with(':')) value.remove_prefix(1);
    if (value.empty()) return "UTC";
    if (value.starts_with('/')) return nameInZoneFolder(value).value_or("");
    std::string name(value);
    return zoneFileExists(root, name) ? name : "";
}

std::string fromLocaltimeLink(const std::filesystem::path& root) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(root / "etc/localtime", error);
    if (error) return "";
    return nameInZoneFolder(target.string()).value_or("");
}

std::string fromTimezoneFile(const std::filesystem::path& root) {
    std::ifstream file(root / "etc/timezone");
    std::string line;
    if (!std::getline(file, line)) return "";
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    return zoneFileExists(root, line) ? line : "";
}

}  // namespace

bool isZoneFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string_view piece = std::string_view(name).substr(pieceStart, i - pieceStart);
            if (piece.empty() || piece.front() == '-' || piece.front() == '+') return false;
            pieceStart = i + 1;
        } else if (!isNameCharacter(name[i])) {
            return false;
        }
    }
    return true;
}

std::string systemTimeZoneIdentifier(const std::optional<std::string>& tzVariable, const std::filesystem::path& root) {
    if (tzVariable) return fromTZ(*tzVariable, root);
    std::string name = fromLocaltimeLink(root);
    return name.empty() ? fromTimezoneFile(root) : name;
}

std::string currentTimeZoneIdentifier() {
    const char* tz = std::getenv("TZ");
    return systemTimeZoneIdentifier(tz ? std::optional<std::string>(tz) : std::nullopt);
}

}  // namespace pelorix::platform
