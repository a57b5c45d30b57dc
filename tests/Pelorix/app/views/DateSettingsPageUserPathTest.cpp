// Before any Qt header: the telemetry double has a member named like a Qt keyword.
#include "tests/Pelorix/app/AppTestSupport.h"

#include "Pelorix/date/views/DateModuleSettingsPageView.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/app/AppController.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/calendar/InMemoryEventProvider.h"
#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/settings/views/SettingsDetailPage.h"
#include "Pelorix/settings/views/SettingsSidebarRow.h"
#include "Pelorix/settings/views/SettingsWindow.h"
#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/SleepNotifier.h"
#include "platform/WorkerThreads.h"
#include "platform/views/QtMenuBuilder.h"
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"
#include "tests/Pelorix/app/views/SettingsFromTheStatusMenu.h"

namespace pelorix::views {
namespace {

// Widgets cannot be created without a QApplication, so the environment that provides it is
// registered before any test runs.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// These three cities are the complete list the fixture's loader returns, so adding them all leaves
// nothing to pick.
const WorldClockCity kTokyo{"Tokyo", "Asia/Tokyo", "JP", 35.68, 139.69};
const WorldClockCity kParis{"Paris", "Europe/Paris", "FR", 48.85, 2.35};
const WorldClockCity kLima{"Lima", "America/Lima", "PE", -12.04, -77.03};

// A user scrolls the page until the control is in view before clicking it.
void click(QWidget& target) {
    testing::settle();  // laid out first, so the scroll lands where the control is now
    // Climbs to the nearest enclosing scroll area and stops there. A control outside a scroll area
    // is clicked where it stands.
    for (QWidget* parent = target.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(&target);
            break;
        }
    }
    // Scrolling moves the control, so its new position has to be in effect before the centre is
    // worked out.
    testing::settle();
    testing::clickCentreOf(target);
}


// A mouse event as the window delivers it to the widget that grabbed the press.
void mouse(QWidget& target, QEvent::Type type, QPoint local) {
    // Qt wants three views of the same point: local to the widget, relative to its window, and on
    // the screen.
    const QPointF scene = target.mapTo(target.window(), local);
    // A move is caused by no button although the left one is held, and after a release the left
    // button is no longer among those held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), scene, target.mapToGlobal(QPointF(local)), button, held, Qt::NoModifier);
    // Sent straight to the widget without a hit test, so a drag keeps reaching the handle after
    // the pointer has left it.
    QApplication::sendEvent(&target, &event);
}

// Lists the city names in stored order and ignores custom labels: a clock renamed to Office still
// appears here as Paris.
std::vector<std::string> clockNames(const AppPreferences& preferences) {
    std::vector<std::string> names;
    for (const auto& clock : preferences.worldClocks.value()) names.push_back(clock.city.name);
    return names;
}

// The program's composition, with the date page reached the way a user reaches it.
class DateSettingsPageUserPath : public ::testing::Test {
protected:
    // Builds the controller around the fixture's fakes, with no monitor modules. The date view is
    // blank, while the date settings content and the settings window come from the factories the
    // tests are about.
    void SetUp() override {
        controller = std::make_unique<AppController>(
            telemetry, preferences, events, nullptr, nullptr,
            AppControllerEnvironment{
                .application = application,
                .statusBar = statusBar,
                .mainQueue = queue,
                .workers = workers,
                .sleepNotifier = sleepNotifier,
                .makeDateView = [] { return std::make_unique<testing::BlankDateView>(); },
                .makeDateSettingsView = &makeDateSettingsContent,
                .loadWorldClockCities = [] { return std::vector{kTokyo, kParis, kLima}; },
                .makeAmbrelContainer = {},
                .makeSettingsWindow = SettingsWindowPresenter::factory({}),
                .updateFeedURL = std::nullopt,
                .currentVersion = {"0.1.0", "1"},
                .updateUserDriver = nullptr,
                .monitorModules = {},
                .releaseAllFans = {},
            });
    }
    void TearDown() override {
        // Destroyed by hand so that whatever its end leaves pending is processed while the queue,
        // status bar and fakes still exist.
        controller.reset();
        testing::settle();
    }

