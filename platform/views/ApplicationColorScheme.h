#pragma once

#include <QPalette>

#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/qt/PortalColorSchemeSetting.h"

namespace pelorix::platform::views {

// Keeps the application's palette on the desktop's light or dark preference while the program
// runs: every window and widget hears the change (QEvent::PaletteChange) and draws in the new
// appearance at once. No preference gives Qt back its own palette. Main thread; made once the
// application object exists.
class ApplicationColorScheme {
public:
    explicit ApplicationColorScheme(Published<ColorSchemePreference>& preference);
    ApplicationColorScheme(const ApplicationColorScheme&) = delete;
    ApplicationColorScheme& operator=(const ApplicationColorScheme&) = delete;

private:
    void apply(ColorSchemePreference preference);

    QPalette system_;
    bool replaced_ = false;
    Subscription subscription_;
};

}  // namespace pelorix::platform::views
