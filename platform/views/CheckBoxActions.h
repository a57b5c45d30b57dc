#pragma once

#include <QAbstractButton>
#include <functional>

namespace pelorix::platform::views {

// Acts on every change of a check box's state that someone other than the program makes: a click,
// the space key, or a screen reader's Toggle, which changes the state without a click. The program's
// own changes go through setCheckedQuietly so that they do not act.
void onUserToggled(QAbstractButton& box, QObject* context, std::function<void(bool)> act);

// Shows a state read from the model without acting on it.
void setCheckedQuietly(QAbstractButton& box, bool checked);

}  // namespace pelorix::platform::views
