/*
 * Checks the row that sets where one module appears in the menu bar, using a real preferences
 * store and real layout actions. A control sends the change through the actions into the
 * preferences, and the row then redraws from what the preferences publish, so each test runs the
 * event loop before it reads the row again. The cpu row offers a picker and the date row a switch,
 * and either one locks with a note once its module is the last one shown.
 */
#include <gtest/gtest.h>

// Before any Qt header: it names a member after a Qt keyword.
#include "tests/Pelorix/modules/PlacementTestSupport.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QStandardItemModel>

#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "tests/support/AccessibleToggle.h"

namespace pelorix::views {
namespace {

using enum ModuleIdentity;
using P = ModulePlacement;

struct RowFixture : testing::PreferencesFixture {
    testing::RecordingProductTelemetry telemetry;
    // Built from the telemetry above, so that member has to be declared first.
    ModuleLayoutActions actions{preferences(), telemetry};

    // Call this before building a row. Modules left out of the map must not count as shown: with
    // cpu and date placed, hiding one makes the other the last.
    void place(const ModulePlacementMap& placements) {
        const auto all = testing::placedOnly(placements);
        preferences().modulePlacements.set(all);
    }
    // A combo box has no per-option enabled query; the flag sits on the item of its standard
    // model, so the cast relies on the picker keeping that model.
    static bool isOptionEnabled(QComboBox* picker, int index) {
        return qobject_cast<QStandardItemModel*>(picker->model())->item(index)->isEnabled();
    }
};

TEST(ModulePlacementRow, MonitorPickerPlacesTheModuleAndFollowsThePreferences) {
    RowFixture f;
    f.place({{cpu, P::standalone}, {date, P::standalone}});
    ModulePlacementRow row(cpu, f.actions);
    ASSERT_NE(row.picker(), nullptr);
    EXPECT_EQ(row.showSwitch(), nullptr);
    EXPECT_EQ(row.picker()->currentText(), "Its Own Item");
    EXPECT_TRUE(row.note()->isHidden());

    row.picker()->activated(2);  // as the user's pick sends it
    EXPECT_EQ(f.preferences().placement(cpu), P::inAmbrel);

    // Hiding the date elsewhere leaves this module the last one: the row locks.
    f.actions.setShown(false, date);
    QCoreApplication::processEvents();
    EXPECT_EQ(row.picker()->currentText(), "In the Ambrel");
    EXPECT_FALSE(RowFixture::isOptionEnabled(row.picker(), 0));
    EXPECT_FALSE(row.note()->isHidden());
    EXPECT_EQ(row.note()->text(), "Pelorix keeps one module in the menu bar so you can reopen Settings.");

    // A refused pick publishes nothing; the picker goes back to the real placement.
    row.picker()->setCurrentIndex(0);
    // Emitting the signal does not move the current index, so the line before moves it first, as a
    // real pick would.
    row.picker()->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.preferences().placement(cpu), P::inAmbrel);
    EXPECT_EQ(row.picker()->currentText(), "In the Ambrel");
}

TEST(ModulePlacementRow, DateSwitchShowsAndHidesTheDateUnlessItIsTheLastOne) {
    RowFixture f;
    f.place({{cpu, P::standalone}, {date, P::standalone}});
    ModulePlacementRow row(date, f.actions);
    ASSERT_NE(row.showSwitch(), nullptr);
    EXPECT_EQ(row.picker(), nullptr);
    EXPECT_EQ(row.showSwitch()->accessibleName(), "Show Date");
    EXPECT_TRUE(row.showSwitch()->isChecked());
    EXPECT_TRUE(row.showSwitch()->isEnabled());

    row.showSwitch()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.preferences().placement(date), P::hidden);
    EXPECT_FALSE(row.showSwitch()->isChecked());

    ASSERT_TRUE(testing::toggleAsAScreenReaderDoes(*row.showSwitch())) << "a screen reader's Toggle, too";
    QCoreApplication::processEvents();
    EXPECT_EQ(f.preferences().placement(date), P::standalone);
    ASSERT_TRUE(testing::toggleAsAScreenReaderDoes(*row.showSwitch()));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.preferences().placement(date), P::hidden);

    // The date is hidden at this point, so the click shows it again; hiding cpu then leaves the
    // date as the last module.
    row.showSwitch()->click();
    f.actions.setShown(false, cpu);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.preferences().placement(date), P::standalone);
    EXPECT_FALSE(row.showSwitch()->isEnabled());
    EXPECT_FALSE(row.note()->isHidden());
}

}  // namespace
}  // namespace pelorix::views