    // Opens Settings through the status menu, then selects the date page in the sidebar. It
    // returns null when the window did not open or the page is not found, so callers must assert
    // on the result before using it.
    DateModuleSettingsPageView* openDatePage() {
        window = testing::openSettingsFromTheStatusMenu(*controller, queue);
        if (!window) return nullptr;
        testing::clickCentreOf(*window->sidebarView()->row(SettingsPage::modulePage(ModuleIdentity::date)));
        settle();
        return window->sidebarView()->shownPage()->findChild<DateModuleSettingsPageView*>();
    }
    void settle() {
        // Work on the main queue can cause Qt events and those can post to the queue again, so the
        // two are drained in turn. Three rounds is a fixed limit: a longer chain of such steps
        // would need more.
        for (int i = 0; i < 3; ++i) {
            queue.runUntilIdle();
            testing::settle();
        }
    }

    std::shared_ptr<testing::EventLog> log = std::make_shared<testing::EventLog>();
    std::shared_ptr<testing::RecordingTelemetry> telemetry = std::make_shared<testing::RecordingTelemetry>(log);
    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    std::shared_ptr<InMemoryEventProvider> events = std::make_shared<InMemoryEventProvider>(
        std::vector<Event>{}, std::vector<ConnectedCalendar>{{"w", "Work", "iCloud", {1, 0, 0, 1}},
                                                             {"b", "Birthdays", "", {0, 0, 1, 1}},
                                                             {"h", "home", "iCloud", {0, 1, 0, 1}}});
    testing::RecordingApplicationHost host{log};
    testing::IdleDelegate delegate;
    platform::Application application{host, delegate};
    platform::InMemoryStatusBar statusBar;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    platform::FakeSleepNotifier sleepNotifier;
    std::unique_ptr<AppController> controller;
    // Set by openDatePage and null until then. The fixture does not own the window.
    SettingsWindow* window = nullptr;
};

TEST_F(DateSettingsPageUserPath, TheDatePageShowsItsFourSectionsInTheSettingsWindow) {
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->sidebarView()->shownPage()->header()->titleLabel()->text(), QStringLiteral("Date"));
    EXPECT_TRUE(page->isVisible());
    QStringList rowTexts;
    for (auto* label : page->placementRow()->findChildren<QLabel*>()) rowTexts << label->text();
    EXPECT_TRUE(rowTexts.contains(QStringLiteral("Show Date")));
    EXPECT_TRUE(page->worldClocksEmptyText()->isVisible());
    EXPECT_EQ(page->addWorldClockButton()->toolTip(), QStringLiteral("Add another city"));

    // Shown, the page lists the calendars by account: no-account ones under "Calendars" first.
    QStringList headers;
    for (auto* label : page->calendarVisibility()->findChildren<QLabel*>()) {
        // Selects the headings by class name from among the labels, since the calendar names are
        // labels too.
        if (label->inherits("pelorix::views::SettingsSectionHeader")) headers << label->text();
    }
    EXPECT_EQ(headers, (QStringList{"Calendars", "iCloud"}));
    const auto switches = page->calendarVisibility()->findChildren<QCheckBox*>();
    ASSERT_EQ(switches.size(), 3);
    // The switches come in display order, not in the order the calendars were supplied: Birthdays
    // first, then home and Work. Home stands before Work, so the case of letters does not count;
    // by character code the capital W would come first.
    EXPECT_EQ(switches[1]->accessibleName(), QStringLiteral("home"));
    click(*switches[2]);  // Work off
    // The preference stores what is hidden, so switching a calendar off adds its identifier.
    EXPECT_TRUE(preferences->hiddenCalendarIDs.value().contains("w"));

