#include "Pelorix/settings/views/SettingsSection.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsSectionHeader.h"

namespace pelorix::views {

SettingsSection makeSettingsSection(const QString& title, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SettingsSectionHeader(title, widget));
    auto* group = new QFrame(widget);
    group->setObjectName(QStringLiteral("SettingsGroup"));
    group->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(8);
    column->addWidget(group);
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    column->addLayout(footer);
    return {widget, rows, footer};
}

QLabel* makeSettingsFooter(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(settingsFont(label->font(), SettingsTextStyle::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    label->setPalette(palette);
    return label;
}

}  // namespace pelorix::views
