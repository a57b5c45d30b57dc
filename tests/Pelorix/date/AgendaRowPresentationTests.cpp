/*
 * Hands hand-built agenda events and key presses to the presentation functions and compares what
 * comes back. The row text and the join texts are derived from the same event, so the title
 * "Weekly sync" has to turn up in both. The key test needs no event and runs through a table of
 * presses instead.
 */
#include <gtest/gtest.h>

#include "Pelorix/calendar/MeetingLink.h"
#include "Pelorix/date/AgendaRowPresentation.h"

namespace pelorix {
namespace {

CalendarViewModel::DayAgendaEvent row(std::optional<MeetingLink> link) {
    return {"id", "Weekly sync", "9:00 AM-9:15 AM", {}, {}, std::move(link)};
}

TEST(AgendaRowPresentation, RowTexts) {
    // Passing the constant and expecting 6 pins its value too, so changing the radius fails here.
    EXPECT_EQ(EventRowPresentation::forEvent(row(std::nullopt), EventRowPresentation::timedRowCornerRadius),
              (EventRowPresentation{"Weekly sync, 9:00 AM-9:15 AM", "Show in Calendar", "Show in Calendar", 6}));
}

TEST(AgendaRowPresentation, JoinTextsNameTheService) {
    EXPECT_FALSE(JoinMeetingPresentation::forEvent(row(std::nullopt)));
    const auto teams =
        JoinMeetingPresentation::forEvent(row(MeetingLink{"https://teams.microsoft.com/x", MeetingProvider::microsoftTeams}));
    ASSERT_TRUE(teams);
    EXPECT_EQ(*teams, (JoinMeetingPresentation{"Join", "Join Microsoft Teams meeting for Weekly sync",
                                               "Opens the meeting using the system", "Join Microsoft Teams meeting"}));
    EXPECT_EQ(JoinMeetingPresentation::forEvent(row(MeetingLink{"https://meet.google.com/x", MeetingProvider::googleMeet}))
                  ->helpText,
              "Join Google Meet meeting");
}

TEST(AgendaRowPresentation, ActivationKeys) {
    struct Case {
        AgendaKeyPress key;
        bool activates;
    };
    // In this table a press activates only if its characters are exactly one space or one carriage
    // return and all three flags are false.
    const Case cases[] = {
        {{false, false, false, " "}, true},  {{false, false, false, "\r"}, true},
        {{false, false, true, "\r"}, false},  // Command-Return
        {{false, true, false, " "}, false},   // Option-Space
        {{true, false, false, " "}, false},   {{false, false, false, "a"}, false},
        {{false, false, false, "  "}, false}, {{false, false, false, ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key.characters));
        EXPECT_EQ(isRowActivationKey(c.key), c.activates);
    }
}

}  // namespace
}  // namespace pelorix
