#include "Pelorix/settings/views/ModuleSettingsDetail.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/settings/ModuleSettingsSidebarRowState.h"
#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsSymbols.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The warning symbol above the overlay's texts.
class WarningSymbol final : public QWidget {
public:
    explicit WarningSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSettingsSymbol(painter, "exclamationmark.triangle", QRectF(rect()), secondaryTextColor(palette()));
    }
};

}  // namespace

ModuleUnavailableOverlay::ModuleUnavailableOverlay(ModuleIdentity identity, QWidget* parent) : QWidget(parent) {
    setMaximumWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addWidget(new WarningSymbol(this), 0, Qt::AlignHCenter);
    headline_ = new QLabel(QString::fromStdString(moduleUnavailableHeadline(identity)), this);
    headline_->setFont(settingsFont(font(), SettingsTextStyle::headline));
    headline_->setAlignment(Qt::AlignHCenter);
    headline_->setWordWrap(true);
    column->addWidget(headline_);
    explanation_ = new QLabel(qstring(moduleUnavailableExplanation(identity)), this);
    explanation_->setFont(settingsFont(font(), SettingsTextStyle::callout));
    explanation_->setAlignment(Qt::AlignHCenter);
    explanation_->setWordWrap(true);
    platform::views::deriveColor(*explanation_, QPalette::WindowText, secondaryTextColor);
    column->addWidget(explanation_);
    // One element for assistive tools.
    setAccessibleName(headline_->text());
    setAccessibleDescription(explanation_->text());
}

void ModuleUnavailableOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    // A frosted card: the window colour, nearly opaque.
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92F);
    painter.fillPath(shape, material);
}

ModuleSettingsDetail::ModuleSettingsDetail(const ModuleSettingsPage& settingsPage, QWidget* parent)
    : QWidget(parent),
      owner_(settingsPage.content),
      moduleContent_(ModuleWidgetContent::widgetOf(settingsPage.content.get())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    if (moduleContent_) {
        moduleContent_->setParent(this);
        column->addWidget(moduleContent_);
        moduleContent_->show();
    } else {
        column->addStretch(1);
    }
    overlay_ = new ModuleUnavailableOverlay(settingsPage.id, this);
    overlay_->hide();
    if (settingsPage.availability) {
        availability_ = settingsPage.availability->subscribeIsEnabled([this](const bool& enabled) {
            showAvailability(enabled);
        });
    }
}

ModuleSettingsDetail::~ModuleSettingsDetail() {
    if (moduleContent_ && moduleContent_->parent() == this && !owner_.expired()) {
        moduleContent_->hide();
        moduleContent_->setGraphicsEffect(nullptr);
        moduleContent_->setEnabled(true);
        moduleContent_->setParent(nullptr);
    }
}

void ModuleSettingsDetail::showAvailability(bool isEnabled) {
    if (moduleContent_) {
        moduleContent_->setEnabled(isEnabled);
        if (isEnabled) {
            moduleContent_->setGraphicsEffect(nullptr);
        } else {
            auto* dim = new QGraphicsOpacityEffect(moduleContent_);
            dim->setOpacity(disabledOpacity);
            moduleContent_->setGraphicsEffect(dim);
        }
    }
    overlay_->setVisible(!isEnabled);
    if (!isEnabled) {
        overlay_->adjustSize();
        overlay_->move((width() - overlay_->width()) / 2, (height() - overlay_->height()) / 2);
        overlay_->raise();
    }
}

void ModuleSettingsDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->move((width() - overlay_->width()) / 2, (height() - overlay_->height()) / 2);
}

}  // namespace pelorix::views
