#include "Pelorix/settings/views/GeneralSettingsPageView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/preferences/SoftwareUpdating.h"
#include "Pelorix/preferences/UrlOpener.h"
#include "Pelorix/modules/AmbrelPlacementSummary.h"
#include "Pelorix/settings/GeneralSettingsTexts.h"
#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsSection.h"
#include "Pelorix/settings/SettingsBuildSettings.h"
#include "platform/views/CheckBoxActions.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

using Texts = GeneralSettingsTexts;

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* captionLabel(const QString& text, QWidget* parent, bool secondary) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(settingsFont(label->font(), SettingsTextStyle::caption));
    if (secondary) platform::views::deriveColor(*label, QPalette::WindowText, secondaryTextColor);
    return label;
}

// A switch with no text of its own: the row's label names it, and so does its accessible name.
QCheckBox* unlabelledSwitch(const QString& accessibleName, QWidget* parent) {
    auto* toggle = new QCheckBox(parent);
    toggle->setAccessibleName(accessibleName);
    return toggle;
}

}  // namespace

GeneralSettingsPageView::GeneralSettingsPageView(AppPreferences& appPreferences, SoftwareUpdating* softwareUpdater,
                                                 ProductTelemetry& productTelemetry, Sources sources, QWidget* parent)
    : QWidget(parent),
      appPreferences_(appPreferences),
      softwareUpdater_(softwareUpdater),
      moduleLayoutActions_(appPreferences, productTelemetry),
      featureSettingActions_(appPreferences, softwareUpdater, productTelemetry),
      usageAnalytics_(productTelemetry),
      crashReporting_(productTelemetry),
      sources_(std::move(sources)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("General"));  // it takes the keyboard to scroll
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(18);
    column->addWidget(makeStartupSection());
    column->addWidget(makeAmbrelSection());
    if (softwareUpdater_) column->addWidget(makeUpdatesSection());
    if (usageAnalytics_.isAvailable() || crashReporting_.isAvailable()) column->addWidget(makePrivacySection());
    column->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll);

    auto later = [this](const auto&) { scheduleRefresh(); };
    observations_.push_back(appPreferences_.modulePlacements.subscribe(later));
    observations_.push_back(appPreferences_.unavailableModuleIdentities.subscribe(later));
    observations_.push_back(appPreferences_.launchAtLoginEnabled.subscribe(later));
    observations_.push_back(appPreferences_.launchAtLoginErrorMessage.subscribe(later));
    observations_.push_back(appPreferences_.updateChannel.subscribe(later));
    observations_.push_back(usageAnalytics_.isEnabled.subscribe(later));
    observations_.push_back(crashReporting_.isEnabled.subscribe(later));
    refresh();
}

QWidget* GeneralSettingsPageView::makeStartupSection() {
    auto section = makeSettingsSection(qstring(Texts::startupSection), this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(qstring(Texts::launchAtLogin), section.widget));
    row->addStretch(1);
    launchAtLogin_ = unlabelledSwitch(qstring(Texts::launchAtLogin), section.widget);
    row->addWidget(launchAtLogin_);
    section.rows->addLayout(row);
    startupFooter_ = captionLabel(QString(), section.widget, false);
    section.footer->addWidget(startupFooter_);
    platform::views::onUserToggled(*launchAtLogin_, this, [this](bool on) {
        featureSettingActions_.setLaunchAtLogin(on);
        scheduleRefresh();
    });
    return section.widget;
}

QWidget* GeneralSettingsPageView::makeAmbrelSection() {
    auto section = makeSettingsSection(qstring(Texts::ambrelSection), this);
    section.rows->setSpacing(12);
    section.rows->setContentsMargins(12, 10, 12, 10);
    ambrelSummary_ = new QLabel(section.widget);
    ambrelSummary_->setWordWrap(true);
    section.rows->addWidget(ambrelSummary_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    separateAll_ = new QPushButton(qstring(Texts::separateAll), section.widget);
    mergeAll_ = new QPushButton(qstring(Texts::mergeAll), section.widget);
    buttons->addWidget(separateAll_);
    buttons->addWidget(mergeAll_);
    section.rows->addLayout(buttons);
    section.footer->addWidget(captionLabel(qstring(Texts::ambrelFooter), section.widget, true));
    connect(separateAll_, &QPushButton::clicked, this, [this] { moduleLayoutActions_.separateAll(); });
    connect(mergeAll_, &QPushButton::clicked, this, [this] { moduleLayoutActions_.mergeAllIntoAmbrel(); });
    return section.widget;
}

QWidget* GeneralSettingsPageView::makeUpdatesSection() {
    auto section = makeSettingsSection(qstring(Texts::updatesSection), this);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(new QLabel(qstring(Texts::checkForUpdates), section.widget));
    checkRow->addStretch(1);
    checkNow_ = new QPushButton(qstring(Texts::checkNow), section.widget);
    checkRow->addWidget(checkNow_);
    section.rows->addLayout(checkRow);
    auto* betaRow = new QHBoxLayout;
    betaRow->addWidget(new QLabel(qstring(Texts::includeBetaBuilds), section.widget));
    betaRow->addStretch(1);
    beta_ = unlabelledSwitch(qstring(Texts::includeBetaBuilds), section.widget);
    betaRow->addWidget(beta_);
    section.rows->addLayout(betaRow);
    const bool privacy = usageAnalytics_.isAvailable() || crashReporting_.isAvailable();
    updatesFooter_ = captionLabel(qstring(Texts::updatesFooter(privacy)), section.widget, true);
    section.footer->addWidget(updatesFooter_);
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        softwareUpdater_->checkForUpdates();
        scheduleRefresh();
    });
    platform::views::onUserToggled(*beta_, this, [this](bool on) {
        featureSettingActions_.setUpdateChannel(on ? UpdateChannel::beta : UpdateChannel::release);
        scheduleRefresh();
    });
    return section.widget;
}

