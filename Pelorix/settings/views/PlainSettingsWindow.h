#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "Pelorix/settings/SettingsWindowController.h"
#include "platform/Menu.h"
#include "platform/Subscription.h"

class QListWidget;
class QStackedWidget;

namespace pelorix::views {

// A plain settings window: a sidebar with General, About and one entry per module, and the
// selected page beside it. A module page unusable on this machine says so; the pages' own
// content comes with the full settings window.
class PlainSettingsWindow final : public QWidget {
    Q_OBJECT

public:
    // Makes the About page.
    using AboutPageFactory = std::function<QWidget*()>;

    PlainSettingsWindow(AboutPageFactory makeAboutPage, const platform::Menu* mainMenu = nullptr);

    void showPages(const std::vector<SettingsModulePage>& pages, SettingsNavigationModel& navigation);

    // The sidebar's entries, in order, and the text of the selected page (for tests).
    QStringList sidebarTitles() const;
    QString selectedPageText() const;

    static constexpr const char* unavailableText = "Unavailable on this Mac";

private:
    void select(const SettingsPage& page);

    AboutPageFactory makeAboutPage_;
    QListWidget* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<SettingsPage> entries_;
    SettingsNavigationModel* navigation_ = nullptr;
    platform::Subscription selection_;
    std::vector<platform::Subscription> availabilities_;
};

// The controller's window interface over the plain window.
class PlainSettingsWindowPresenter final : public SettingsWindowPresenting {
public:
    explicit PlainSettingsWindowPresenter(PlainSettingsWindow::AboutPageFactory makeAboutPage,
                                          std::function<platform::Menu()> mainMenu = {});
    ~PlainSettingsWindowPresenter() override;

    void present(const std::vector<SettingsModulePage>& pages, SettingsNavigationModel& navigation) override;
    PlainSettingsWindow* window() const { return window_.data(); }

private:
    PlainSettingsWindow::AboutPageFactory makeAboutPage_;
    std::function<platform::Menu()> mainMenu_;
    QPointer<PlainSettingsWindow> window_;
};

}  // namespace pelorix::views
