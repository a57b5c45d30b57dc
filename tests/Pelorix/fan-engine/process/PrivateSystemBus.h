#pragma once

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/types.h>

#include "tests/support/TemporaryDirectory.h"

namespace pelorix::testing {

// A message bus of the test's own, configured as a system bus and open to every user. Programs
// reach it instead of the machine's through DBUS_SYSTEM_BUS_ADDRESS, which sd-bus honours.
class PrivateSystemBus {
public:
    PrivateSystemBus();
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // False when the bus daemon is not installed or did not come up.
    bool usable() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    TemporaryDirectory directory_;
    std::string address_;
    pid_t daemon_ = -1;
};

// Answers the service manager's unit-file-state question on a bus, the way systemd does, from a
// table the test fills: a unit that is not in it does not exist. Serves on a thread of its own
// until it is destroyed.
class StandInUnitManager {
public:
    StandInUnitManager(const std::string& busAddress, std::map<std::string, std::string> unitFileStates);
    ~StandInUnitManager();
    StandInUnitManager(const StandInUnitManager&) = delete;
    StandInUnitManager& operator=(const StandInUnitManager&) = delete;

    // False when it could not take the manager's name on the bus.
    bool serving() const { return serving_; }
    // How often the state of this unit was asked for.
    int questionsAbout(const std::string& unit) const;
    // Counts the question and gives the state; nothing for a unit that does not exist.
    std::optional<std::string> ask(const std::string& unit);

private:
    void serve(const std::string& busAddress, std::promise<bool>& ready);

    const std::map<std::string, std::string> unitFileStates_;
    mutable std::mutex lock_;
    std::map<std::string, int> questions_;
    std::atomic<bool> stopping_{false};
    bool serving_ = false;
    std::thread thread_;
};

}  // namespace pelorix::testing
