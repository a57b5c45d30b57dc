/*
 * Drives the city picker sheet the way a user would, by setting search text and sending synthetic
 * mouse and key events, then checks the rows offered, the pixels painted and the callbacks made.
 * Recorder both builds the picker and collects what it reports, so a test acts on the picker and
 * reads the result from the recorder. Tests that need row rectangles show the picker and process
 * events first, because the list has to be laid out before positions mean anything. The tests of
 * the empty offer read state only and skip that step.
 */
#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/FocusGrab.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

// The registration runs as this variable's initializer, before any test starts. GoogleTest takes
// ownership of the environment object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Osaka and Tokyo share a zone and a country code, while Reykjavik between them has no country
// code. A search for "jp" therefore keeps rows 0 and 2 and closes the gap, which moves Tokyo from
// row 2 to row 1.
const std::vector<WorldClockCity> offered{
    {"Osaka", "Asia/Tokyo", "JP", 34.69, 135.5},
    {"Reykjavik", "Atlantic/Reykjavik", "", 64.15, -21.9},
    {"Tokyo", "Asia/Tokyo", "JP", 35.68, 139.69},
};

struct Recorder {
    std::vector<std::string> added;
    int cancels = 0;

    // Both callbacks capture the recorder's address, so the recorder must stay where it is and
    // outlive the picker; tests declare it first for that reason. The picker is returned as a
    // temporary, which C++17 constructs directly in the caller's variable without a copy or move.
    WorldClockCityPicker picker(std::vector<WorldClockCity> cities) {
        return WorldClockCityPicker(
            std::move(cities), [this](const WorldClockCity& city) { added.push_back(city.name); },
            [this] { ++cancels; });
    }
};

std::vector<std::string> rowNames(const WorldClockCityPicker& picker) {
    std::vector<std::string> names;
    for (const auto& city : picker.shownCities()) names.push_back(city.name);
    return names;
}

