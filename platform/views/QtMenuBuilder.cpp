/*
 * Turns a Menu model into Qt actions in two ways. makeQMenu builds a tree of menus to pop up,
 * while installApplicationShortcuts takes only the entries with a key equivalent and hangs their
 * actions on a named holder object under the host. Both routes connect through connectItem, so a
 * command does the same from either, and both tie the model's keepAlive to the object that owns
 * the actions. Standard commands look for their target when triggered, not when the menu is built.
 */
#include "platform/views/QtMenuBuilder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <cctype>

namespace pelorix::platform::views {

namespace {

constexpr const char* kShortcutHolderName = "pelorixApplicationShortcuts";

// The lambda's own copy of keepAlive does the holding; the connection that stores it lasts as long
// as the owner.
void keepAliveWhile(QObject& owner, const Menu& menu) {
    if (!menu.keepAlive) return;
    // The actions may rely on objects that only the model holds.
    QObject::connect(&owner, &QObject::destroyed, [keep = menu.keepAlive]() mutable { keep.reset(); });
}

// Names the argumentless methods that performStandardAction looks up at run time; QLineEdit and
// QTextEdit have slots of these names. Closing a window is handled there before this is asked.
const char* slotFor(StandardMenuAction what) {
    switch (what) {
        case StandardMenuAction::undo: return "undo";
        case StandardMenuAction::redo: return "redo";
        case StandardMenuAction::cut: return "cut";
        case StandardMenuAction::copy: return "copy";
        case StandardMenuAction::paste: return "paste";
        case StandardMenuAction::selectAll: return "selectAll";
        case StandardMenuAction::closeWindow:
        case StandardMenuAction::none: return nullptr;
    }
    return nullptr;
}

// A standard action wins over a custom one, and an item with neither stays unconnected. The custom
// function is copied, so the connection does not rely on the MenuItem.
void connectItem(QAction* action, const MenuItem& item) {
    if (item.standardAction != StandardMenuAction::none) {
        const auto what = item.standardAction;
        QObject::connect(action, &QAction::triggered, action, [what] { performStandardAction(what); });
    } else if (item.action) {
        QObject::connect(action, &QAction::triggered, action, [run = item.action] { run(); });
    }
}

void fillMenu(QMenu& target, const Menu& menu) {
    for (const auto& item : menu.items) {
        switch (item.kind) {
            case MenuItem::Kind::separator: target.addSeparator(); break;
            case MenuItem::Kind::submenu: {
                // The parent given here is what deletes the submenu, since addMenu takes no
                // ownership. An entry without a model still gets an empty menu, and the entry's
                // title replaces the submenu's own.
                QMenu* sub = item.submenu ? makeQMenu(*item.submenu, &target) : new QMenu(&target);
                sub->setTitle(QString::fromStdString(item.title));
                target.addMenu(sub);
                break;
            }
            case MenuItem::Kind::action: {
                auto* action = target.addAction(QString::fromStdString(item.title));
                action->setShortcut(keySequenceFor(item.keyEquivalent));
                if (!item.accessibilityLabel.empty()) action->setToolTip(QString::fromStdString(item.accessibilityLabel));
                connectItem(action, item);
                break;
            }
        }
    }
}

void collectShortcuts(const Menu& menu, QObject& holder, QWidget& host) {
    keepAliveWhile(holder, menu);
    for (const auto& item : menu.items) {
        // Nested menus share the one holder, so deleting it removes the shortcuts of the whole
        // tree.
        if (item.kind == MenuItem::Kind::submenu && item.submenu) collectShortcuts(*item.submenu, holder, host);
        if (item.kind != MenuItem::Kind::action || item.keyEquivalent.empty()) continue;
        auto* action = new QAction(QString::fromStdString(item.title), &holder);
        action->setShortcut(keySequenceFor(item.keyEquivalent));
        action->setShortcutContext(Qt::ApplicationShortcut);
        connectItem(action, item);
        host.addAction(action);
    }
}

}  // namespace

QKeySequence keySequenceFor(const std::string& keyEquivalent) {
    if (keyEquivalent.empty()) return {};
    QString text = QStringLiteral("Ctrl+");
    const unsigned char first = static_cast<unsigned char>(keyEquivalent.front());
    // Only a single letter implies Shift: "F5" starts with a capital too, yet becomes Ctrl+F5. The
    // unsigned cast above matters because isupper is undefined for negative values.
    if (keyEquivalent.size() == 1 && std::isupper(first)) text += QStringLiteral("Shift+");
    text += QString::fromStdString(keyEquivalent).toUpper();
    return QKeySequence(text, QKeySequence::PortableText);
}

QMenu* makeQMenu(const Menu& menu, QWidget* parent) {
    auto* result = new QMenu(QString::fromStdString(menu.title), parent);
    fillMenu(*result, menu);
    keepAliveWhile(*result, menu);
    return result;
}

void installApplicationShortcuts(const Menu& menu, QWidget& host) {
    // Deleting the old holder deletes its actions, which takes them off the host.
    delete host.findChild<QObject*>(QString::fromLatin1(kShortcutHolderName), Qt::FindDirectChildrenOnly);
    auto* holder = new QObject(&host);
    holder->setObjectName(QString::fromLatin1(kShortcutHolderName));
    collectShortcuts(menu, *holder, host);
}

void performStandardAction(StandardMenuAction what) {
    if (what == StandardMenuAction::closeWindow) {
        if (QWidget* window = QApplication::activeWindow()) window->close();
        return;
    }
    const char* slot = slotFor(what);
    if (slot == nullptr) return;
    // The focused control answers first (a text field undoes its typing); otherwise the nearest
    // enclosing view that has the command, such as a settings page with its own undo steps.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    const QByteArray signature = QByteArray(slot) + "()";
    // Climbs from the widget through its parents until one has the method in its meta-object, so
    // only slots and invokable methods are found.
    while (target != nullptr && target->metaObject()->indexOfMethod(signature.constData()) < 0) {
        target = target->parentWidget();
    }
    if (target == nullptr) return;
    QMetaObject::invokeMethod(target, slot, Qt::DirectConnection);
}

}  // namespace pelorix::platform::views
