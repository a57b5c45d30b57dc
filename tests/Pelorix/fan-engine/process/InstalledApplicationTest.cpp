#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "shared/FanControlIdentity.h"
#include "tests/Pelorix/fan-engine/process/PrivateMountNamespace.h"
#include "tests/Pelorix/fan-engine/process/PrivateSystemBus.h"
#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"
#include "tests/support/TemporaryDirectory.h"

// The built application against the real helper (its fake-SMC build), each where an installed
// system has it: the helper's socket at its fixed path and the application at the path the helper
// serves. Both paths are the machine's, so the test mounts empty folders over them in a mount
// namespace of its own; systemd's answer that the helper is enabled comes from a stand-in on a
// private system bus.

namespace pelorix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using helper::testing::HelperProcess;
using helper::testing::waitUntil;

const std::string helperSocketUnit = std::string(shared::helperServiceName) + ".socket";
// What releasing both fans of the fake machine writes: mode 0, target 0.0f, fan test off.
const std::vector<std::string> releaseOfBothFans{"F0Md 00", "F0Tg 00000000", "F1Md 00", "F1Tg 00000000", "Ftst 00"};

// The application running offscreen with a home of its own, reaching the private system bus.
class ApplicationRun {
public:
    ApplicationRun(const std::string& program, const fs::path& home, const std::string& systemBus) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const std::string_view name = text.substr(0, text.find('='));
            // Nothing of the caller's desktop or sessions: this run has its own.
            if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "HOME" || name.starts_with("XDG_") ||
                name.starts_with("DBUS_") || name == "QT_QPA_PLATFORM") {
                continue;
            }
            environment.emplace_back(text);
        }
        for (const auto& [name, value] :
             std::vector<std::pair<std::string, fs::path>>{{"HOME", home},
                                                           {"XDG_CONFIG_HOME", home / ".config"},
                                                           {"XDG_DATA_HOME", home / ".local/share"},
                                                           {"XDG_STATE_HOME", home / ".local/state"},
                                                           {"XDG_CACHE_HOME", home / ".cache"},
                                                           {"XDG_RUNTIME_DIR", home / "runtime"}}) {
            fs::create_directories(value);
            environment.push_back(name + "=" + value.string());
        }
        fs::permissions(home / "runtime", fs::perms::owner_all);
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + systemBus);
        logPath_ = home / "program.log";

        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* const argv[] = {path.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) {
                dup2(log, STDOUT_FILENO);
                dup2(log, STDERR_FILENO);
            }
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
    }

    ~ApplicationRun() {
        if (exitStatus_ || pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    ApplicationRun(const ApplicationRun&) = delete;
    ApplicationRun& operator=(const ApplicationRun&) = delete;

    // SIGTERM takes the Quit command's path.
    void quit() { kill(pid_, SIGTERM); }

    // The exit status once the program ended within bound; -1 when a signal ended it.
    std::optional<int> waitForExit(std::chrono::seconds bound) {
        waitUntil(
            [this] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            bound);
        return exitStatus_;
    }

    std::string output() const { return readText(logPath_); }

private:
    pid_t pid_ = -1;
    fs::path logPath_;
    std::optional<int> exitStatus_;
};

class InstalledApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: the helper daemon runs only as root";
        if (!hasPrivateMountNamespace()) GTEST_SKIP() << "needs namespace mount: no mount namespace of the test's own to mount in";
        bus = std::make_unique<PrivateSystemBus>();
        if (!bus->usable()) GTEST_SKIP() << "needs file /usr/bin/dbus-daemon: no message bus daemon to run a private system bus";
        unitManager = std::make_unique<StandInUnitManager>(
            bus->address(), std::map<std::string, std::string>{{helperSocketUnit, "enabled"}});
        ASSERT_TRUE(unitManager->serving());

        run = std::make_unique<PrivateMount>(fs::path(shared::helperSocketPath()).parent_path());
        installFolder = std::make_unique<PrivateMount>(installed.parent_path());
        ASSERT_TRUE(run->mounted() && installFolder->mounted());
        fs::copy_file(PELORIX_APPLICATION, installed);
        fs::permissions(installed, fs::perms(0755));

        helper = std::make_unique<HelperProcess>(installed.string());
        fs::create_symlink(helper->socketPath(), shared::helperSocketPath());
        writeText(home / ".config/me.velkarin.Quarvel/defaults.json", R"({"fanControlEnabled": true})");
    }

    void TearDown() override {
        // The helper first: the mounts it was started under go afterwards.
        helper.reset();
        installFolder.reset();
        run.reset();
    }

    std::optional<bool> storedFanControlEnabled() const {
        const auto stored = nlohmann::json::parse(readText(home / ".config/me.velkarin.Quarvel/defaults.json"), nullptr,
                                                  false);
        if (!stored.is_object() || !stored.contains("fanControlEnabled") ||
            !stored["fanControlEnabled"].is_boolean()) {
            return std::nullopt;
        }
        return stored["fanControlEnabled"].get<bool>();
    }

    // Starts the program, waits until its start has switched fan control off, then quits it.
    void startAndQuit(const std::string& program) {
        ApplicationRun application(program, home.path(), bus->address());
        EXPECT_TRUE(waitUntil([&] { return storedFanControlEnabled() == false; }, 120s))
            << "the stored setting stays on\n"
            << application.output();
        application.quit();
        EXPECT_EQ(application.waitForExit(120s), 0) << application.output();
    }

    const fs::path installed{PELORIX_INSTALLED_APPLICATION};
    TemporaryDirectory home;
    std::unique_ptr<PrivateSystemBus> bus;
    std::unique_ptr<StandInUnitManager> unitManager;
    std::unique_ptr<PrivateMount> run;
    std::unique_ptr<PrivateMount> installFolder;
    std::unique_ptr<HelperProcess> helper;
};

TEST_F(InstalledApplicationTest, TheInstalledApplicationIsServedAndReleasesTheFansWhenItQuits) {
    startAndQuit(installed);

    EXPECT_GE(unitManager->questionsAbout(helperSocketUnit), 1) << "the release asks systemd first";
    const auto log = helper->writeLog();
    ASSERT_GE(log.size(), releaseOfBothFans.size()) << "the helper never carried out the application's release";
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), releaseOfBothFans);
    EXPECT_EQ(helper->waitForExit(60s), 0) << "the helper ends once its client has left";
}

TEST_F(InstalledApplicationTest, ACopyOfTheApplicationElsewhereIsRefused) {
    const fs::path copy = fs::path(shared::helperSocketPath()).parent_path() / "elsewhere" / "pelorix";
    fs::create_directories(copy.parent_path());
    fs::copy_file(installed, copy);

    startAndQuit(copy);

    // Asked once before deciding that the release needs the helper and once more before sending
    // it: the copy did connect.
    EXPECT_GE(unitManager->questionsAbout(helperSocketUnit), 2) << "the copy never tried to reach the helper";
    EXPECT_TRUE(helper->writeLog().empty()) << "the helper touched the fans for a program it must not serve";
    EXPECT_TRUE(helper->isRunning()) << "a refused client does not end the helper";
}

}  // namespace
}  // namespace pelorix::testing
