#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

namespace pelorix::platform {

namespace {

using Json = nlohmann::json;

constexpr std::string_view dataMarker = "$data";

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    while (index + 2 < bytes.size()) {
        auto chunk = (std::uint32_t(std::uint8_t(bytes[index])) << 16) |
                     (std::uint32_t(std::uint8_t(bytes[index + 1])) << 8) | std::uint8_t(bytes[index + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += base64Alphabet[(chunk >> shift) & 0x3F];
        index += 3;
    }
    std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        std::uint32_t chunk = std::uint32_t(std::uint8_t(bytes[index])) << 16;
        if (rest == 2) chunk |= std::uint32_t(std::uint8_t(bytes[index + 1])) << 8;
        text += base64Alphabet[(chunk >> 18) & 0x3F];
        text += base64Alphabet[(chunk >> 12) & 0x3F];
        text += rest == 2 ? base64Alphabet[(chunk >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::array<int, 256> values{};
    values.fill(-1);
    for (std::size_t index = 0; index < base64Alphabet.size(); ++index) {
        values[std::uint8_t(base64Alphabet[index])] = int(index);
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t index = 0; index < text.size(); index += 4) {
        std::uint32_t chunk = 0;
        int padding = 0;
        for (std::size_t offset = 0; offset < 4; ++offset) {
            char character = text[index + offset];
            bool isLastQuad = index + 4 == text.size();
            if (character == '=' && isLastQuad && offset >= 2) {
                ++padding;
                chunk <<= 6;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after padding
            int value = values[std::uint8_t(character)];
            if (value < 0) return std::nullopt;
            chunk = (chunk << 6) | std::uint32_t(value);
        }
        bytes += char((chunk >> 16) & 0xFF);
        if (padding < 2) bytes += char((chunk >> 8) & 0xFF);
        if (padding < 1) bytes += char(chunk & 0xFF);
    }
    return bytes;
}

std::optional<UserDefaultsValue> valueFromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::boolean: return UserDefaultsValue{json.get<bool>()};
        case Json::value_t::number_integer: return UserDefaultsValue{json.get<std::int64_t>()};
        case Json::value_t::number_unsigned: {
            auto number = json.get<std::uint64_t>();
            if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return UserDefaultsValue{std::int64_t(number)};
        }
        case Json::value_t::number_float: return UserDefaultsValue{json.get<double>()};
        case Json::value_t::string: return UserDefaultsValue{json.get<std::string>()};
        case Json::value_t::array: {
            std::vector<std::string> texts;
            for (const auto& element : json) {
                if (!element.is_string()) return std::nullopt;
                texts.push_back(element.get<std::string>());
            }
            return UserDefaultsValue{std::move(texts)};
        }
        case Json::value_t::object: {
            auto marker = json.find(dataMarker);
            if (json.size() != 1 || marker == json.end() || !marker->is_string()) return std::nullopt;
            auto bytes = base64Decode(marker->get<std::string>());
            if (!bytes) return std::nullopt;
            return UserDefaultsValue{UserDefaultsData{std::move(*bytes)}};
        }
        default: return std::nullopt;
    }
}

Json jsonFromValue(const UserDefaultsValue& value) {
    return std::visit(
        [](const auto& typed) -> Json {
            using T = std::decay_t<decltype(typed)>;
            if constexpr (std::is_same_v<T, UserDefaultsData>) {
                return Json{{dataMarker, base64Encode(typed.bytes)}};
            } else {
                return Json(typed);
            }
        },
        value);
}

// Reads the settings file's top-level object one event at a time, so that neither a damaged end
// nor a hostile depth costs the entries that are fine: every top-level entry that is complete
// when the text breaks off is kept, and a value nested deeper than the limit is skipped without
// being built (nothing recursive ever walks it).
class TopLevelEntriesReader final : public nlohmann::json_sax<Json> {
public:
    explicit TopLevelEntriesReader(std::size_t maximumDepth) : maximumDepth_(maximumDepth) {}

    std::vector<std::pair<std::string, Json>> entries;
    std::vector<std::string> tooDeepKeys;
    bool isObject = false;
    bool isDamaged = false;

    bool null() override { return add(Json()); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        if (depth_ == 1) {
            entryKey_ = std::move(key);
            entryTooDeep_ = false;
        } else if (!entryTooDeep_) {
            memberKeys_.back() = std::move(key);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        isDamaged = true;
        return false;
    }

private:
    bool open(Json container) {
        ++depth_;
        if (depth_ == 1) {
            // The document itself: only an object holds settings.
            isObject = container.is_object();
            return isObject;
        }
        if (depth_ > maximumDepth_) entryTooDeep_ = true;
        if (entryTooDeep_) return true;
        Json* placed = place(std::move(container));
        open_.push_back(placed);
        memberKeys_.emplace_back();
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ == 0) return true;
        if (!entryTooDeep_) {
            open_.pop_back();
            memberKeys_.pop_back();
        }
        if (depth_ == 1) finishEntry();
        return true;
    }

    bool add(Json value) {
        if (depth_ == 0) return false;  // a bare value is no settings file
        if (entryTooDeep_) return true;
        place(std::move(value));
        if (depth_ == 1) finishEntry();
        return true;
    }

    // Puts the value where it belongs in the entry being read and answers where it now is.
    Json* place(Json value) {
        if (open_.empty()) {
            entryValue_ = std::move(value);
            return &entryValue_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        Json& member = container[memberKeys_.back()];
        member = std::move(value);
        return &member;
    }

    void finishEntry() {
        if (entryTooDeep_) {
            tooDeepKeys.push_back(std::move(entryKey_));
        } else {
            entries.emplace_back(std::move(entryKey_), std::move(entryValue_));
        }
        entryValue_ = Json();
        entryTooDeep_ = false;
        open_.clear();
        memberKeys_.clear();
    }

    std::size_t maximumDepth_;
    std::size_t depth_ = 0;
    std::string entryKey_;
    Json entryValue_;
    bool entryTooDeep_ = false;
    std::vector<Json*> open_;
    std::vector<std::string> memberKeys_;
};

// Every key and text must be UTF-8 to be written as JSON; the check is the writer's own.
std::optional<UserDefaultsError> unstorable(std::string_view key, const UserDefaultsValue& value) {
    try {
        (void)Json::object({{std::string(key), jsonFromValue(value)}}).dump();
        return std::nullopt;
    } catch (const Json::exception&) {
        UserDefaultsError error;
        error.kind = UserDefaultsError::Kind::notUTF8;
        // The key may be the bad text: it is reported with every invalid byte replaced.
        error.key = Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
        if (error.key.size() >= 2) error.key = error.key.substr(1, error.key.size() - 2);
        return error;
    }
}

}  // namespace

std::string UserDefaultsError::description() const {
    if (kind == Kind::notUTF8) return "settings not saved: the key or value of \"" + key + "\" is not UTF-8 text";
    return "settings not saved: " + file.description();
}

std::optional<UserDefaultsValue> UserDefaults::value(std::string_view key) const {
    if (auto stored = values_.find(key); stored != values_.end()) return stored->second;
    if (auto registered = registered_.find(key); registered != registered_.end()) return registered->second;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::dataValue(std::string_view key) const {
    auto data = typed<UserDefaultsData>(key);
    if (!data) return std::nullopt;
    return std::move(data->bytes);
}

void UserDefaults::registerDefaults(const UserDefaultsValues& defaults) {
    for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

std::optional<UserDefaultsError> UserDefaults::set(std::string_view key, UserDefaultsValue value) {
    if (auto error = unstorable(key, value)) return error;
    forget(key);
    values_.insert_or_assign(std::string(key), std::move(value));
    return save();
}

std::optional<UserDefaultsError> UserDefaults::set(UserDefaultsValues values) {
    for (const auto& [key, value] : values) {
        if (auto error = unstorable(key, value)) return error;
    }
    for (auto& [key, value] : values) {
        forget(key);
        values_.insert_or_assign(key, std::move(value));
    }
    return save();
}

std::optional<UserDefaultsError> UserDefaults::remove(std::string_view key) {
    forget(key);
    if (auto stored = values_.find(key); stored != values_.end()) values_.erase(stored);
    return save();
}

std::optional<UserDefaultsError> UserDefaults::savePending() {
    if (!savePending_) return std::nullopt;
    return save();
}

std::optional<UserDefaultsError> UserDefaults::save() {
    auto error = persist(values_);
    savePending_ = error.has_value();
    if (error && saveFailureListener_) saveFailureListener_();
    return error;
}

struct FileUserDefaults::Loaded {
    UserDefaultsValues values;
    std::map<std::string, std::string, std::less<>> unusableEntries;
    std::vector<UserDefaultsLoadProblem> problems;
    bool mustSetAsideOldFile = false;
};

FileUserDefaults::FileUserDefaults(std::filesystem::path file, Reporter reporter)
    : FileUserDefaults(file, std::move(reporter), load(file)) {}

FileUserDefaults::FileUserDefaults(std::filesystem::path file, Reporter reporter, Loaded loaded)
    : UserDefaults(std::move(loaded.values)),
      file_(std::move(file)),
      reporter_(std::move(reporter)),
      loadProblems_(std::move(loaded.problems)),
      unusableEntries_(std::move(loaded.unusableEntries)),
      mustSetAsideOldFile_(loaded.mustSetAsideOldFile) {
    for (const auto& problem : loadProblems_) report(problem.description);
}

FileUserDefaults::~FileUserDefaults() {
    // A failure is reported by persist(); there is nothing more to do with it at this point.
    (void)savePending();
}

std::filesystem::path FileUserDefaults::defaultFile(const std::filesystem::path& configHome) {
    return configHome / "me.velkarin.Quarvel" / "defaults.json";
}

FileUserDefaults::Loaded FileUserDefaults::load(const std::filesystem::path& file) {
    Loaded loaded;
    auto read = readRegularFileIfPresent(file);
    if (auto* error = std::get_if<FileError>(&read)) {
        loaded.problems.push_back({UserDefaultsLoadProblem::Kind::unreadableFile, {},
                                   "settings file unreadable, defaults in use: " + error->description()});
        loaded.mustSetAsideOldFile = true;
        return loaded;
    }
    const auto& bytes = std::get<std::optional<std::string>>(read);
    if (!bytes) return loaded;

    TopLevelEntriesReader reader(maximumDepth);
    Json::sax_parse(*bytes, &reader, nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (!reader.isObject) {
        loaded.problems.push_back({UserDefaultsLoadProblem::Kind::unparseableFile, {},
                                   "settings file " + file.string() +
                                       " is not a JSON object; defaults in use, the file is kept aside"});
        loaded.mustSetAsideOldFile = true;
        return loaded;
    }
    if (reader.isDamaged) {
        loaded.problems.push_back({UserDefaultsLoadProblem::Kind::unparseableFile,
                                   {},
                                   "settings file " + file.string() + " is damaged; the " +
                                       std::to_string(reader.entries.size()) +
                                       " settings before the damage are kept, the file is kept aside"});
        loaded.mustSetAsideOldFile = true;
    }
    for (auto& key : reader.tooDeepKeys) {
        loaded.problems.push_back(
            {UserDefaultsLoadProblem::Kind::tooDeepValue, key,
             "settings key \"" + key + "\" nests too deep to be a setting; its default is in use"});
        loaded.mustSetAsideOldFile = true;
    }
    for (const auto& [key, json] : reader.entries) {
        if (auto value = valueFromJson(json)) {
            loaded.values.insert_or_assign(key, std::move(*value));
            loaded.unusableEntries.erase(key);
        } else {
            loaded.values.erase(key);
            loaded.unusableEntries.insert_or_assign(key, json.dump());
            loaded.problems.push_back({UserDefaultsLoadProblem::Kind::unusableValue, key,
                                       "settings key \"" + key + "\" holds an unusable value; its default is in use"});
        }
    }
    return loaded;
}

void FileUserDefaults::forget(std::string_view key) {
    if (auto entry = unusableEntries_.find(key); entry != unusableEntries_.end()) unusableEntries_.erase(entry);
}

std::optional<UserDefaultsError> FileUserDefaults::persist(const UserDefaultsValues& values) {
    Json document = Json::object();
    for (const auto& [key, text] : unusableEntries_) {
        document[key] = Json::parse(text, nullptr, false);
    }
    for (const auto& [key, value] : values) document[key] = jsonFromValue(value);

    auto failed = [this](FileError error) {
        UserDefaultsError failure{.kind = UserDefaultsError::Kind::writeFailed, .file = std::move(error), .key = {}};
        report(failure.description());
        return failure;
    };
    if (auto error = createDirectories(file_.parent_path(), 0700)) return failed(*error);
    if (mustSetAsideOldFile_) {
        // The user's damaged file may still hold settings worth recovering by hand.
        auto moved = moveAsideUniquely(file_, ".corrupt-");
        if (auto* aside = std::get_if<std::filesystem::path>(&moved)) {
            setAsideFile_ = *aside;
        } else if (auto& error = std::get<FileError>(moved); error.errorNumber != ENOENT) {
            return failed(error);
        }
        mustSetAsideOldFile_ = false;
    }
    if (auto error = writeFileAtomically(file_, document.dump(2) + "\n", 0600)) return failed(*error);
    return std::nullopt;
}

void FileUserDefaults::report(std::string_view message) const {
    if (reporter_) reporter_(message);
}

}  // namespace pelorix::platform
