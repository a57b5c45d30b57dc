#include "tests/Pelorix/fan-engine/process/PrivateSystemBus.h"

#include <csignal>
#include <fstream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

namespace pelorix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* busDaemon = "/usr/bin/dbus-daemon";

// Everyone may own any name and send anything: the bus exists for one test only.
std::string configuration(const fs::path& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" +
           socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
}

// Probes with a real connect, because the socket's file can exist before the daemon listens on it.
bool accepts(const fs::path& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() writes no terminator: the zeroed array and the limit of one byte less than its size
    // leave one in place.
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// sd-bus passes the StandInUnitManager registered with the vtable as manager; a negative return
// makes it answer the caller with an error.
int answerUnitFileState(sd_bus_message* message, void* manager, sd_bus_error* error) {
    const char* unit = nullptr;
    if (const int r = sd_bus_message_read(message, "s", &unit); r < 0) return r;
    const auto state = static_cast<StandInUnitManager*>(manager)->ask(unit);
    if (!state) return sd_bus_error_setf(error, "org.freedesktop.systemd1.NoSuchUnit", "Unit %s does not exist.", unit);
    return sd_bus_reply_method_return(message, "s", state->c_str());
}

}  // namespace

PrivateSystemBus::PrivateSystemBus() {
    if (access(busDaemon, X_OK) != 0) return;
    // Processes of other users must be able to pass through this folder to reach the socket.
    fs::permissions(directory_.path(), fs::perms(0755));
    const fs::path socketPath = directory_ / "system_bus_socket";
    const fs::path configPath = directory_ / "bus.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon starts.
    std::ofstream(configPath) << configuration(socketPath);
    const std::string configArgument = "--config-file=" + configPath.string();
    const std::string logPath = (directory_ / "bus.log").string();

    daemon_ = fork();
    if (daemon_ == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        // With --nofork the daemon keeps the forked pid, which the destructor signals and waits
        // for.
        execl(busDaemon, busDaemon, "--nofork", "--nopidfile", configArgument.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    if (daemon_ < 0) return;
    // On a timeout the address stays empty, which usable() reports, while daemon_ stays set so
    // that the destructor still ends the process.
    if (helper::testing::waitUntil([&] { return accepts(socketPath); }, 30s)) {
        address_ = "unix:path=" + socketPath.string();
    }
}

PrivateSystemBus::~PrivateSystemBus() {
    // Without a child daemon_ is -1, and kill(-1) would signal every process this one may signal.
    if (daemon_ <= 0) return;
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
}

StandInUnitManager::StandInUnitManager(const std::string& busAddress,
                                       std::map<std::string, std::string> unitFileStates)
    : unitFileStates_(std::move(unitFileStates)) {
    // sd-bus objects belong to the thread that made them, so the thread does everything.
    std::promise<bool> ready;
    auto result = ready.get_future();
    // The address is copied because the thread outlives the constructor's argument.
    thread_ = std::thread([this, busAddress, &ready] { serve(busAddress, ready); });
    // Blocks until the thread has taken the name or failed, so serving() is settled when the
    // constructor returns.
    serving_ = result.get();
}

StandInUnitManager::~StandInUnitManager() {
    // The flag must be set before the join, or the loop in serve() would not end; it is seen after
    // a wait of at most 0.1 s.
    stopping_ = true;
    thread_.join();
}

int StandInUnitManager::questionsAbout(const std::string& unit) const {
    std::lock_guard guard(lock_);
    const auto found = questions_.find(unit);
    return found == questions_.end() ? 0 : found->second;
}

std::optional<std::string> StandInUnitManager::ask(const std::string& unit) {
    std::lock_guard guard(lock_);
    ++questions_[unit];
    const auto found = unitFileStates_.find(unit);
    if (found == unitFileStates_.end()) return std::nullopt;
    return found->second;
}

void StandInUnitManager::serve(const std::string& busAddress, std::promise<bool>& ready) {
    static const sd_bus_vtable manager[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetUnitFileState", "s", "s", &answerUnitFileState, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    // The first failing step skips the rest. The object is added before the name is requested, so
    // whoever finds the name finds the object too.
    const bool started = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, busAddress.c_str()) >= 0 &&
                         sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                         sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/systemd1",
                                                  "org.freedesktop.systemd1.Manager", manager, this) >= 0 &&
                         sd_bus_request_name(bus, "org.freedesktop.systemd1", 0) >= 0;
    ready.set_value(started);
    while (started && !stopping_) {
        // A positive result means that something was processed and more may be queued, so it waits
        // only once nothing is left.
        if (sd_bus_process(bus, nullptr) > 0) continue;
        // Short waits, so that the destructor is never kept long.
        sd_bus_wait(bus, 100'000);
    }
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
}

}  // namespace pelorix::testing
