#pragma once

#include <QPointer>
#include <QWidget>

#include "Pelorix/modules/ModuleSettingsPage.h"
#include "platform/Subscription.h"

class QLabel;

namespace pelorix::views {

// Centred over the page of a module this machine cannot run: a warning symbol, the headline and
// why.
class ModuleUnavailableOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleUnavailableOverlay(ModuleIdentity identity, QWidget* parent = nullptr);

    QLabel* headline() const { return headline_; }
    QLabel* explanation() const { return explanation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* headline_ = nullptr;
    QLabel* explanation_ = nullptr;
};

// A module's own settings page inside the window: usable while the module is available, dimmed
// and disabled under the overlay while it is not. The module's page lives for the whole run
// while windows come and go, so it is handed back, unparented, when this view ends (and goes
// with this view when its module's content is already gone).
class ModuleSettingsDetail final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleSettingsDetail(const ModuleSettingsPage& settingsPage, QWidget* parent = nullptr);
    ~ModuleSettingsDetail() override;
    ModuleSettingsDetail(const ModuleSettingsDetail&) = delete;
    ModuleSettingsDetail& operator=(const ModuleSettingsDetail&) = delete;

    QWidget* moduleContent() const { return moduleContent_.data(); }
    ModuleUnavailableOverlay* overlay() const { return overlay_; }

    static constexpr double disabledOpacity = 0.45;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showAvailability(bool isEnabled);

    // The module's content object, which owns the page again once it is handed back.
    std::weak_ptr<ModuleViewContent> owner_;
    QPointer<QWidget> moduleContent_;
    ModuleUnavailableOverlay* overlay_ = nullptr;
    platform::Subscription availability_;
};

}  // namespace pelorix::views
