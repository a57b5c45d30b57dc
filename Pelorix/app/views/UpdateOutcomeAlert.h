#pragma once

#include <QPointer>
#include <QString>

#include "Pelorix/app/UpdaterController.h"

class QMessageBox;

namespace pelorix::views {

// Tells the user what an update check found, in a small non-modal message window.
class UpdateOutcomeAlert final : public UpdateUserDriver {
public:
    ~UpdateOutcomeAlert() override;
    void showUpdateCheckOutcome(const UpdateCheckOutcome& outcome) override;

    static QString messageFor(const UpdateCheckOutcome& outcome);

private:
    QPointer<QMessageBox> box_;
};

}  // namespace pelorix::views
