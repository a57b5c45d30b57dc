/*
 * Separates a user's toggles from the program's own by muting the button while the program sets
 * its state.
 */
#include "platform/views/CheckBoxActions.h"

#include <QSignalBlocker>

namespace pelorix::platform::views {

void onUserToggled(QAbstractButton& box, QObject* context, std::function<void(bool)> act) {
    QObject::connect(&box, &QAbstractButton::toggled, context, std::move(act));
}

void setCheckedQuietly(QAbstractButton& box, bool checked) {
    // Mutes every signal of the box, not just toggled, until the scope ends.
    const QSignalBlocker blocker(&box);
    box.setChecked(checked);
}

}  // namespace pelorix::platform::views
