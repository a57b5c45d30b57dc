#include "PelorixFanControlHelper/fake-smc/FakeSMCControlFile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "PelorixFanControlHelper/FanControlService.h"

namespace pelorix::helper {
namespace {

nlohmann::json readControl(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the fake SMC control file " + path);
    return nlohmann::json::parse(in, nullptr, false);
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

void appendLine(const std::string& path, const std::string& line) {
    // O_APPEND keeps every line whole for a reader polling the file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const auto written = write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

FakeSMCControlFile FakeSMCControlFile::load(const std::string& path) {
    const nlohmann::json control = readControl(path);
    if (!control.is_object() || !control.contains("requiredClient") || !control.contains("writeLog")) {
        throw std::runtime_error("the fake SMC control file " + path + " needs requiredClient and writeLog");
    }
    const auto users = control.value("activeSessionUsers", std::vector<uid_t>{});
    const std::chrono::milliseconds idleLimit(control.value(
        "idleLimitMilliseconds",
        std::chrono::duration_cast<std::chrono::milliseconds>(FanControlService::defaultIdleLimit).count()));
    return {path, control["requiredClient"].get<std::string>(), control["writeLog"].get<std::string>(),
            std::set<uid_t>(users.begin(), users.end()), idleLimit};
}

void FakeSMCControlFile::connect(smc::FakeSMC& smc) const {
    smc.refreshSwitches = [&smc, path = path] {
        // A file that is missing or caught half-written keeps the switches as they were.
        nlohmann::json control;
        try {
            control = readControl(path);
        } catch (const std::runtime_error&) {
            return;
        }
        if (!control.is_object()) return;
        smc.refuseWrites = control.value("refuseWrites", false);
        smc.serviceUnavailable = control.value("serviceUnavailable", false);
    };
    smc.onWrite = [log = writeLog](const smc::FakeSMCWrite& write) {
        appendLine(log, (write.accepted ? "" : "refused ") + write.key + " " + hex(write.bytes) + "\n");
    };
}

HelperFlavour fakeSMCFlavourFromEnvironment() {
    const char* path = std::getenv(fakeSMCControlVariable);
    if (path == nullptr) throw std::runtime_error(std::string(fakeSMCControlVariable) + " is not set");
    const FakeSMCControlFile control = FakeSMCControlFile::load(path);
    std::shared_ptr<smc::FakeSMC> smc = smc::FakeSMC::withFans(2);
    control.connect(*smc);
    return {smc::fakeSMCOpener(smc), control.requiredClient,
            std::make_shared<InMemoryLoginSessions>(control.activeSessionUsers), control.idleLimit};
}

}  // namespace pelorix::helper
