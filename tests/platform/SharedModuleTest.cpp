/*
 * Loads shared modules by name and checks both results that load() can give: a module whose
 * entries can be looked up, or an error whose text says what went wrong. The program's own module
 * is found through the default search folders, while the failing cases pass in a folder list of
 * their own. The last test goes one step further and makes a request through the HTTP module.
 */
#include "platform/SharedModule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/HttpGet.h"
#include "platform/http/CurlTransfer.h"

using namespace pelorix::platform;

namespace {

struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        // mkdtemp writes the final name over the XXXXXX in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorix-modules-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
};

// std::get throws if the module did load, so the variant is checked first, or this is called in an
// assertion's message, which gtest evaluates only on failure.
const SharedModuleError& errorOf(const std::variant<SharedModule, SharedModuleError>& loaded) {
    return std::get<SharedModuleError>(loaded);
}

TEST(SharedModuleTest, FindsTheProgramsOwnModulesAndTheirEntries) {
    auto loaded = SharedModule::load(httpModuleName);
    ASSERT_TRUE(std::holds_alternative<SharedModule>(loaded)) << errorOf(loaded).description();
    const SharedModule& module = std::get<SharedModule>(loaded);
    EXPECT_EQ(module.path().filename(), "libpelorix-http.so");
    EXPECT_TRUE(module.path().is_absolute());
    EXPECT_TRUE(std::holds_alternative<void*>(module.entry(httpModuleEntry)));

    auto missing = module.entry("pelorix_no_such_entry");
    ASSERT_TRUE(std::holds_alternative<SharedModuleError>(missing));
    EXPECT_NE(std::get<SharedModuleError>(missing).message.find("pelorix_no_such_entry"), std::string::npos);
}

TEST(SharedModuleTest, AMissingOrDamagedModuleIsAnErrorThatSaysWhy) {
    TemporaryFolder empty;
    TemporaryFolder damaged;
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before load() opens it.
    std::ofstream(damaged.path / "libbroken.so") << "not a shared object";
    struct Case {
        const char* name;
        std::string module;
        std::vector<std::filesystem::path> folders;
        std::string says;
    };
    const std::vector<Case> cases{
        {"no file in any folder", "pelorix-http", {empty.path}, "no libpelorix-http.so in " + empty.path.string()},
        // A relative folder would depend on the working directory, so it is never searched.
        {"relative folder skipped", "pelorix-http", {"build/bin"}, "no libpelorix-http.so"},
        {"not a shared object", "broken", {empty.path, damaged.path}, (damaged.path / "libbroken.so").string()},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        auto loaded = SharedModule::load(tried.module, tried.folders);
        ASSERT_TRUE(std::holds_alternative<SharedModuleError>(loaded));
        EXPECT_EQ(errorOf(loaded).module, tried.module);
        EXPECT_NE(errorOf(loaded).message.find(tried.says), std::string::npos) << errorOf(loaded).message;
        EXPECT_NE(errorOf(loaded).description().find("could not be loaded"), std::string::npos);
    }
}

TEST(SharedModuleTest, TheProgramsFolderIsSearchedFirst) {
    const auto folders = SharedModule::searchFolders();
    ASSERT_FALSE(folders.empty());
    char self[4096] = {};
    // readlink adds no terminating NUL; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(folders.front(), std::filesystem::path(self).parent_path());
}

// Through the module, a transfer fails as libcurl reports it rather than crashing or hanging.
TEST(SharedModuleTest, HttpRequestsGoThroughTheModule) {
    HttpGetRequest request;
    request.url = "ftp://127.0.0.1/";
    // The URL's scheme is not in the allowed list, so libcurl refuses it before connecting and no
    // server is needed.
    request.protocols = "https";
    const HttpGetResult result = performHttpGet(request);
    ASSERT_TRUE(std::holds_alternative<HttpGetError>(result));
    EXPECT_EQ(std::get<HttpGetError>(result).code, 1) << std::get<HttpGetError>(result).message;  // unsupported protocol
}

}  // namespace
