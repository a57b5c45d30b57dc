#include "Pelorix/settings/views/PlainSettingsWindow.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace pelorix::views {
namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "settings_views_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

TEST(PlainSettingsWindow, ListsModulePagesAndMarksUnavailableOnes) {
    SettingsNavigationModel navigation;
    PlainSettingsWindow window([] { return new QLabel(QStringLiteral("About page")); });
    window.showPages({{ModuleIdentity::date, [] { return true; }}, {ModuleIdentity::battery, [] { return false; }}},
                     navigation);
    EXPECT_EQ(window.sidebarTitles(), (QStringList{"General", "About", "Date", "Battery"}));
    EXPECT_EQ(window.selectedPageText(), QStringLiteral("General"));

    navigation.selectedPage.set(SettingsPage::modulePage(ModuleIdentity::battery));
    EXPECT_EQ(window.selectedPageText(), QStringLiteral("Unavailable on this Mac"));
}

TEST(SettingsWindowController, HidesTheBatteryPageWhileItIsUnavailable) {
    bool batteryEnabled = false;
    SettingsWindowController controller({}, std::make_shared<SettingsNavigationModel>(), {});
    const std::vector<SettingsModulePage> pages = {{ModuleIdentity::cpu, [] { return false; }},
                                                   {ModuleIdentity::battery, [&] { return batteryEnabled; }}};
    ASSERT_EQ(controller.visibleModuleSettingsPages(pages).size(), 1U);
    EXPECT_EQ(controller.visibleModuleSettingsPages(pages)[0].id, ModuleIdentity::cpu);
    batteryEnabled = true;
    EXPECT_EQ(controller.visibleModuleSettingsPages(pages).size(), 2U);
}

}  // namespace
}  // namespace pelorix::views
