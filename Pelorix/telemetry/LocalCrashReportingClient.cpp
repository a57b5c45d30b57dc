#include "Pelorix/telemetry/LocalCrashReportingClient.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Pelorix/telemetry/CrashEventSanitizer.h"
#include "platform/CrashCapture.h"
#include "platform/MainQueue.h"
#include "platform/Uuid.h"

namespace pelorix {

namespace {

// A record is a few kilobytes; anything much larger was not written by the capture.
constexpr std::uintmax_t maximumRecordBytes = 256 * 1024;

std::optional<std::string> readRecord(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maximumRecordBytes) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

double capturedAt(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return 0;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

enum class ReportOutcome { done, later };

ReportOutcome classifyReportResponse(const UsageSignalHttpResponse& response) {
    if (!response.status) return ReportOutcome::done;
    const long status = *response.status;
    // Busy or failing: the record waits for the next start. Anything else is an answer for good.
    if (status == 429 || status >= 500) return ReportOutcome::later;
    return ReportOutcome::done;
}

}  // namespace

LocalCrashReportingClient::LocalCrashReportingClient(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

LocalCrashReportingClient::~LocalCrashReportingClient() {
    close();
}

void LocalCrashReportingClient::start(const CrashReportingBuildMetadata& metadata) {
    if (!platform::CrashCapture::install(dependencies_.spoolDirectory)) return;
    platform::CrashCapture::removeLeftovers(dependencies_.spoolDirectory);
    sending_ = platform::spawn(dependencies_.mainQueue,
                               sendSpooled(dependencies_.spoolDirectory, metadata, dependencies_.transport,
                                           dependencies_.authenticationHeader, dependencies_.makeEventID));
}

void LocalCrashReportingClient::close() {
    platform::CrashCapture::uninstall();
    if (sending_) sending_.cancel();
    sending_ = {};
}

std::optional<UsageSignalHttpRequest> LocalCrashReportingClient::makeReportRequest(
    const CrashReportingBuildMetadata& metadata, const std::string& authenticationHeader, std::string body) {
    const auto address = parseCrashReportingDSN(metadata.dsn);
    if (!address || authenticationHeader.empty()) return std::nullopt;
    return UsageSignalHttpRequest{
        .url = "https://" + address->host + "/api/" + address->projectNumber + "/store/",
        .method = "POST",
        .headers = {"Content-Type: application/json", authenticationHeader + ": key=" + address->publicKey +
                                                          ", client=" + std::string(crashCaptureIdentifier) + "/" +
                                                          std::string(crashCaptureVersion)},
        .body = std::move(body),
        .timeout = std::chrono::seconds(15),
    };
}

std::string LocalCrashReportingClient::randomEventID() {
    std::string id = platform::Uuid::random().string();
    std::erase(id, '-');
    for (auto& c : id) c = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    return id;
}

platform::Task<void> LocalCrashReportingClient::sendSpooled(std::filesystem::path spoolDirectory,
                                                            CrashReportingBuildMetadata metadata,
                                                            std::shared_ptr<UsageSignalTransporting> transport,
                                                            std::string authenticationHeader,
                                                            std::function<std::string()> makeEventID) {
    for (const auto& file : platform::CrashCapture::spooledRecords(spoolDirectory)) {
        co_await platform::throwIfCancelled();
        std::error_code error;
        const auto text = readRecord(file);
        const auto crash = text ? platform::parseCapturedCrash(*text) : std::nullopt;
        const auto event =
            crash
                ? sanitizedCrashEvent(
                      makeCrashEvent(*crash, makeEventID ? makeEventID() : randomEventID(), capturedAt(file)), metadata)
                : std::nullopt;
        auto request = event ? makeReportRequest(metadata, authenticationHeader, event->dump()) : std::nullopt;
        if (!request) {
            // Damaged, or not a crash the filter lets through: it will never be sent.
            std::filesystem::remove(file, error);
            continue;
        }
        auto outcome = ReportOutcome::later;
        try {
            outcome = classifyReportResponse(co_await transport->send(std::move(*request)));
        } catch (...) {
            outcome = ReportOutcome::later;
        }
        co_await platform::throwIfCancelled();
        if (outcome == ReportOutcome::later) co_return;  // the service is unreachable or busy
        std::filesystem::remove(file, error);
    }
}

}  // namespace pelorix
