/*
 * Turns launch at login on and off by writing or deleting one desktop entry in the autostart
 * directory, and reports its state by reading that entry back. No state is cached: each status
 * query reads the file again, so a change made by the desktop's own settings shows at the next
 * call. Registering quotes the program's path into an Exec value, and the status check parses such
 * values by undoing the same two layers of escaping, so the writer and the parser must change
 * together.
 */
#include "platform/XdgAutostartLaunchAtLoginManager.h"

#include <unistd.h>

#include <cerrno>
#include <variant>
#include <vector>

#include "platform/AtomicFile.h"

namespace pelorix::platform {

namespace {

LoginItemError loginItemError(const FileError& error) { return {error.errorNumber, error.description()}; }

// Returns a view into the caller's text, which must outlive it. Dropping a trailing carriage
// return lets files with CRLF line ends parse alike.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The keys of the [Desktop Entry] group that decide whether the entry is ours and active. A
// desktop switches an entry off without deleting it: the standard way marks it Hidden, GNOME's
// startup settings set its own key to false.
struct EntryKeys {
    std::optional<std::string> exec;
    bool hidden = false;
    bool switchedOff = false;
};

// A key that occurs twice in the group takes its last value, and an absent one keeps its default.
EntryKeys readEntryKeys(std::string_view contents) {
    EntryKeys keys;
    bool inMainGroup = false;
    while (!contents.empty()) {
        auto end = contents.find('\n');
        auto line = trimmed(contents.substr(0, end));
        // Without a final newline `end` is npos, and npos + 1 wraps to 0: nothing would be removed
        // and the loop would never end.
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Keys of other groups, such as desktop actions with an Exec of their own, must not
            // count.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        auto key = trimmed(line.substr(0, equals));
        auto value = trimmed(line.substr(equals + 1));
        if (key == "Exec") keys.exec = std::string(value);
        if (key == "Hidden") keys.hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") keys.switchedOff = value == "false";
    }
    return keys;
}

// Undoes the escapes of a desktop-entry string value (\s \n \t \r \\).
std::optional<std::string> unescapeStringValue(std::string_view value) {
    std::string text;
    for (std::size_t index = 0; index < value.size(); ++index) {
        char character = value[index];
        if (character != '\\') {
            text += character;
            continue;
        }
        // A lone backslash at the end escapes nothing, so the whole value is rejected.
        if (++index == value.size()) return std::nullopt;
        switch (value[index]) {
            case 's': text += ' '; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case '\\': text += '\\'; break;
            default: text += '\\'; text += value[index]; break;  // left for the Exec quoting rules
        }
    }
    return text;
}

// `exec` goes in verbatim, so it must come from execValue(): a raw newline in it would start
// another key line.
std::string entryContents(const std::string& exec) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pelorix\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

XdgAutostartLaunchAtLoginManager::XdgAutostartLaunchAtLoginManager(std::filesystem::path autostartDirectory,
                                                                   ExecutablePath executablePath)
    : autostartDirectory_(std::move(autostartDirectory)), executablePath_(std::move(executablePath)) {}

std::optional<std::filesystem::path> XdgAutostartLaunchAtLoginManager::runningExecutable() {
    std::vector<char> buffer(4096);
    while (true) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        // readlink() cuts a long path without an error and adds no terminator. A result that fills
        // the buffer may be cut, so 4096 bytes returned means another try with 8192.
        if (std::size_t(length) < buffer.size()) return std::filesystem::path(std::string(buffer.data(), std::size_t(length)));
        buffer.resize(buffer.size() * 2);
    }
}

// For example, /opt/a$b%c becomes "/opt/a\\$b%%c", quotes included.
std::optional<std::string> XdgAutostartLaunchAtLoginManager::execValue(const std::filesystem::path& program) {
    std::string quoted = "\"";
    for (char character : program.string()) {
        // The cast matters where char is signed: bytes of UTF-8 names from 0x80 up would be
        // negative there and be refused as control characters.
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F) return std::nullopt;
        switch (character) {
            // Inside quotes these four take a backslash, and the string-value rules then double
            // every backslash once more.
            case '"': case '`': case '$': quoted += "\\\\"; quoted += character; break;
            case '\\': quoted += "\\\\\\\\"; break;
            case '%': quoted += "%%"; break;
            default: quoted += character; break;
        }
    }
    quoted += '"';
    return quoted;
}

// Undoes the layers in the reverse order of writing: string escapes first, then quotes, then
// doubled percent signs. Arguments after the program are ignored.
std::optional<std::string> XdgAutostartLaunchAtLoginManager::programOfExecValue(std::string_view value) {
    auto unescaped = unescapeStringValue(value);
    if (!unescaped || unescaped->empty()) return std::nullopt;
    std::string_view text = *unescaped;
    std::string program;
    if (text.front() == '"') {
        std::size_t index = 1;
        for (; index < text.size() && text[index] != '"'; ++index) {
            if (text[index] == '\\') {
                // Steps over the backslash so that the character after it is taken literally; an
                // escaped quote thus does not end the program.
                if (++index == text.size()) return std::nullopt;
            }
            program += text[index];
        }
        if (index == text.size()) return std::nullopt;  // no closing quote
    } else {
        program = std::string(text.substr(0, text.find(' ')));
    }
    std::string literal;
    for (std::size_t index = 0; index < program.size(); ++index) {
        literal += program[index];
        // Skips the second sign of a pair, so 100%% gives 100%, while a single one stays.
        if (program[index] == '%' && index + 1 < program.size() && program[index + 1] == '%') ++index;
    }
    return literal;
}

LoginItemStatus XdgAutostartLaunchAtLoginManager::status() const {
    // The entry at our file name is ours whatever it runs: an older install may have written
    // another path, and switching off must still remove it.
    auto read = readRegularFileIfPresent(entryFile());
    const auto* contents = std::get_if<std::optional<std::string>>(&read);
    // A failed read and an absent file both fall through to the checks below.
    if (contents && *contents) {
        auto keys = readEntryKeys(**contents);
        if (!keys.hidden && !keys.switchedOff && keys.exec && programOfExecValue(*keys.exec)) {
            return LoginItemStatus::enabled;
        }
    }
    if (!executablePath_()) return LoginItemStatus::notFound;
    return LoginItemStatus::notRegistered;
}

std::optional<LoginItemError> XdgAutostartLaunchAtLoginManager::registerItem() {
    auto executable = executablePath_();
    if (!executable) return LoginItemError{ENOENT, "the running program's path cannot be read"};
    auto exec = execValue(*executable);
    if (!exec) return LoginItemError{EINVAL, "the program's path cannot be written in an autostart entry"};
    if (auto error = createDirectories(autostartDirectory_, 0700)) return loginItemError(*error);
    // Replaces the whole entry, so a Hidden or switched-off mark left by the desktop goes too.
    if (auto error = writeFileAtomically(entryFile(), entryContents(*exec), 0644)) return loginItemError(*error);
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLaunchAtLoginManager::unregisterItem() {
    if (auto error = removeFileIfPresent(entryFile())) return loginItemError(*error);
    return std::nullopt;
}

}  // namespace pelorix::platform
