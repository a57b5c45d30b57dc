/*
 * Decides when the crash client runs. Construction reads the stored consent, start() and
 * setEnabled(true) open the client, stop() and setEnabled(false) close it. Two flags, one for the
 * telemetry and one for the client, keep client starts and closes strictly alternating.
 */
#include "Pelorix/telemetry/CrashReportingController.h"

#include "Pelorix/telemetry/TelemetryRecords.h"
#include "platform/UserDefaults.h"

namespace pelorix {

DefaultCrashReportingController::DefaultCrashReportingController(std::optional<CrashReportingBuildMetadata> metadata,
                                                                 std::shared_ptr<platform::UserDefaults> userDefaults,
                                                                 std::shared_ptr<CrashReportingClient> client)
    : metadata_(std::move(metadata)), userDefaults_(std::move(userDefaults)), client_(std::move(client)) {
    // Without metadata the stored choice is not even read, and setEnabled() returns early, so this
    // stays false.
    isEnabled_ = metadata_ && crashReportingConsent(*userDefaults_);
}

void DefaultCrashReportingController::start() {
    if (hasStarted_) return;
    // Set even when consent is off, so that a later setEnabled(true) starts the client at once.
    hasStarted_ = true;
    if (!metadata_) return;
    if (!isEnabled_) {
        // Reports an earlier run captured before the user switched crash reporting off.
        if (client_) client_->discardReports();
        return;
    }
    if (!isClientStarted_) startClient();
}

void DefaultCrashReportingController::stop() {
    hasStarted_ = false;
    closeClient();
}

void DefaultCrashReportingController::setEnabled(bool enabled) {
    if (!metadata_) return;
    storeCrashReportingConsent(*userDefaults_, enabled);
    isEnabled_ = enabled;
    if (enabled) {
        // Before the telemetry starts, the choice is only stored: the start starts the client.
        if (hasStarted_ && !isClientStarted_) startClient();
    } else {
        // Closing comes first, so the client is no longer capturing or sending when its reports
        // are removed.
        closeClient();
        if (client_) client_->discardReports();
    }
}

void DefaultCrashReportingController::startClient() {
    // Records the decision, not the client's success: it is set with a null client too.
    isClientStarted_ = true;
    if (client_) client_->start(*metadata_);
}

void DefaultCrashReportingController::closeClient() {
    if (!isClientStarted_) return;
    isClientStarted_ = false;
    if (client_) client_->close();
}

}  // namespace pelorix