    const QImage image = testing::renderedInk(*window);
    EXPECT_EQ(image.size(), QSize(796, 620));
    // Looks for drawn content inside the page area, to the right of the sidebar, so an empty page
    // would fail even though the window has its size.
    EXPECT_TRUE(testing::hasInk(image, QRect(260, 120, 500, 400)));
}

TEST_F(DateSettingsPageUserPath, TomorrowPickerFollowsItsToggle) {
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->tomorrowPicker()->isEnabled());
    click(*page->tomorrowToggle());
    settle();
    // The click has to reach the stored preference, and the picker then follows. Disabling it
    // keeps the chosen entry, so First 2 is still there when the toggle comes back on.
    EXPECT_FALSE(preferences->showsTomorrowEvents.value());
    EXPECT_FALSE(page->tomorrowPicker()->isEnabled());
    EXPECT_EQ(page->tomorrowPicker()->currentText(), QStringLiteral("First 2"));
    click(*page->tomorrowToggle());
    settle();
    EXPECT_TRUE(page->tomorrowPicker()->isEnabled());
}

// A screen reader's Toggle changes a box without a click; each of the page's boxes acts on it.
TEST_F(DateSettingsPageUserPath, EachBoxActsOnAScreenReadersToggle) {
    // Added before the page opens, so that a row with its own switch is there to be tested.
    preferences->addWorldClock(kTokyo);
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    // Expanded as a screen reader expands it, so that its menu bar box shows.
    QAccessible::queryAccessibleInterface(page->worldClockRows().front()->summary())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    settle();
    struct Case {
        const char* name;
        // A function instead of a pointer, because a change may make the page rebuild its
        // controls. The box is looked up afresh for each use.
        std::function<QCheckBox*()> box;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"show tomorrow", [&] { return page->tomorrowToggle(); }, [&] { return preferences->showsTomorrowEvents.value(); }},
        {"clock in the menu bar", [&] { return page->worldClockRows().front()->menuBarSwitch(); },
         [&] { return preferences->worldClocks.value().front().showsInMenuBar; }},
        {"calendar",
         [&] {
             // Found by accessible name, so the case does not depend on the order of the
             // calendars. If none matches, the null result is caught by the assertion in the loop.
             for (auto* box : page->calendarVisibility()->findChildren<QCheckBox*>()) {
                 if (box->accessibleName() == QStringLiteral("Work")) return box;
             }
             // The cast gives both returns the same type, which a lambda without a declared return
             // type requires.
             return static_cast<QCheckBox*>(nullptr);
         },
         [&] { return !preferences->hiddenCalendarIDs.value().contains("w"); }},
    };
    for (const auto& c : cases) {
        const bool before = c.stored();
        // Goes to the opposite value and back again, so both directions are covered and each
        // preference ends as it began.
        for (bool wanted : {!before, before}) {
            ASSERT_NE(c.box(), nullptr) << c.name;
            ASSERT_TRUE(testing::toggleAsAScreenReaderDoes(*c.box())) << c.name;
            settle();
            EXPECT_EQ(c.stored(), wanted) << c.name;
            ASSERT_NE(c.box(), nullptr) << c.name;
            // The box and the preference must agree, or a screen reader would announce a state
            // that is not stored.
            EXPECT_EQ(c.box()->isChecked(), wanted) << c.name;
        }
    }
}

