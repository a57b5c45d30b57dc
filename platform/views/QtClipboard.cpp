/*
 * Puts plain text on the system clipboard through Qt, doing nothing when there is no clipboard.
 */
#include "platform/views/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pelorix::platform::views {

void QtClipboard::copyPlainText(const std::string& text) {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

// Made on the first call and shared by later callers.
QtClipboard& QtClipboard::shared() {
    static QtClipboard clipboard;
    return clipboard;
}

}  // namespace pelorix::platform::views
