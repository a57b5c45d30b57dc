#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/cpu-gpu/BarGraphSettingsPage.h"
#include "Pelorix/modules/ModuleLayoutActions.h"
#include "platform/Subscription.h"

class QComboBox;

namespace pelorix::views {

class ModulePlacementRow;

// The processor's or graphics module's settings page: the "Menu Bar" section with the module's
// placement row and the "Presentation" picker, and its footer. Every change goes through the layout
// actions; the page follows the preferences, so changes made elsewhere show at once.
class BarGraphSettingsPageView final : public QWidget {
    Q_OBJECT
public:
    BarGraphSettingsPageView(BarGraphSettingsPage page, AppPreferences& preferences, ModuleLayoutActions actions,
                             QWidget* parent = nullptr);

    QComboBox* presentationPicker() const { return picker_; }
    ModulePlacementRow* placementRow() const { return placementRow_; }

private:
    void refresh();
    void choose(int index);

    BarGraphSettingsPage page_;
    AppPreferences& preferences_;
    ModuleLayoutActions actions_;
    ModulePlacementRow* placementRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    platform::Subscription placements_;
    platform::Subscription presentation_;
};

}  // namespace pelorix::views
