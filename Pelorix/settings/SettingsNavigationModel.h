#pragma once

#include "Pelorix/settings/SettingsPage.h"
#include "platform/Published.h"

namespace pelorix {

class ProductTelemetry;

// Which page the settings window shows. Outlives every window, so a reopened window shows the
// page that was selected when the last one closed. Main thread only.
class SettingsNavigationModel {
public:
    explicit SettingsNavigationModel(ProductTelemetry& productTelemetry) : productTelemetry_(productTelemetry) {}

    // General when the model is made. Assigning it directly (the program choosing a page, or a
    // page that disappeared) reports nothing.
    platform::Published<SettingsPage> selectedPage{SettingsPage::general()};

    // The user chose a page in the sidebar: choosing the shown page again changes nothing and
    // reports nothing; any other page is shown and its view reported.
    void select(const SettingsPage& page);

    ProductTelemetry& productTelemetry() const { return productTelemetry_; }

private:
    ProductTelemetry& productTelemetry_;
};

}  // namespace pelorix
