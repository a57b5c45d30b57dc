#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelorix::platform {

// A module that could not be loaded or lacks an entry: what was asked for and the dynamic
// loader's own text (dlerror()), or why no file was found.
struct SharedModuleError {
    std::string module;
    std::string message;

    // "the module pelorix-http could not be loaded: <dlerror text>"
    std::string description() const;
};

// A shared module of this program, loaded on first use so that the libraries it brings in (and
// their start-up work) cost nothing until a feature needs them. Loaded modules stay loaded for
// the life of the process: they register GLib types and library-wide state that must not vanish.
class SharedModule {
public:
    // The folders searched for "lib<name>.so", in order: the program's own folder, then the
    // folder the build puts modules in, then the installed module folder. Only absolute paths are
    // handed to the loader, so no library search path can put another file in its place.
    static std::vector<std::filesystem::path> searchFolders();

    // Loads the first "lib<name>.so" found in `folders` (all symbols resolved now, so a broken
    // module fails here rather than at a later call).
    static std::variant<SharedModule, SharedModuleError> load(std::string_view name,
                                                              const std::vector<std::filesystem::path>& folders);
    static std::variant<SharedModule, SharedModuleError> load(std::string_view name) {
        return load(name, searchFolders());
    }

    // The address of an exported entry, or an error naming it.
    std::variant<void*, SharedModuleError> entry(const char* symbol) const;

    const std::filesystem::path& path() const { return path_; }

private:
    SharedModule(std::string name, std::filesystem::path path, void* handle)
        : name_(std::move(name)), path_(std::move(path)), handle_(handle) {}

    std::string name_;
    std::filesystem::path path_;
    void* handle_;
};

// Loads the module and looks up one entry of the given function type.
template <typename Function>
std::variant<Function*, SharedModuleError> loadModuleEntry(std::string_view module, const char* symbol) {
    auto loaded = SharedModule::load(module);
    if (auto* error = std::get_if<SharedModuleError>(&loaded)) return *error;
    auto address = std::get<SharedModule>(loaded).entry(symbol);
    if (auto* error = std::get_if<SharedModuleError>(&address)) return *error;
    return reinterpret_cast<Function*>(std::get<void*>(address));
}

}  // namespace pelorix::platform
