#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/AtomicFile.h"

namespace pelorix::platform {

// Raw bytes stored as a value (kept apart from text so that each reads only as its own kind).
struct UserDefaultsData {
    std::string bytes;
    friend bool operator==(const UserDefaultsData&, const UserDefaultsData&) = default;
};

using UserDefaultsValue =
    std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>, UserDefaultsData>;

using UserDefaultsValues = std::map<std::string, UserDefaultsValue, std::less<>>;

// A settings change could not be saved. A failed write keeps the value in memory for the next
// save; a text that is not UTF-8 (in a key or a value) is refused and nothing changes.
struct UserDefaultsError {
    enum class Kind { writeFailed, notUTF8 };
    Kind kind = Kind::writeFailed;
    FileError file{};  // for writeFailed
    std::string key;   // for notUTF8
    std::string description() const;
};

// A typed key-value domain of settings. Every typed read answers none when the key is missing or
// holds a value of another kind, so callers fall back to their own default; registered defaults
// answer for missing keys and are never stored. Main thread only.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<UserDefaultsValue> value(std::string_view key) const;
    bool contains(std::string_view key) const { return value(key).has_value(); }

    std::optional<bool> boolValue(std::string_view key) const { return typed<bool>(key); }
    std::optional<std::int64_t> integerValue(std::string_view key) const { return typed<std::int64_t>(key); }
    std::optional<double> doubleValue(std::string_view key) const { return typed<double>(key); }
    std::optional<std::string> stringValue(std::string_view key) const { return typed<std::string>(key); }
    std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const {
        return typed<std::vector<std::string>>(key);
    }
    std::optional<std::string> dataValue(std::string_view key) const;

    void registerDefaults(const UserDefaultsValues& defaults);

    // Both change the value at once and then save the domain. A failed save is returned (and is
    // no reason to undo the change: the value stays and the save stays pending, see below).
    std::optional<UserDefaultsError> set(std::string_view key, UserDefaultsValue value);
    // Several keys changed together, saved once.
    std::optional<UserDefaultsError> set(UserDefaultsValues values);
    std::optional<UserDefaultsError> setData(std::string_view key, std::string bytes) {
        return set(key, UserDefaultsData{std::move(bytes)});
    }
    std::optional<UserDefaultsError> remove(std::string_view key);

    const UserDefaultsValues& storedValues() const { return values_; }

    // A failed save leaves the domain's values unsaved until a save succeeds: the next change
    // saves them with its own, savePending() tries again alone (after a back-off, see
    // UserDefaultsSaveRetry, and once more at quit), so a change made while the disk was full is
    // on disk once there is room again.
    bool hasPendingSave() const { return savePending_; }
    // Saves the domain when a save is pending; none when nothing was pending or the save worked.
    std::optional<UserDefaultsError> savePending();
    // Hears every failed save, after it was reported; one listener, replaced by the next call.
    void setSaveFailureListener(std::function<void()> listener) { saveFailureListener_ = std::move(listener); }

protected:
    explicit UserDefaults(UserDefaultsValues values = {}) : values_(std::move(values)) {}
    virtual std::optional<UserDefaultsError> persist(const UserDefaultsValues& values) = 0;
    // A key is being changed by the program: anything the domain kept about its old value goes.
    virtual void forget(std::string_view) {}

private:
    template <class T>
    std::optional<T> typed(std::string_view key) const {
        auto stored = value(key);
        if (!stored) return std::nullopt;
        if (const T* typedValue = std::get_if<T>(&*stored)) return *typedValue;
        return std::nullopt;
    }

    // persist() of every value, keeping the pending mark.
    std::optional<UserDefaultsError> save();

    UserDefaultsValues values_;
    UserDefaultsValues registered_;
    bool savePending_ = false;
    std::function<void()> saveFailureListener_;
};

// A domain that lives only in memory: tests, and stores without persistence.
class InMemoryUserDefaults final : public UserDefaults {
public:
    explicit InMemoryUserDefaults(UserDefaultsValues values = {}) : UserDefaults(std::move(values)) {}

protected:
    std::optional<UserDefaultsError> persist(const UserDefaultsValues&) override { return std::nullopt; }
};

// Something wrong with the settings file found while loading it; the program runs on with
// defaults for what could not be read.
struct UserDefaultsLoadProblem {
    enum class Kind {
        unreadableFile,   // the file exists but could not be read
        unparseableFile,  // not a JSON object; it is set aside before the first save
        unusableValue,    // one key's value has no known kind; kept in the file, read as missing
        tooDeepValue,     // one key's value nests deeper than any setting; dropped, the file kept aside
    };
    Kind kind;
    std::string key;  // for unusableValue
    std::string description;
};

// The domain persisted as one JSON file, replaced atomically on every change. Each value keeps
// its kind: Booleans, integers, doubles, texts and text arrays as their JSON forms, bytes as
// {"$data": "<base64>"}. A hand-edited or damaged file never stops the program: good keys load,
// bad ones read as missing and are written back untouched. A file that cannot be parsed to its
// end keeps every complete top-level entry before the damage, and the damaged file itself is kept
// beside the original under a name of its own (".corrupt-" and six characters) before the first
// save replaces it; so is a file with a value nested deeper than `maximumDepth`, which is dropped.
class FileUserDefaults final : public UserDefaults {
public:
    // `reporter` hears each load problem and each failed save; it may be empty.
    using Reporter = std::function<void(std::string_view message)>;

    // Containers in containers, the file's own object included; settings need three at most.
    static constexpr std::size_t maximumDepth = 32;

    explicit FileUserDefaults(std::filesystem::path file, Reporter reporter = {});
    // Tries a pending save once more: the last chance for a change made while the disk was full.
    ~FileUserDefaults() override;

    // The domain "me.velkarin.Quarvel" under the user's configuration folder.
    static std::filesystem::path defaultFile(const std::filesystem::path& configHome);

    const std::filesystem::path& file() const { return file_; }
    const std::vector<UserDefaultsLoadProblem>& loadProblems() const { return loadProblems_; }
    // Where the damaged file was kept when the first save replaced it; empty while none was.
    const std::filesystem::path& setAsideFile() const { return setAsideFile_; }

protected:
    std::optional<UserDefaultsError> persist(const UserDefaultsValues& values) override;
    void forget(std::string_view key) override;

private:
    struct Loaded;
    static Loaded load(const std::filesystem::path& file);
    explicit FileUserDefaults(std::filesystem::path file, Reporter reporter, Loaded loaded);
    void report(std::string_view message) const;

    std::filesystem::path file_;
    Reporter reporter_;
    std::vector<UserDefaultsLoadProblem> loadProblems_;
    // Keys whose stored JSON had no known kind, as their JSON text, written back unchanged.
    std::map<std::string, std::string, std::less<>> unusableEntries_;
    bool mustSetAsideOldFile_ = false;
    std::filesystem::path setAsideFile_;
};

}  // namespace pelorix::platform
