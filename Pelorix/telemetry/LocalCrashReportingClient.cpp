#include "Pelorix/telemetry/LocalCrashReportingClient.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Pelorix/telemetry/CrashEventSanitizer.h"
#include "platform/AtomicFile.h"
#include "platform/CrashCapture.h"
#include "platform/MainQueue.h"
#include "platform/Sha256.h"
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

// The crash service's ingestion protocol (version 7): one event in an envelope (a header line,
// an item header line, the event) posted to the project's envelope endpoint, the public key in
// the protocol's authentication header.
constexpr std::string_view envelopeContentType = "application/x-sentry-envelope";
constexpr std::string_view authenticationHeaderName = "X-Sentry-Auth";

// Beside the records: which crash address refused our key, as a digest (the address itself is
// never written down).
constexpr std::string_view refusalFileName = "refused-address";

enum class ReportOutcome { done, later, keyRefused };

ReportOutcome classifyReportResponse(const UsageSignalHttpResponse& response) {
    if (!response.status) return ReportOutcome::done;
    const long status = *response.status;
    // Busy or failing: the record waits for the next start.
    if (status == 429 || status >= 500) return ReportOutcome::later;
    // The service does not take reports from this key: sending again would only be refused again,
    // and deleting would lose every report of a build whose key was revoked or mistyped.
    if (status == 401 || status == 403) return ReportOutcome::keyRefused;
    // Taken, or refused for what the report is: an answer for good.
    return ReportOutcome::done;
}

std::string addressDigest(const CrashReportingBuildMetadata& metadata) {
    return platform::sha256Hex(metadata.dsn);
}

bool wasRefused(const std::filesystem::path& spoolDirectory, const CrashReportingBuildMetadata& metadata) {
    const auto stored = platform::readRegularFileIfPresent(spoolDirectory / refusalFileName);
    const auto* text = std::get_if<std::optional<std::string>>(&stored);
    return text && *text && **text == addressDigest(metadata);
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
    // While the service cannot be reached, each crash adds a record: only the newest wait.
    platform::CrashCapture::removeRecords(dependencies_.spoolDirectory, maximumWaitingReports);
    sending_ = platform::spawn(
        dependencies_.mainQueue,
        sendSpooled(dependencies_.spoolDirectory, metadata, dependencies_.transport, dependencies_.makeEventID));
}

void LocalCrashReportingClient::close() {
    platform::CrashCapture::uninstall();
    if (sending_) sending_.cancel();
    sending_ = {};
}

void LocalCrashReportingClient::discardReports() {
    platform::CrashCapture::removeLeftovers(dependencies_.spoolDirectory);
    platform::CrashCapture::removeRecords(dependencies_.spoolDirectory, 0);
    (void)platform::removeFileIfPresent(dependencies_.spoolDirectory / refusalFileName);
}

std::optional<UsageSignalHttpRequest> LocalCrashReportingClient::makeReportRequest(
    const CrashReportingBuildMetadata& metadata, const nlohmann::json& event) {
    const auto address = parseCrashReportingDSN(metadata.dsn);
    if (!address) return std::nullopt;
    const std::string payload = event.dump();
    nlohmann::json envelopeHeader{{"dsn", metadata.dsn}};
    if (const auto id = event.find("event_id"); id != event.end() && id->is_string()) envelopeHeader["event_id"] = *id;
    const nlohmann::json itemHeader{
        {"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return UsageSignalHttpRequest{
        .url = "https://" + address->host + "/api/" + address->projectNumber + "/envelope/",
        .method = "POST",
        .headers = {"Content-Type: " + std::string(envelopeContentType),
                    std::string(authenticationHeaderName) +
                        ": Sentry sentry_version=7, sentry_client=" + std::string(crashCaptureIdentifier) + "/" +
                        std::string(crashCaptureVersion) + ", sentry_key=" + address->publicKey},
        .body = envelopeHeader.dump() + "\n" + itemHeader.dump() + "\n" + payload + "\n",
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
                                                            std::function<std::string()> makeEventID) {
    // Refused before: the records wait for a build with another address.
    if (wasRefused(spoolDirectory, metadata)) co_return;
    (void)platform::removeFileIfPresent(spoolDirectory / refusalFileName);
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
        auto request = event ? makeReportRequest(metadata, *event) : std::nullopt;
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
        if (outcome == ReportOutcome::keyRefused) {
            (void)platform::writeFileAtomically(spoolDirectory / refusalFileName, addressDigest(metadata));
            co_return;
        }
        std::filesystem::remove(file, error);
    }
}

}  // namespace pelorix
