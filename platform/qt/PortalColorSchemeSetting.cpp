/*
 * Turns the portal's color-scheme number into a published preference. PortalSetting handles the
 * bus traffic and calls the lambda with the first answer and with later changes; the lambda
 * converts the value and publishes it only when it differs from the current one.
 */
#include "platform/qt/PortalColorSchemeSetting.h"

#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>

#include <optional>

#include "platform/qt/PortalSetting.h"

namespace pelorix::platform {

namespace {
// The portal sends an unsigned 32-bit number; anything else is not this key's value.
std::optional<ColorSchemePreference> preferenceFrom(const QVariant& value) {
    // Another type gives nullopt and keeps the last preference, whereas an unknown number such as
    // 7 gives noPreference and replaces it.
    if (value.userType() != QMetaType::UInt) return std::nullopt;
    switch (value.toUInt()) {
        case 1: return ColorSchemePreference::dark;
        case 2: return ColorSchemePreference::light;
        default: return ColorSchemePreference::noPreference;
    }
}
}  // namespace

PortalColorSchemeSetting::PortalColorSchemeSetting() : PortalColorSchemeSetting(QDBusConnection::sessionBus()) {}

// The lambda writes preference_ through this. That member is declared before setting_, so it
// exists before the lambda can run and outlives it.
PortalColorSchemeSetting::PortalColorSchemeSetting(const QDBusConnection& bus)
    : setting_(std::make_unique<PortalSetting>(bus, QStringLiteral("org.freedesktop.appearance"),
                                               QStringLiteral("color-scheme"), [this](const QVariant& value) {
                                                   const auto preference = preferenceFrom(value);
                                                   if (preference && *preference != preference_.value()) {
                                                       preference_.set(*preference);
                                                   }
                                               })) {}

PortalColorSchemeSetting::~PortalColorSchemeSetting() = default;

bool PortalColorSchemeSetting::isListening() const { return setting_->isListening(); }

}  // namespace pelorix::platform
