#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/modules/ModuleSettingsPage.h"
#include "Pelorix/settings/SettingsNavigationModel.h"
#include "Pelorix/settings/views/GeneralSettingsPageView.h"
#include "platform/Subscription.h"

class QCheckBox;
class QLabel;
class QStackedWidget;

namespace pelorix {
class SettingsWindowController;
}

namespace pelorix::views {

class SettingsDetailPage;
class SettingsPanel;
class SettingsSidebarRow;

// One module's sidebar row: the page's row with the module's show switch over its end and its
// placement status as tooltip. The battery's row goes away while the machine has no battery;
// a row that goes away while its page is shown sends the window back to General.
class ModuleSettingsSidebarRow final : public QWidget {
    Q_OBJECT

public:
    ModuleSettingsSidebarRow(const ModuleSettingsPage& page, AppPreferences& appPreferences,
                             ModuleLayoutActions moduleLayoutActions, SettingsNavigationModel& navigation,
                             QWidget* parent = nullptr);

    SettingsSidebarRow* row() const { return row_; }
    QCheckBox* visibilityToggle() const { return toggle_; }
    // Reads the module's state now rather than on the next turn of the event loop.
    void refresh();

private:
    void scheduleRefresh();

    ModuleIdentity identity_;
    std::shared_ptr<ModuleSettingsAvailability> availability_;
    AppPreferences& appPreferences_;
    ModuleLayoutActions moduleLayoutActions_;
    SettingsNavigationModel& navigation_;
    SettingsSidebarRow* row_ = nullptr;
    QCheckBox* toggle_ = nullptr;
    bool refreshScheduled_ = false;
    std::vector<platform::Subscription> observations_;
};

// The whole content of the settings window: the sidebar panel (General, the modules, About) and
// beside it the selected page in its framed panel. Pages are built when first shown and kept
// while the window lives.
class SettingsSidebarView final : public QWidget {
    Q_OBJECT

public:
    struct PageSources {
        GeneralSettingsPageView::Sources general;
        // Builds the About page's view.
        std::function<QWidget*()> makeAbout;
    };

    SettingsSidebarView(SettingsWindowController& controller, PageSources sources, QWidget* parent = nullptr);

    // The row of a page; none for a module without a page.
    SettingsSidebarRow* row(const SettingsPage& page) const;
    ModuleSettingsSidebarRow* moduleRow(ModuleIdentity identity) const;
    // The titles of the rows listed now, top to bottom.
    QStringList listedTitles() const;
    SettingsDetailPage* shownPage() const;
    // Gives the keyboard to the selected page's row, so that a screen reader says which page shows.
    void focusSelectedPage();
    SettingsPanel* sidebarPanel() const { return sidebarPanel_; }
    SettingsPanel* detailPanel() const { return detailPanel_; }

    static constexpr int sidebarWidth = 210;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show(const SettingsPage& page);
    QWidget* detail(const SettingsPage& page);

    SettingsWindowController& controller_;
    PageSources sources_;
    SettingsPanel* sidebarPanel_ = nullptr;
    SettingsPanel* detailPanel_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<SettingsSidebarRow*> rows_;
    std::map<ModuleIdentity, ModuleSettingsSidebarRow*> moduleRows_;
    std::vector<SettingsDetailPage*> builtPages_;
    platform::Subscription selection_;
};

}  // namespace pelorix::views
