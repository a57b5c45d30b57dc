#pragma once

#include <QWidget>

#include "Pelorix/modules/MenuBarSettingsPage.h"
#include "Pelorix/modules/ModuleLayoutActions.h"
#include "platform/Subscription.h"

class QComboBox;

namespace pelorix::views {

class ModulePlacementRow;

// A monitor's settings page: the "Menu Bar" section with the module's placement row, its
// "Presentation" picker when it has one, and its footer. Every change goes through the layout
// actions; the page follows the preferences, so changes made elsewhere show at once.
class MenuBarSettingsPageView final : public QWidget {
    Q_OBJECT
public:
    MenuBarSettingsPageView(MenuBarSettingsPage page, AppPreferences& preferences, ModuleLayoutActions actions,
                            QWidget* parent = nullptr);

    // None on a page without a menu-bar choice.
    QComboBox* presentationPicker() const { return picker_; }
    ModulePlacementRow* placementRow() const { return placementRow_; }

private:
    void refresh();
    void choose(int index);

    MenuBarSettingsPage page_;
    AppPreferences& preferences_;
    ModuleLayoutActions actions_;
    ModulePlacementRow* placementRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    platform::Subscription placements_;
    platform::Subscription presentation_;
};

}  // namespace pelorix::views
