#include "Pelorix/network/views/ConsentLocationAuthority.h"

#include <QMessageBox>

namespace pelorix::views {

void ConsentLocationAuthority::ask() {
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new QMessageBox(QMessageBox::Question, "Wi-Fi Details",
                                   "Allow Pelorix to read the current Wi-Fi network's name, signal strength, and band?",
                                   QMessageBox::Yes | QMessageBox::No);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QMessageBox::finished, this, [this, dialog](int) {
        answer(dialog->clickedButton() == dialog->button(QMessageBox::Yes));
    });
    dialog_ = dialog;
    dialog->open();
}

void ConsentLocationAuthority::answer(bool allowed) {
    status_ = allowed ? LocationAuthorizationStatus::authorizedWhenInUse : LocationAuthorizationStatus::denied;
    if (changed_) changed_();
}

}  // namespace pelorix::views
