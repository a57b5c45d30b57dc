#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "Pelorix/network/WiFiDetailsProvider.h"

class QMessageBox;

namespace pelorix {
class AppPreferencesStore;
}

namespace pelorix::views {

// Linux has no location permission: this stand-in asks the user once, in a dialog of its own,
// whether Pelorix may read the Wi-Fi network's name, and keeps the answer in the settings so it
// is asked only once. The location-settings recovery asks again, so a refusal can be undone.
class ConsentLocationAuthority final : public QObject, public LocationAuthorizing {
    Q_OBJECT
public:
    // `store` keeps the answer and must outlive this object.
    explicit ConsentLocationAuthority(AppPreferencesStore& store);

    bool servicesEnabled() const override { return true; }
    LocationAuthorizationStatus status() const override { return status_; }
    void requestWhenInUse() override { ask(); }
    void setChangeHandler(std::function<void()> handler) override { changed_ = std::move(handler); }

    // Shows the question without blocking; the answer changes the status and calls the handler.
    void ask();

private:
    void answer(bool allowed);

    AppPreferencesStore& store_;
    LocationAuthorizationStatus status_ = LocationAuthorizationStatus::notDetermined;
    std::function<void()> changed_;
    QPointer<QMessageBox> dialog_;
};

}  // namespace pelorix::views
