/*
 * Builds a settings form whose controls mirror the stored preferences. A user's choice goes
 * through the layout or feature actions, and refresh then reads the preferences back into the
 * controls. Changes from elsewhere arrive through five subscriptions and end in the same refresh,
 * one turn of the event loop later. The controls therefore hold no state of their own, and what
 * they show is what is stored.
 */
#include "Pelorix/network/views/NetworkModuleSettingsPageView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/network/NetworkMenuBarPresentation.h"
#include "Pelorix/network/NetworkModuleSettingsPage.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/settings/views/SettingsSection.h"
#include "platform/views/CheckBoxActions.h"

namespace pelorix::views {

namespace {

// A section of the page whose rows sit in a form, with its footer under the section's box.
QFormLayout* section(const char* title, const std::string& footer, QVBoxLayout* page, QWidget* parent) {
    // The section joins the page's layout here, while the returned form is left empty for the
    // caller to fill with rows.
    const auto built = makeSettingsSection(QString::fromUtf8(title), parent);
    page->addWidget(built.widget);
    built.footer->addWidget(makeSettingsFooter(QString::fromStdString(footer), built.widget));
    auto* form = new QFormLayout;
    built.rows->addLayout(form);
    return form;
}

}  // namespace

NetworkModuleSettingsPageView::NetworkModuleSettingsPageView(AppPreferences& preferences, ProductTelemetry& telemetry,
                                                             std::string echoServiceAddress, QWidget* parent)
    : QWidget(parent), preferences_(preferences), layoutActions_(preferences, telemetry),
      // No software updater: this page changes no update setting.
      featureActions_(std::make_unique<FeatureSettingActions>(preferences, nullptr, telemetry)) {
    auto* page = new QVBoxLayout(this);
    page->setSpacing(18);

    auto* menuBar = section("Menu Bar", NetworkModuleSettingsPage::menuBarFooter(), page, this);
    placementRow_ = new ModulePlacementRow(ModuleIdentity::network, layoutActions_);
    placementRow_->setAccessibleName("Show Network Speed");
    menuBar->addRow(placementRow_);
    presentation_ = new QComboBox;
    for (auto choice : allNetworkMenuBarPresentations) {
        // The label's length is passed along with its data, so the text need not end in a null
        // character.
        const auto label = optionLabel(choice);
        presentation_->addItem(QString::fromUtf8(label.data(), static_cast<int>(label.size())));
    }
    menuBar->addRow("Presentation", presentation_);

    auto* history = section("Recent Throughput History", NetworkModuleSettingsPage::historyFooter(), page, this);
    window_ = new QComboBox;
    // These labels have to keep the order of allNetworkThroughputHistoryWindows and of the enum's
    // values: a pick is looked up in that array by index, and refresh casts the stored value to an
    // index. Picking "5 minutes" gives index 1 and so stores the array's second entry.
    for (const char* label : {"1 minute", "5 minutes", "15 minutes"}) window_->addItem(label);
    history->addRow("Window", window_);

    auto* wifi = section("Wi-Fi Details", NetworkModuleSettingsPage::wifiFooter(), page, this);
    wifi_ = new QCheckBox("Network name, signal strength, and band");
    wifi->addRow(wifi_);

    auto* publicStatus =
        section("Public Network Status", NetworkModuleSettingsPage::publicStatusFooter(echoServiceAddress), page, this);
    publicStatus_ = new QCheckBox("Public IP and connectivity");
    publicStatus->addRow(publicStatus_);
    page->addStretch(1);

    // The activated signal comes only from a user's choice, not from setCurrentIndex, so refresh
    // can set the index without starting another action.
    connect(presentation_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(allNetworkMenuBarPresentations.size())) return;
        layoutActions_.setNetworkMenuBarPresentation(allNetworkMenuBarPresentations[static_cast<std::size_t>(index)]);
        // The box already shows the pick. Reading the preference back makes it show what was
        // stored, even if that differs.
        refresh();
    });
    connect(window_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(allNetworkThroughputHistoryWindows.size())) return;
        featureActions_->setNetworkThroughputHistoryWindow(
            allNetworkThroughputHistoryWindows[static_cast<std::size_t>(index)]);
        refresh();
    });
    platform::views::onUserToggled(*wifi_, this, [this](bool checked) {
        featureActions_->setWiFiDetailsEnabled(checked);
        refresh();
    });
    platform::views::onUserToggled(*publicStatus_, this, [this](bool checked) {
        featureActions_->setPublicNetworkStatusEnabled(checked);
        refresh();
    });

    // The published properties tell subscribers before they store the new value, so the page reads
    // them back once the change has settled.
    auto later = [this] { QTimer::singleShot(0, this, [this] { refresh(); }); };
    // Placements are followed too, although refresh shows no placement itself: it asks again which
    // controls are enabled.
    subscriptions_[0] = preferences_.modulePlacements.subscribe([later](const auto&) { later(); });
    subscriptions_[1] = preferences_.networkMenuBarPresentation.subscribe([later](const auto&) { later(); });
    subscriptions_[2] = preferences_.networkThroughputHistoryWindow.subscribe([later](const auto&) { later(); });
    subscriptions_[3] = preferences_.wifiDetailsEnabled.subscribe([later](const auto&) { later(); });
    subscriptions_[4] = preferences_.publicNetworkStatusEnabled.subscribe([later](const auto&) { later(); });
    // The first fill comes after all controls exist, since refresh uses them without null checks.
    refresh();
}

// Copies preferences into controls and writes nothing back, so it can run after any change and as
// often as needed.
void NetworkModuleSettingsPageView::refresh() {
    presentation_->setCurrentIndex(
        static_cast<int>(networkMenuBarPresentationFromStoredValue(preferences_.networkMenuBarPresentation.value())));
    presentation_->setEnabled(NetworkModuleSettingsPage::isPresentationPickerEnabled(preferences_));
    // The history window and both switches share this one condition, while the presentation picker
    // has its own. Values are set even on disabled controls, so the stored choice stays visible.
    const bool shown = NetworkModuleSettingsPage::areFeatureControlsEnabled(preferences_);
    window_->setCurrentIndex(static_cast<int>(preferences_.networkThroughputHistoryWindow.value()));
    window_->setEnabled(shown);
    platform::views::setCheckedQuietly(*wifi_, preferences_.wifiDetailsEnabled.value());
    wifi_->setEnabled(shown);
    platform::views::setCheckedQuietly(*publicStatus_, preferences_.publicNetworkStatusEnabled.value());
    publicStatus_->setEnabled(shown);
}

}  // namespace pelorix::views