TEST_F(DateSettingsPageUserPath, WorldClocksAreEditedRemovedWithUndoAndReorderedByDragging) {
    for (const auto& city : {kTokyo, kParis, kLima}) preferences->addWorldClock(city);
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    settle();
    auto rows = page->worldClockRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(page->worldClocksEmptyText()->isVisible());
    // The three clocks use up the list of cities, so the button is disabled and its tooltip says
    // why.
    EXPECT_FALSE(page->addWorldClockButton()->isEnabled());
    EXPECT_EQ(page->addWorldClockButton()->toolTip(), QStringLiteral("All available cities have been added."));

    // Expanding one row collapses the other; typing keeps each keystroke and the field.
    click(*rows[0]->displayLabel());
    settle();
    EXPECT_TRUE(rows[0]->editor()->isVisible());
    click(*rows[1]->displayLabel());
    settle();
    EXPECT_FALSE(rows[0]->editor()->isVisible());
    EXPECT_TRUE(rows[1]->editor()->isVisible());
    // Rows stay the same objects while clocks are expanded and renamed, so the pointers fetched
    // above can still be used here.
    QLineEdit* field = rows[1]->displayNameField();
    field->setFocus();
    QTest::keyClicks(field, "Office");
    settle();
    EXPECT_EQ(preferences->worldClocks.value()[1].customLabel, "Office");
    // Each keystroke changes the preference, which refreshes the page. If that replaced the field,
    // the user would lose focus and cursor in the middle of a word.
    EXPECT_EQ(page->worldClockRows()[1]->displayNameField(), field);
    // Eight characters cover Paris, a space, the dot and another space. The text after them is
    // left unchecked.
    EXPECT_EQ(rows[1]->subtitle()->text().left(8), QStringLiteral("Paris \u00B7 "));

    // Hiding the date (here from the sidebar) disables every menu-bar switch and explains why.
    preferences->unavailableModuleIdentities.set({});  // another module is there to keep Settings reachable
    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::date);
    // Asserted before the effects are checked, so a placement that was not accepted is reported
    // here and not as a puzzling failure of the switch.
    ASSERT_EQ(preferences->placement(ModuleIdentity::date), ModulePlacement::hidden);
    settle();
    EXPECT_FALSE(rows[1]->menuBarSwitch()->isEnabled());
    EXPECT_TRUE(rows[1]->hiddenDateExplanation()->isVisible());

    // Removing through the context menu, then the Edit menu's Undo while a switch has focus.
    auto menu = rows[0]->makeContextMenu();
    // Tokyo has no custom label, so there is nothing to reset and Remove is the single entry.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Remove Tokyo"));
    menu->actions()[0]->trigger();
    settle();
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Paris", "Lima"}));
    // The name field had the focus before, and a line edit has an undo of its own. With the focus
    // on a switch, the command has to reach the page's undo.
    page->tomorrowToggle()->setFocus();
    platform::views::performStandardAction(platform::StandardMenuAction::undo);
    settle();
    // Undo puts the clock back in its old place at the front, not at the end of the list.
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Tokyo", "Paris", "Lima"}));

    // Dragging the first clock's handle onto the lower half of the last row.
    rows = page->worldClockRows();
    auto* handle = rows[0]->dragHandle();
    QWidget* last = rows[2]->summary();
    const QPoint start = handle->rect().center();
    // The point is taken in the last row, carried through the window, and turned into the handle's
    // own coordinates, since the handle receives the events. Three quarters of the height lies in
    // the lower half, which means insertion after that row.
    const QPoint target = handle->mapFrom(window, last->mapTo(window, QPoint(20, last->height() * 3 / 4)));
    mouse(*handle, QEvent::MouseButtonPress, start);
    mouse(*handle, QEvent::MouseMove, start + QPoint(0, 2));
    EXPECT_FALSE(page->page().draggedWorldClockID.has_value()) << "under 3 points is no drag";
    mouse(*handle, QEvent::MouseMove, target);
    // The dragged clock is known by its identifier, and the stored order stays untouched until the
    // release.
    EXPECT_EQ(page->page().draggedWorldClockID, preferences->worldClocks.value()[0].id);
    ASSERT_TRUE(page->page().worldClockDropTarget.has_value());
    EXPECT_EQ(page->page().worldClockDropTarget->insertionEdge, WorldClockInsertionEdge::after);
    mouse(*handle, QEvent::MouseButtonRelease, target);
    settle();
    // Tokyo leaves index 0 and lands after Lima, so the other two move up by one.
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Paris", "Lima", "Tokyo"}));
    // A drag counts as one step, so a single undo restores the whole order.
    page->undo();
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Tokyo", "Paris", "Lima"}));
}

