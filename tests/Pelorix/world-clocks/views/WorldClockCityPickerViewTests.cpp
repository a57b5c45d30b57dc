#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/FocusGrab.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

const std::vector<WorldClockCity> offered{
    {"Osaka", "Asia/Tokyo", "JP", 34.69, 135.5},
    {"Reykjavik", "Atlantic/Reykjavik", "", 64.15, -21.9},
    {"Tokyo", "Asia/Tokyo", "JP", 35.68, 139.69},
};

struct Recorder {
    std::vector<std::string> added;
    int cancels = 0;

    WorldClockCityPicker picker(std::vector<WorldClockCity> cities) {
        return WorldClockCityPicker(
            std::move(cities), [this](const WorldClockCity& city) { added.push_back(city.name); },
            [this] { ++cancels; });
    }
};

void clickAt(QWidget& widget, QPoint point) {
    const QPointF local(point);
    const QPointF global(widget.mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

std::vector<std::string> rowNames(const WorldClockCityPicker& picker) {
    std::vector<std::string> names;
    for (auto* row : picker.rows()) names.push_back(row->city().name);
    return names;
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

    auto* first = picker.rows().front();
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Add Osaka, Asia/Tokyo"));
    EXPECT_EQ(first->width(), picker.rows().back()->width());
    const QImage ink = testing::renderedInk(*first);
    const int half = first->height() / 2;
    EXPECT_TRUE(testing::hasInk(ink, QRect(0, 0, 60, half)));     // the name
    EXPECT_TRUE(testing::hasInk(ink, QRect(0, half, 60, half)));  // the zone line under it
    EXPECT_FALSE(testing::hasInk(ink, QRect(first->width() - 40, 0, 40, first->height())));

    picker.searchField()->setText(QStringLiteral("jp"));
    EXPECT_EQ(rowNames(picker), (std::vector<std::string>{"Osaka", "Tokyo"}));
    picker.searchField()->setText(QStringLiteral("Atlantis"));
    EXPECT_TRUE(picker.rows().empty());
    EXPECT_TRUE(picker.showsEmptyState());
    EXPECT_EQ(picker.emptyView()->state().title, "No Matching Cities");
    EXPECT_EQ(picker.emptyView()->state().symbolName, "magnifyingglass");
    EXPECT_TRUE(testing::hasInk(testing::renderedInk(const_cast<WorldClockCityPickerEmptyView&>(*picker.emptyView()))));
}

// A row that holds the keyboard draws a ring, so a keyboard user sees where they are.
TEST(WorldClockCityPickerView, TheFocusedRowDrawsARing) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    EXPECT_GT(testing::pixelsChangedByFocus(*picker.rows()[1]), 20);
}

TEST(WorldClockCityPickerView, RowsKeepTheirHeightWhenTheSearchRefillsTheList) {
    std::vector<WorldClockCity> many;
    for (int i = 1; i <= 30; ++i) many.push_back({"Place " + std::to_string(i), "Etc/UTC", "", 0, double(i)});
    Recorder recorder;
    auto picker = recorder.picker(many);
    picker.show();
    QApplication::processEvents();
    picker.searchField()->setText(QStringLiteral("Place 1"));  // 1 and 10 to 19: more than the sheet holds
    QApplication::processEvents();
    ASSERT_EQ(picker.rows().size(), 11u);
    for (auto* row : picker.rows()) EXPECT_EQ(row->height(), row->sizeHint().height()) << row->city().name;
}

TEST(WorldClockCityPickerView, EmptyOfferShowsNoMoreCities) {
    Recorder recorder;
    auto picker = recorder.picker({});
    EXPECT_TRUE(picker.showsEmptyState());
    EXPECT_EQ(picker.emptyView()->state().title, "No More Cities");
    EXPECT_EQ(picker.emptyView()->state().symbolName, "globe");
    picker.searchField()->setText(QStringLiteral("  "));
    EXPECT_EQ(picker.emptyView()->state().title, "No Matching Cities");
}

TEST(WorldClockCityPickerView, ClickingAnywhereInARowAddsItsPlaceOnce) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    QApplication::processEvents();
    auto* tokyo = picker.rows()[2];
    clickAt(*tokyo, QPoint(tokyo->width() - 5, tokyo->height() / 2));  // blank space right of the texts
    EXPECT_EQ(recorder.added, (std::vector<std::string>{"Tokyo"}));
    EXPECT_EQ(recorder.cancels, 0);
    EXPECT_TRUE(picker.isVisible());  // closing is the caller's business
}

TEST(WorldClockCityPickerView, CancelEscapeAndCloseReportCancel) {
    Recorder recorder;
    auto picker = recorder.picker(offered);
    picker.show();
    QApplication::processEvents();
    picker.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&picker, &escape);
    picker.close();
    EXPECT_EQ(recorder.cancels, 3);
    EXPECT_TRUE(recorder.added.empty());
}

}  // namespace
}  // namespace pelorix::views
