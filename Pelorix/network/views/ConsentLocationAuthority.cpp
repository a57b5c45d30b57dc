/*
 * Answers permission queries from a stored yes or no. The store is read once, at construction;
 * after that each finished dialog saves the answer, updates the status and notifies the provider.
 */
#include "Pelorix/network/views/ConsentLocationAuthority.h"

#include <QMessageBox>

#include "Pelorix/preferences/AppPreferencesStore.h"

namespace pelorix::views {

namespace {

LocationAuthorizationStatus statusFor(std::optional<bool> consent) {
    if (!consent) return LocationAuthorizationStatus::notDetermined;
    return *consent ? LocationAuthorizationStatus::authorizedWhenInUse : LocationAuthorizationStatus::denied;
}

}  // namespace

ConsentLocationAuthority::ConsentLocationAuthority(AppPreferencesStore& store)
    : store_(store), status_(statusFor(store.wifiLocationConsent())) {}

void ConsentLocationAuthority::ask() {
    // One question at a time: an open dialog is brought forward. The guarded pointer empties when
    // the dialog is deleted, so a later call can ask again.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new QMessageBox(QMessageBox::Question, "Wi-Fi Details",
                                   "Allow Pelorix to read the current Wi-Fi network's name, signal strength, and band?",
                                   QMessageBox::Yes | QMessageBox::No);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QMessageBox::finished, this, [this, dialog](int) {
        // Any ending other than Yes is saved as a refusal.
        answer(dialog->clickedButton() == dialog->button(QMessageBox::Yes));
    });
    dialog_ = dialog;
    dialog->open();
}

void ConsentLocationAuthority::answer(bool allowed) {
    store_.setWifiLocationConsent(allowed);
    status_ = statusFor(allowed);
    // Called last, so the handler already sees the new status.
    if (changed_) changed_();
}

}  // namespace pelorix::views