// Everything the mouse does to a clock's row, done with the keyboard alone through the window:
// Tab to the row, Space to expand it, type a name, switch it into the menu bar, Return to
// collapse it, and the menu key for its menu, from which it is removed.
TEST_F(DateSettingsPageUserPath, AClockIsExpandedRenamedFlaggedAndRemovedWithTheKeyboardAlone) {
    for (const auto& city : {kTokyo, kParis}) preferences->addWorldClock(city);
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    window->activateWindow();
    // Qt reports a focus widget for the active window, so without activation the focus checks
    // below would find nothing.
    QApplication::setActiveWindow(window);
    settle();
    // Keys go to the native window and not to a widget, so Qt chooses the receiver by focus.
    // Sending them to the row directly would pass even if Tab could not reach it.
    QWindow* keyboard = window->windowHandle();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(keyboard, key, modifiers);
        settle();
    };
    auto* row = page->worldClockRows().front();
    // The limit of 80 presses ends the loop when the row is not in the tab order, and the
    // assertion after it then reports that.
    for (int presses = 0; presses < 80 && QApplication::focusWidget() != row->summary(); ++presses) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row->summary()) << "Tab reaches the row";

    press(Qt::Key_Space);
    EXPECT_TRUE(row->editor()->isVisible());
    // The editor is open now, so its field comes next in the tab order after the row.
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row->displayNameField());
    // The letters follow each other without settling in between, as fast typing would, and none
    // may be lost.
    for (char typed : std::string("Office")) QTest::keyClick(keyboard, typed);
    settle();
    EXPECT_EQ(preferences->worldClocks.value()[0].customLabel, "Office");
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row->menuBarSwitch());
    press(Qt::Key_Space);
    EXPECT_TRUE(preferences->worldClocks.value()[0].showsInMenuBar);
    // Two steps back, from the switch to the name field and from there to the row, which has to
    // hold the focus for Return to collapse it.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), row->summary());
    press(Qt::Key_Return);
    EXPECT_FALSE(row->editor()->isVisible());

    // The menu key: the window system hands the focused widget a context-menu request.
    QStringList offered;
    // Scheduled before the request is sent, because a menu may run its own event loop and hold up
    // the lines below until it closes. The callback then runs inside that loop. If no menu is open
    // it does nothing, and the empty list fails the check afterwards.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (auto* action : menu->actions()) offered << action->text();
        QTest::keyClick(menu, Qt::Key_Up);  // from the top round to the last item
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(keyboard, &menuKey);
    settle();
    // The clock has a custom label, so a reset is offered and the removal uses the name Office. Up
    // from the top wraps round to that last entry, which Return then triggers.
    EXPECT_EQ(offered, (QStringList{"Reset Display Name", "", "Remove Office"}));
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Paris"}));
}

