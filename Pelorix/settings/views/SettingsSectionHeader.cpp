/*
 * Sets up a section title as a label with its own font, colour role and accessible heading, all in
 * the constructor.
 */
#include "Pelorix/settings/views/SettingsSectionHeader.h"

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

SettingsSectionHeader::SettingsSectionHeader(const QString& title, QWidget* parent) : QLabel(title, parent) {
    // Otherwise QLabel would guess the format and could render a title containing tags as rich
    // text.
    setTextFormat(Qt::PlainText);
    setFont(settingsFont(font(), SettingsTextStyle::subheadline, QFont::DemiBold));
    setForegroundRole(QPalette::WindowText);
    setAccessibleName(title);
    setObjectName(QStringLiteral("SettingsSectionHeader"));
    platform::views::markAsHeading(*this);
}

}  // namespace pelorix::views
