/*
 * Finds a module file in an ordered list of folders, loads it with dlopen() and looks up its
 * entries with dlsym(). Failures come back as a SharedModuleError in the variant, with the
 * loader's text copied at once because dlerror() keeps it only until a later loader call. The
 * handle from load() is what entry() searches, and nothing here closes it.
 */
#include "platform/SharedModule.h"

#include <dlfcn.h>

#include <system_error>

#include "platform/XdgAutostartLaunchAtLoginManager.h"

namespace pelorix::platform {

namespace {

std::string loaderMessage() {
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string("unknown loader error");
}

}  // namespace

std::string SharedModuleError::description() const {
    return "the module " + module + " could not be loaded: " + message;
}

std::vector<std::filesystem::path> SharedModule::searchFolders() {
    std::vector<std::filesystem::path> folders;
    // Beside the program first, so a program and its modules copied together stay a pair.
    if (auto program = XdgAutostartLaunchAtLoginManager::runningExecutable()) folders.push_back(program->parent_path());
    folders.emplace_back(PELORIX_BUILD_MODULE_DIRECTORY);
    folders.emplace_back(PELORIX_INSTALLED_MODULE_DIRECTORY);
    return folders;
}

std::variant<SharedModule, SharedModuleError> SharedModule::load(std::string_view name,
                                                                 const std::vector<std::filesystem::path>& folders) {
    const std::string file = "lib" + std::string(name) + ".so";
    for (const auto& folder : folders) {
        // A skipped folder is still listed in the error text below.
        if (folder.empty() || !folder.is_absolute()) continue;
        const std::filesystem::path candidate = folder / file;
        std::error_code ignored;
        // With the error_code overload, a missing or unreadable path counts as not found instead
        // of throwing, and the search goes on.
        if (!std::filesystem::is_regular_file(candidate, ignored)) continue;
        // Local symbols: two modules never see each other's libraries.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but fails to load ends the search, so its error is reported rather
        // than hidden by a copy in a later folder.
        if (handle == nullptr) return SharedModuleError{std::string(name), loaderMessage()};
        return SharedModule(std::string(name), candidate, handle);
    }
    std::string searched;
    for (const auto& folder : folders) searched += (searched.empty() ? "" : ", ") + folder.string();
    return SharedModuleError{std::string(name), "no " + file + " in " + searched};
}

std::variant<void*, SharedModuleError> SharedModule::entry(const char* symbol) const {
    ::dlerror();  // a null address is only an error when the loader says so
    void* address = ::dlsym(handle_, symbol);
    if (address == nullptr) {
        // No loader text means the symbol exists but its address is null; that is still returned
        // as an error, so a successful result is never null.
        const char* text = ::dlerror();
        return SharedModuleError{name_, text != nullptr ? std::string(text) : std::string(symbol) + " is null"};
    }
    return address;
}

}  // namespace pelorix::platform
