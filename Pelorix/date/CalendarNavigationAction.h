#pragma once

#include <memory>

#include "Pelorix/calendar/Event.h"

namespace pelorix {

class CalendarViewModel;
class ProductTelemetry;

// Selects a day of the popover's calendar and records the navigation when the selection really
// moved. Its telemetry also receives the popover's month and today navigation. Main thread only.
class CalendarNavigationAction {
public:
    explicit CalendarNavigationAction(std::shared_ptr<ProductTelemetry> productTelemetry)
        : productTelemetry_(std::move(productTelemetry)) {}

    // Selects the day holding `day` in `model`; true when the selected day changed.
    bool select(CalendarInstant day, CalendarViewModel& model);

    ProductTelemetry& productTelemetry() const { return *productTelemetry_; }

private:
    std::shared_ptr<ProductTelemetry> productTelemetry_;
};

}  // namespace pelorix
