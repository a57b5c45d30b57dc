/*
 * Words the outcome of an update check and shows it in a message box, at most one at a time. The
 * guarded pointer turns null when a closed box is deleted by Qt, so the destructor and the next
 * outcome can both delete it without asking whether it still exists.
 */
#include "Pelorix/app/views/UpdateOutcomeAlert.h"

#include <QMessageBox>

namespace pelorix::views {

UpdateOutcomeAlert::~UpdateOutcomeAlert() { delete box_.data(); }

QString UpdateOutcomeAlert::messageFor(const UpdateCheckOutcome& outcome) {
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    switch (outcome.kind) {
        // Needs outcome.update to be set. Version 2.1 build 45 over 2.0 build 40 reads "Pelorix
        // 2.1 (45) is available. You have 2.0 (40)."; an empty new build drops its brackets.
        case UpdateCheckOutcome::Kind::updateAvailable: {
            const auto& version = outcome.update->version;
            QString line = QStringLiteral("Pelorix %1").arg(text(version.marketingVersion));
            if (!version.build.empty()) line += QStringLiteral(" (%1)").arg(text(version.build));
            return QStringLiteral("%1 is available. You have %2 (%3).")
                .arg(line, text(outcome.current.marketingVersion), text(outcome.current.build));
        }
        case UpdateCheckOutcome::Kind::upToDate:
            return QStringLiteral("Pelorix %1 (%2) is the newest version.")
                .arg(text(outcome.current.marketingVersion), text(outcome.current.build));
        case UpdateCheckOutcome::Kind::failed:
            return QStringLiteral("Pelorix could not check for updates. %1").arg(text(outcome.failure));
    }
    return {};
}

void UpdateOutcomeAlert::showUpdateCheckOutcome(const UpdateCheckOutcome& outcome) {
    delete box_.data();
    box_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Software Update"), messageFor(outcome),
                           QMessageBox::Ok);
    box_->setWindowFlag(Qt::WindowStaysOnTopHint);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->open();
}

}  // namespace pelorix::views
