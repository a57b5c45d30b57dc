#pragma once

#include <QKeySequence>

#include "platform/Menu.h"

class QMenu;
class QWidget;
class QAction;

namespace pelorix::platform::views {

// The shortcut of a key equivalent: "q" is Ctrl+Q, an upper-case letter adds Shift ("Z" is
// Ctrl+Shift+Z), "," is Ctrl+,. Empty for none.
QKeySequence keySequenceFor(const std::string& keyEquivalent);

// A new QMenu with the menu's entries; the caller owns it. The menu keeps the model's keepAlive
// for as long as it lives.
QMenu* makeQMenu(const Menu& menu, QWidget* parent = nullptr);

// Installs every command of the menu (submenus included) as an application-wide shortcut on the
// host widget, which stays visible for the whole run. Linux desktops have no global menu bar,
// so this is where the main menu's key equivalents live. Earlier shortcuts installed by this
// function on the same host are replaced.
void installApplicationShortcuts(const Menu& menu, QWidget& host);

// Runs a standard command against the focused widget or the active window, as a desktop's
// responder chain would; does nothing when no widget can take it.
void performStandardAction(StandardMenuAction what);

}  // namespace pelorix::platform::views