QWidget* GeneralSettingsPageView::makePrivacySection() {
    auto section = makeSettingsSection(qstring(Texts::privacySection), this);
    privacySection_ = section.widget;
    const std::string serviceName = settingsBuild::crashReportingServiceName;
    if (usageAnalytics_.isAvailable()) {
        usageAnalyticsSwitch_ = makePrivacyRow(section.rows, section.widget, qstring(Texts::shareUsageAnalytics),
                                               qstring(Texts::usageAnalyticsDescription), usageAnalytics_);
    }
    if (crashReporting_.isAvailable()) {
        crashReportsSwitch_ = makePrivacyRow(section.rows, section.widget, qstring(Texts::sendCrashReports),
                                             QString::fromStdString(Texts::crashReportsDescription(serviceName)),
                                             crashReporting_);
    }
    section.footer->setSpacing(6);
    section.footer->addWidget(captionLabel(qstring(Texts::privacyFooter), section.widget, false));
    section.footer->addWidget(captionLabel(
        QString::fromStdString(Texts::privacyDisclosure(serviceName, sources_.telemetryRegion)), section.widget, true));
    auto* links = new QHBoxLayout;
    links->setSpacing(12);
    auto* catalog = new QPushButton(qstring(Texts::payloadCatalogLink), section.widget);
    auto* policy = new QPushButton(qstring(Texts::privacyPolicyLink), section.widget);
    for (auto* link : {catalog, policy}) {
        link->setFlat(true);
        link->setFont(settingsFont(font(), SettingsTextStyle::caption));
        link->setCursor(Qt::PointingHandCursor);
        platform::views::deriveColor(*link, QPalette::ButtonText,
                                     [](const QPalette& inherited) { return inherited.color(QPalette::Link); });
        links->addWidget(link);
    }
    links->addStretch(1);
    section.footer->addLayout(links);
    connect(catalog, &QPushButton::clicked, this, &GeneralSettingsPageView::openPayloadCatalog);
    connect(policy, &QPushButton::clicked, this, &GeneralSettingsPageView::openPrivacyPolicy);
    return section.widget;
}

QCheckBox* GeneralSettingsPageView::makePrivacyRow(QVBoxLayout* rows, QWidget* group, const QString& title,
                                                   const QString& description, ConsentSettingsModel& model) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->setContentsMargins(0, 2, 0, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new QLabel(title, group));
    texts->addWidget(captionLabel(description, group, true));
    row->addLayout(texts, 1);
    row->addSpacing(12);
    auto* toggle = unlabelledSwitch(title, group);
    toggle->setAccessibleDescription(description);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    rows->addLayout(row);
    platform::views::onUserToggled(*toggle, this, [this, &model](bool on) {
        model.setEnabled(on);
        // The switch shows what the telemetry took, which may not be what was asked.
        scheduleRefresh();
    });
    return toggle;
}

void GeneralSettingsPageView::openPayloadCatalog() {
    if (sources_.urlOpener) sources_.urlOpener->open(settingsBuild::usageSignalCatalogURL);
}

void GeneralSettingsPageView::openPrivacyPolicy() {
    if (sources_.urlOpener) sources_.urlOpener->open(settingsBuild::privacyPolicyURL);
}

void GeneralSettingsPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appPreferences_.refreshLaunchAtLoginState();
    scheduleRefresh();
}

// The preferences tell their subscribers before they store a value: read them once it landed.
void GeneralSettingsPageView::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void GeneralSettingsPageView::refresh() {
    refreshScheduled_ = false;
    platform::views::setCheckedQuietly(*launchAtLogin_, appPreferences_.launchAtLoginEnabled.value());
    const auto& error = appPreferences_.launchAtLoginErrorMessage.value();
    startupFooter_->setText(error ? QString::fromStdString(*error) : QString());
    startupFooter_->setVisible(error.has_value());

    const auto summary = ambrelPlacementSummary(appPreferences_.modulePlacements.value(),
                                                appPreferences_.unavailableModuleIdentities.value());
    ambrelSummary_->setText(QString::fromStdString(summary.text));
    separateAll_->setEnabled(summary.canSeparateAll);
    mergeAll_->setEnabled(summary.canMergeAll);

    if (checkNow_) checkNow_->setEnabled(softwareUpdater_->canCheckForUpdates());
    if (beta_) platform::views::setCheckedQuietly(*beta_, appPreferences_.updateChannel.value() == UpdateChannel::beta);
    if (usageAnalyticsSwitch_) {
        platform::views::setCheckedQuietly(*usageAnalyticsSwitch_, usageAnalytics_.isEnabled.value());
    }
    if (crashReportsSwitch_) platform::views::setCheckedQuietly(*crashReportsSwitch_, crashReporting_.isEnabled.value());
}

}  // namespace pelorix::views