// Delivers the event synchronously to the given widget, so its handlers have finished on return.
// The point is in that widget's own coordinates, which for list rows means the viewport and not
// the list.
void press(QWidget& widget, QPoint point, QEvent::Type type) {
    const QPointF local(point);
    const QPointF global(widget.mapToGlobal(point));
    const bool down = type == QEvent::MouseButtonPress;
    // Qt reports the button that changed separately from the buttons still held. Both events name
    // the left button as the cause, but on release it is no longer among those held.
    QMouseEvent event(type, local, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Sends a key press only, with no release and no text, and hands it to the given widget whether or
// not that widget has the focus.
void key(QWidget& widget, Qt::Key pressed) {
    QKeyEvent event(QEvent::KeyPress, pressed, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(WorldClockCityPickerView, DrawsTheOfferedPlacesAndFollowsTheSearch) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    QApplication::processEvents();
    EXPECT_EQ(picker.size(), QSize(WorldClockCityPicker::sheetWidth, WorldClockCityPicker::sheetHeight));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Add World Clock"));
    EXPECT_EQ(picker.searchField()->placeholderText(), QStringLiteral("City or time zone"));
    EXPECT_EQ(rowNames(picker), (std::vector<std::string>{"Osaka", "Reykjavik", "Tokyo"}));
    EXPECT_FALSE(picker.showsEmptyState());

    QListView& list = *picker.cityList();
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Add Osaka, Asia/Tokyo"));
    const QRect first = picker.rowRect(0);
    EXPECT_EQ(first.width(), picker.rowRect(2).width());
    EXPECT_EQ(first.width(), list.viewport()->width()) << "the whole width is the row";
    const QImage ink = testing::renderedInk(*list.viewport());
    // A row carries two lines of text, so its upper and lower halves are checked separately for
    // ink near the left edge. The strip at the right end has to stay blank.
    const int half = first.height() / 2;
    EXPECT_TRUE(testing::hasInk(ink, QRect(first.left(), first.top(), 60, half)));     // the name
    EXPECT_TRUE(testing::hasInk(ink, QRect(first.left(), first.top() + half, 60, half)));  // the zone line under it
    EXPECT_FALSE(testing::hasInk(ink, QRect(first.right() - 40, first.top(), 40, first.height())));

    // None of the names or zones contains "jp", so these rows can match only through their country
    // code, and without regard to case.
    picker.searchField()->setText(QStringLiteral("jp"));
    EXPECT_EQ(rowNames(picker), (std::vector<std::string>{"Osaka", "Tokyo"}));
    // This shares its first seven letters with the zone Atlantic/Reykjavik, so the list is empty
    // only if the whole term has to match.
    picker.searchField()->setText(QStringLiteral("Atlantis"));
    EXPECT_TRUE(picker.shownCities().empty());
    EXPECT_TRUE(picker.showsEmptyState());
    EXPECT_EQ(picker.emptyView()->state().title, "No Matching Cities");
    EXPECT_EQ(picker.emptyView()->state().symbolName, "magnifyingglass");
    EXPECT_TRUE(testing::hasInk(testing::renderedInk(const_cast<WorldClockCityPickerEmptyView&>(*picker.emptyView()))));
}

TEST(WorldClockCityPickerView, RowsKeepTheirHeightWhenTheSearchRefillsTheList) {
    std::vector<WorldClockCity> many;
    for (int i = 1; i <= 30; ++i) many.push_back({"Place " + std::to_string(i), "Etc/UTC", "", 0, double(i)});
    Recorder recorder;
    auto picker = recorder.picker(many);
    picker.show();
    QApplication::processEvents();
    // The height before any search is the reference for the rows after the refill.
    const int height = picker.rowRect(0).height();
    EXPECT_GT(height, picker.searchField()->fontMetrics().height()) << "two lines";
    picker.searchField()->setText(QStringLiteral("Place 1"));  // 1 and 10 to 19: more than the sheet holds
    QApplication::processEvents();
    // An assertion that stops the test, since the loop below asks for the rectangles of 11 rows.
    ASSERT_EQ(picker.shownCities().size(), 11u);
    for (int row = 0; row < 11; ++row) EXPECT_EQ(picker.rowRect(row).height(), height) << row;
}

TEST(WorldClockCityPickerView, EmptyOfferShowsNoMoreCities) {
    Recorder recorder;
    auto picker = recorder.picker({});
    EXPECT_TRUE(picker.showsEmptyState());
    EXPECT_EQ(picker.emptyView()->state().title, "No More Cities");
    EXPECT_EQ(picker.emptyView()->state().symbolName, "globe");
    // Blanks alone already switch the title, although the offer is still empty. The wording
    // depends on the field having text, not on whether there was anything to search.
    picker.searchField()->setText(QStringLiteral("  "));
    EXPECT_EQ(picker.emptyView()->state().title, "No Matching Cities");
}

TEST(WorldClockCityPickerView, ClickingAnywhereInARowAddsItsPlaceOnce) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    QApplication::processEvents();
    const QRect tokyo = picker.rowRect(2);
    QWidget& viewport = *picker.cityList()->viewport();
    const QPoint blank(tokyo.right() - 5, tokyo.center().y());  // blank space right of the texts
    press(viewport, blank, QEvent::MouseButtonPress);
    press(viewport, blank, QEvent::MouseButtonRelease);
    // Comparing the whole vector also catches a second report, such as one on the press and
    // another on the release.
    EXPECT_EQ(recorder.added, (std::vector<std::string>{"Tokyo"}));
    EXPECT_EQ(recorder.cancels, 0);
    EXPECT_TRUE(picker.isVisible());  // closing is the caller's business
}

// Typing that lands between the button going down and coming up refills the list under the
// pointer; the place pressed is the one picked.
TEST(WorldClockCityPickerView, AClickPicksThePlaceUnderThePointerWhenItWasPressed) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    QApplication::processEvents();
    QWidget& viewport = *picker.cityList()->viewport();
    // The point is taken before the search changes the rows. Row 1 is Reykjavik at the press and
    // Tokyo at the release, so a picker that remembered only the row number would add the wrong
    // city.
    const QPoint second = picker.rowRect(1).center();
    press(viewport, second, QEvent::MouseButtonPress);
    picker.searchField()->setText(QStringLiteral("jp"));  // Osaka, Tokyo: Tokyo is under the pointer now
    QApplication::processEvents();
    press(viewport, second, QEvent::MouseButtonRelease);
    EXPECT_EQ(recorder.added, (std::vector<std::string>{"Reykjavik"}));
}

TEST(WorldClockCityPickerView, DownMovesIntoTheListAndReturnPicksTheCurrentRow) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    // A widget reports focus only while its window is active, so the focus check further down
    // depends on this call.
    picker.activateWindow();
    picker.searchField()->setFocus();
    QApplication::processEvents();
    picker.searchField()->setText(QStringLiteral("jp"));
    // The first Down leaves the search field and makes row 0 current; it takes a second one, sent
    // to the list, to reach row 1.
    key(*picker.searchField(), Qt::Key_Down);
    QListView& list = *picker.cityList();
    EXPECT_TRUE(list.hasFocus());
    EXPECT_EQ(list.currentIndex().row(), 0);
    key(list, Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 1);
    // The current row shows a focus ring: the row drawn with the list focused has the accent's ink
    // at its left edge, where an unfocused row has none.
    const QRect tokyo = picker.rowRect(1);
    // Both rows are compared within one image taken while the list has the focus, so the ink at
    // the left edge can come only from being the current row. The strips leave out 4 pixels at the
    // top and bottom of each row.
    const QImage focused = testing::renderedInk(*list.viewport());
    EXPECT_TRUE(testing::hasInk(focused, QRect(tokyo.left(), tokyo.top() + 4, 3, tokyo.height() - 8)));
    EXPECT_FALSE(testing::hasInk(focused, QRect(tokyo.left(), picker.rowRect(0).top() + 4, 3, tokyo.height() - 8)));
    key(list, Qt::Key_Return);
    EXPECT_EQ(recorder.added, (std::vector<std::string>{"Tokyo"}));
}

TEST(WorldClockCityPickerView, CancelEscapeAndCloseReportCancel) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    QApplication::processEvents();
    picker.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    // Escape goes to the sheet itself. Together with the button's click and the close, that makes
    // three ways out feeding one counter.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&picker, &escape);
    picker.close();
    EXPECT_EQ(recorder.cancels, 3);
    EXPECT_TRUE(recorder.added.empty());
}

}  // namespace
}  // namespace pelorix::views