// Assistive tools move, reset and remove a clock through its row's own actions.
TEST_F(DateSettingsPageUserPath, AssistiveToolsReorderResetAndRemoveThroughTheRowsActions) {
    for (const auto& city : {kTokyo, kParis, kLima}) preferences->addWorldClock(city);
    // Gives Paris a label, so that its row offers a reset and names its removal after Office.
    preferences->updateWorldClock(preferences->worldClocks.value()[1].id, "Office");
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    settle();
    // Looks the row up on each call, because every move or removal changes which clock stands at
    // an index.
    const auto actionsOf = [&](std::size_t index) {
        return QAccessible::queryAccessibleInterface(page->worldClockRows()[index]->summary())->actionInterface();
    };
    ASSERT_NE(actionsOf(1), nullptr);
    const QStringList names = actionsOf(1)->actionNames();
    for (const char* name : {"Move Up", "Move Down", "Reset Display Name", "Remove Office World Clock"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    }
    // The first clock cannot go further up nor the last further down, so those actions are left
    // out instead of doing nothing.
    EXPECT_FALSE(actionsOf(0)->actionNames().contains(QStringLiteral("Move Up")));
    EXPECT_FALSE(actionsOf(2)->actionNames().contains(QStringLiteral("Move Down")));

    actionsOf(1)->doAction(QStringLiteral("Move Up"));
    settle();
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Paris", "Tokyo", "Lima"}));
    // Back to the starting order, so that Move Down is tested from the middle as well.
    page->undo();
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Tokyo", "Paris", "Lima"}));
    actionsOf(1)->doAction(QStringLiteral("Move Down"));
    settle();
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Tokyo", "Lima", "Paris"}));
    // Paris has just moved from index 1 to index 2 and took its label with it, so the reset is
    // aimed there.
    actionsOf(2)->doAction(QStringLiteral("Reset Display Name"));
    settle();
    EXPECT_EQ(preferences->worldClocks.value()[2].customLabel, "");
    actionsOf(0)->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(page->worldClockRows()[0]->editor()->isVisible()) << "pressing the row expands it";
    // The expanded state must also be exposed to assistive tools, not just be visible on the
    // screen.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(page->worldClockRows()[0]->summary())->state().expanded);
    // The clock at index 0 is still Tokyo and has no label, so the action carries the city's name.
    actionsOf(0)->doAction(QStringLiteral("Remove Tokyo World Clock"));
    settle();
    EXPECT_EQ(clockNames(*preferences), (std::vector<std::string>{"Lima", "Paris"}));
}

// The sheet closes however the user leaves it, and the page under it takes input again.
TEST_F(DateSettingsPageUserPath, TheCitySheetClosesOnAPickOnCancelAndOnEscape) {
    auto* page = openDatePage();
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* how;
        std::function<void(WorldClockCityPicker&)> leave;
        std::vector<std::string> clocksAfter;
    };
    // The cases run in order on one page, so the expected clocks build up. The first pick takes
    // row 0, Tokyo, and the next three ways out add nothing. By the last case Tokyo is no longer
    // offered, so the same row 0 is now Paris.
    const Case cases[] = {
        {"picking a city",
         [](WorldClockCityPicker& sheet) { testing::clickAt(*sheet.cityList()->viewport(), sheet.rowRect(0).center()); },
         {"Tokyo"}},
        {"Cancel",
         [](WorldClockCityPicker& sheet) {
             testing::clickCentreOf(*sheet.findChild<QPushButton*>(QStringLiteral("cancelButton")));
         },
         {"Tokyo"}},
        {"Escape in the search field",
         [](WorldClockCityPicker& sheet) { QTest::keyClick(sheet.searchField(), Qt::Key_Escape); },
         {"Tokyo"}},
        {"the window's close button", [](WorldClockCityPicker& sheet) { sheet.close(); }, {"Tokyo"}},
        {"picking another city",
         [](WorldClockCityPicker& sheet) { testing::clickAt(*sheet.cityList()->viewport(), sheet.rowRect(0).center()); },
         {"Tokyo", "Paris"}},
    };
    for (const auto& c : cases) {
        click(*page->addWorldClockButton());
        settle();
        // Turns null by itself when the sheet is deleted, so the check after leaving can tell
        // deleted from hidden. A plain pointer would be left dangling.
        QPointer<WorldClockCityPicker> sheet = page->cityPicker();
        ASSERT_TRUE(sheet) << c.how;
        ASSERT_TRUE(sheet->isVisible()) << c.how;
        // While the sheet is open it must be the modal widget, which makes the later check that
        // none is left meaningful.
        EXPECT_EQ(QApplication::activeModalWidget(), sheet.data()) << c.how;
        c.leave(*sheet);
        settle();
        EXPECT_TRUE(sheet.isNull()) << c.how << ": the sheet is gone";
        EXPECT_EQ(page->cityPicker(), nullptr) << c.how;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.how << ": nothing blocks the settings window";
        // The page's own flag has to fall together with the widget on each way out, so the next
        // case can open the sheet again.
        EXPECT_FALSE(page->page().isPresentingWorldClockPicker) << c.how;
        EXPECT_EQ(clockNames(*preferences), c.clocksAfter) << c.how;
    }
}

}  // namespace
}  // namespace pelorix::views
