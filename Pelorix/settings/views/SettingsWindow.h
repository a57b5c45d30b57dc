#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Pelorix/settings/SettingsWindowController.h"
#include "Pelorix/settings/views/SettingsSidebarView.h"
#include "platform/Menu.h"

namespace pelorix::views {

// The flat tint over the window's background that evens out its colour for light and dark; it
// follows a change of appearance at once.
class SettingsWindowTintView final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindowTintView(QWidget* parent = nullptr);
    QColor tintColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// The window's background: an opaque base (the desktop offers no blur of what lies behind a
// window), the tint over it and the content over both, each covering the whole area.
class SettingsWindowGlass final : public QWidget {
    Q_OBJECT

public:
    SettingsWindowGlass(QWidget* content, QWidget* parent = nullptr);
    SettingsWindowTintView* tint() const { return tint_; }
    QWidget* content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SettingsWindowTintView* tint_ = nullptr;
    QWidget* content_ = nullptr;
};

// The settings window: 796 by 620, fixed, titled "Pelorix Settings". The desktop has no global
// menu bar, so the main menu (when given) sits across its top, showing its keys without taking
// them from the application-wide shortcuts.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(SettingsWindowController& controller, SettingsSidebarView::PageSources sources,
                   const platform::Menu* mainMenu = nullptr, std::function<void()> willClose = {});

    SettingsSidebarView* sidebarView() const { return sidebar_; }
    SettingsWindowGlass* glass() const { return glass_; }

    static constexpr int width = 796;
    static constexpr int height = 620;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SettingsSidebarView* sidebar_ = nullptr;
    SettingsWindowGlass* glass_ = nullptr;
    std::function<void()> willClose_;
};

// The controller's window over a SettingsWindow, made centred on the primary screen.
class SettingsWindowPresenter final : public SettingsWindowPresenting {
public:
    SettingsWindowPresenter(SettingsWindowController& controller, SettingsSidebarView::PageSources sources,
                            std::optional<platform::Menu> mainMenu = std::nullopt);
    ~SettingsWindowPresenter() override;
    SettingsWindowPresenter(const SettingsWindowPresenter&) = delete;
    SettingsWindowPresenter& operator=(const SettingsWindowPresenter&) = delete;

    bool isVisible() const override;
    void bringToFront() override;
    SettingsWindow* window() const { return window_.data(); }

    // The factory the controller takes: a new window each time.
    static SettingsWindowController::WindowFactory factory(std::function<SettingsSidebarView::PageSources()> sources,
                                                           std::function<platform::Menu()> mainMenu = {});

private:
    QPointer<SettingsWindow> window_;
};

}  // namespace pelorix::views
