#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "Pelorix/network/WiFiDetailsProvider.h"

class QMessageBox;

namespace pelorix::views {

// Linux has no location permission: this stand-in asks the user once, in a dialog of its own,
// whether Pelorix may read the Wi-Fi network's name, and remembers the answer for the run. The
// location-settings recovery asks again, so a refusal can be undone.
class ConsentLocationAuthority final : public QObject, public LocationAuthorizing {
    Q_OBJECT
public:
    bool servicesEnabled() const override { return true; }
    LocationAuthorizationStatus status() const override { return status_; }
    void requestWhenInUse() override { ask(); }
    void setChangeHandler(std::function<void()> handler) override { changed_ = std::move(handler); }

    // Shows the question without blocking; the answer changes the status and calls the handler.
    void ask();

private:
    void answer(bool allowed);

    LocationAuthorizationStatus status_ = LocationAuthorizationStatus::notDetermined;
    std::function<void()> changed_;
    QPointer<QMessageBox> dialog_;
};

}  // namespace pelorix::views
