/*
 * Checks how Menu values become Qt objects: key equivalents turn into key sequences, entries into
 * the actions of a QMenu, and standard commands reach the focused widget. Lifetime matters as much
 * as content, since a built menu must keep alive what its actions use.
 */
#include "platform/views/QtMenuBuilder.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

TEST(QtMenuBuilder, KeyEquivalentsUseControlAndCapitalsAddShift) {
    EXPECT_EQ(keySequenceFor(","), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(keySequenceFor("q"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(keySequenceFor("z"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(keySequenceFor("Z"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_TRUE(keySequenceFor("").isEmpty());
}

TEST(QtMenuBuilder, BuildsEntriesSubmenusAndKeepsWhatTheActionsNeed) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owner;
    auto file = std::make_shared<Menu>(
        "File", std::vector{MenuItem::standard("Close Window", StandardMenuAction::closeWindow, "w")});
    Menu menu("", {MenuItem::withAction("Settings…", [] {}, ","), MenuItem::separator(),
                   MenuItem::withSubmenu("File", file)});
    // The move leaves the menu holding the only strong reference, so watch now follows keepAlive
    // alone.
    menu.keepAlive = std::move(owner);

    QMenu* built = makeQMenu(menu);
    // With the source's reference dropped, a live watch proves that the built menu took one of its
    // own.
    menu.keepAlive.reset();
    EXPECT_FALSE(watch.expired());

    const auto actions = built->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[2]->menu(), nullptr);
    EXPECT_EQ(actions[2]->menu()->title(), QStringLiteral("File"));
    EXPECT_EQ(actions[2]->menu()->actions().at(0)->text(), QStringLiteral("Close Window"));

    // The built menu held the last reference, so deleting it must release the owner.
    delete built;
    EXPECT_TRUE(watch.expired());
}

TEST(QtMenuBuilder, ApplicationShortcutsAreReplacedNotDuplicated) {
    QWidget host;
    int quits = 0;
    Menu menu("", {MenuItem::withAction("Quit Pelorix", [&] { ++quits; }, "q"), MenuItem::withAction("No key", [] {})});
    installApplicationShortcuts(menu, host);
    // A second action with the same shortcut would make it ambiguous in Qt, and neither would
    // trigger. The entry without a key is not installed, which leaves one action.
    installApplicationShortcuts(menu, host);

    ASSERT_EQ(host.actions().size(), 1);
    EXPECT_EQ(host.actions().at(0)->shortcutContext(), Qt::ApplicationShortcut);
    host.actions().at(0)->trigger();
    EXPECT_EQ(quits, 1);
}

TEST(QtMenuBuilder, StandardEditingCommandsGoToTheFocusedField) {
    QLineEdit field(QStringLiteral("hello"));
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::processEvents();
    // Focus depends on the windowing platform, and without it the command has no field to act on.
    if (QApplication::focusWidget() != &field) GTEST_SKIP() << "the platform gives no focus here";

    performStandardAction(StandardMenuAction::selectAll);
    EXPECT_EQ(field.selectedText(), QStringLiteral("hello"));
}

}  // namespace
}  // namespace pelorix::platform::views
