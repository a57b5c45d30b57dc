#include "Pelorix/calendar/EventRevealValues.h"

#include <gtest/gtest.h>

#include <vector>

#include "CalendarTestSupport.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

TEST(EventRevealValuesTest, TargetsCompareByCaseThenReferenceThenDay) {
    const CalendarEventReference ref{"uid-1", "cal-1"};
    struct Case {
        CalendarRevealTarget a;
        CalendarRevealTarget b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {CalendarRevealTarget::event(ref, at(0)), CalendarRevealTarget::event(ref, at(0)), true},
        {CalendarRevealTarget::event(ref, at(0)), CalendarRevealTarget::event(ref, at(1440)), false},
        {CalendarRevealTarget::event(ref, at(0)), CalendarRevealTarget::eventOnAgendaDay(ref, at(0)), false},
        {CalendarRevealTarget::event(ref, at(0)), CalendarRevealTarget::event({"uid-1", "cal-2"}, at(0)), false},
        {CalendarRevealTarget::event(ref, at(0)), CalendarRevealTarget::event({"uid-2", "cal-1"}, at(0)), false},
        {CalendarRevealTarget::agendaDay(at(0)), CalendarRevealTarget::agendaDay(at(0)), true},
        {CalendarRevealTarget::agendaDay(at(0)), CalendarRevealTarget::agendaDay(at(1)), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
    }
    EXPECT_NE((EventRevealRequest{"e1", at(0)}), (EventRevealRequest{"e1", at(1440)}));
}

TEST(SystemSettingsDestinationTest, OpensTheFirstPanelThatOpensAndReportsFalseWithoutOne) {
    EXPECT_EQ(candidatePanels(SystemSettingsDestination::internetAccounts), std::vector<std::string>{"online-accounts"});
    EXPECT_EQ(firstCandidatePanel(SystemSettingsDestination::locationPrivacy), "location");
    std::vector<std::string> tried;
    auto refuseAll = [&](const std::string& panel) {
        tried.push_back(panel);
        return false;
    };
    EXPECT_FALSE(openSystemSettings(SystemSettingsDestination::automation, refuseAll));
    EXPECT_FALSE(openSystemSettings(SystemSettingsDestination::calendarPrivacy, refuseAll));
    EXPECT_TRUE(tried.empty());
    EXPECT_FALSE(openSystemSettings(SystemSettingsDestination::internetAccounts, refuseAll));
    EXPECT_EQ(tried, std::vector<std::string>{"online-accounts"});
    EXPECT_TRUE(openSystemSettings(SystemSettingsDestination::internetAccounts, [](const std::string&) { return true; }));
}

}  // namespace
