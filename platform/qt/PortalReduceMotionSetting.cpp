/*
 * Publishes the inverse of the desktop's enable-animations switch as the reduce-motion flag,
 * through a PortalSetting that calls the lambda with the first answer and with later changes.
 */
#include "platform/qt/PortalReduceMotionSetting.h"

#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>

#include "platform/qt/PortalSetting.h"

namespace pelorix::platform {

PortalReduceMotionSetting::PortalReduceMotionSetting() : PortalReduceMotionSetting(QDBusConnection::sessionBus()) {}

PortalReduceMotionSetting::PortalReduceMotionSetting(const QDBusConnection& bus)
    : setting_(std::make_unique<PortalSetting>(bus, QStringLiteral("org.gnome.desktop.interface"),
                                               QStringLiteral("enable-animations"), [this](const QVariant& value) {
                                                   // Without this check toBool() would convert other
                                                   // types too: an unsigned 0 would read as false and
                                                   // switch reduce motion on.
                                                   if (value.userType() != QMetaType::Bool) return;
                                                   const bool reduce = !value.toBool();
                                                   if (reduceMotion_.value() != reduce) reduceMotion_.set(reduce);
                                               })) {}

PortalReduceMotionSetting::~PortalReduceMotionSetting() = default;

bool PortalReduceMotionSetting::isListening() const { return setting_->isListening(); }

}  // namespace pelorix::platform
