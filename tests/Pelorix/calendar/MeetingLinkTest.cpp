#include "Pelorix/calendar/MeetingLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace pelorix;

namespace {

struct Row {
    const char* url;
    std::optional<MeetingProvider> expected;
};

constexpr auto zoom = MeetingProvider::zoom;
constexpr auto teams = MeetingProvider::microsoftTeams;
constexpr auto meet = MeetingProvider::googleMeet;
constexpr auto webex = MeetingProvider::webex;
constexpr auto tencent = MeetingProvider::tencentMeeting;
constexpr std::nullopt_t none = std::nullopt;

const std::vector<Row> rows = {
    // Zoom
    {"https://us02web.zoom.us/j/12345678901?pwd=abc", zoom},
    {"https://zoom.us/j/12345678901", zoom},
    {"https://zoom.us/j/123456789", zoom},
    {"https://zoom.us/j/12345678", none},
    {"https://zoom.us/j/123456789012", none},
    {"https://zoom.us/j/12345678901/", none},
    {"https://zoom.us/J/12345678901", none},
    {"https://notzoom.us/j/12345678901", none},
    {"https://a..zoom.us/j/12345678901", none},
    {"https://-a.zoom.us/j/12345678901", none},
    // Scheme, port, user
    {"http://zoom.us/j/12345678901", none},
    {"zoommtg://zoom.us/j/12345678901", none},
    {"HTTPS://ZOOM.US/j/12345678901", zoom},
    {"https://zoom.us:443/j/12345678901", zoom},
    {"https://zoom.us:8443/j/12345678901", none},
    {"https://user@zoom.us/j/12345678901", none},
    {"https://user:secret@zoom.us/j/12345678901", none},
    {"https://zoom.us/j/12345678901 with text", none},
    {"//zoom.us/j/12345678901", none},
    {"https://zoom.us/j/12345678901#fragment/ignored", zoom},
    // Microsoft Teams, long form
    {"https://teams.microsoft.com/l/meetup-join/19%3ameeting_NzA2@%40thread.v2/0?context=x", teams},
    {"https://teams.microsoft.com/l/meetup-join/19%3Ameeting_abc%40thread.skype/1234", teams},
    {"https://teams.microsoft.com/l/meetup-join/19%3AMEETING_abc%40THREAD.V2/1234", teams},
    {"https://teams.microsoft.com/l/meetup-join/19%3ameeting_%40thread.v2/1234", none},
    {"https://teams.microsoft.com/l/meetup-join/meeting_chat_thread_id/42", teams},
    {"https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/123456789012345678901", none},
    {"https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/1234/extra", none},
    {"https://teams.microsoft.com/l/meetup-join/19:meeting_abc@thread.v2/1234", none},
    // Microsoft Teams, short form
    {"https://teams.microsoft.com/meet/1234567890?p=abcd1234", teams},
    {"https://teams.microsoft.com/meet/1234567890?p=abc", none},
    {"https://teams.microsoft.com/meet/1234567890?p=ab-d1234", none},
    {"https://teams.microsoft.com/meet/123456789?p=abcd1234", none},
    {"https://teams.microsoft.com/meet/1234567890", none},
    {"https://teams.microsoft.com/meet/1234567890?p=abcd1234&p=x", teams},
    {"https://teams.microsoft.com/meet/1234567890?p=x&p=abcd1234", none},
    // Google Meet
    {"https://meet.google.com/abc-defg-hij", meet},
    {"https://meet.google.com/abc-defg-hij?authuser=1", meet},
    {"https://meet.google.com/abc-dEfg-hij", none},
    {"https://meet.google.com/abc-defg-hij/", none},
    {"https://meet.google.com/abcd-efg-hij", none},
    // Webex
    {"https://acme.webex.com/acme/j.php?MTID=m0123456789abcdef0123456789ABCDEF", webex},
    {"https://acme.webex.com/acme/j.php?MTID=M0123456789abcdef0123456789ABCDEF", none},
    {"https://acme.webex.com/acme/j.php?MTID=m0123456789abcdef0123456789ABCDE", none},
    {"https://acme.webex.com//j.php?MTID=m0123456789abcdef0123456789ABCDEF", none},
    {"https://acme.webex.com/meet/jane.doe", webex},
    {"https://www.webex.com/meet/jane.doe", none},
    {"https://web.webex.com/meet/jane.doe", none},
    {"https://webex.com/meet/jane.doe", none},
    {"https://acme.webex.com/meet/jane%20doe", none},
    // Tencent Meeting
    {"https://meeting.tencent.com/dm/AbC123xyz", tencent},
    {"https://meeting.tencent.com/dm/AbC-123", none},
    // Not meeting links at all
    {"https://example.com/j/12345678901", none},
    {"", none},
    {"not a url", none},
};

TEST(MeetingLinkTest, RecognisesOnlyStrictServicePatterns) {
    for (const Row& row : rows) {
        std::optional<MeetingLink> link = MeetingLink::recognise(row.url);
        if (row.expected) {
            ASSERT_TRUE(link.has_value()) << row.url;
            EXPECT_EQ(link->provider, *row.expected) << row.url;
            EXPECT_EQ(link->url, row.url) << "the link is kept as written";
        } else {
            EXPECT_FALSE(link.has_value()) << row.url;
        }
    }
}

TEST(MeetingLinkTest, ProvidersHaveTheirDisplayNames) {
    EXPECT_EQ(displayName(MeetingProvider::zoom), "Zoom");
    EXPECT_EQ(displayName(MeetingProvider::microsoftTeams), "Microsoft Teams");
    EXPECT_EQ(displayName(MeetingProvider::googleMeet), "Google Meet");
    EXPECT_EQ(displayName(MeetingProvider::webex), "Webex");
    EXPECT_EQ(displayName(MeetingProvider::tencentMeeting), "Tencent Meeting");
}

}  // namespace
