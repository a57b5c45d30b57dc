#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelorix {

// The online-meeting services whose links are recognised.
enum class MeetingProvider { zoom, microsoftTeams, googleMeet, webex, tencentMeeting };

// The service's name as the join button shows it.
std::string_view displayName(MeetingProvider provider);

// An online-meeting link found in an event; only made by recognise(), so the URL always fits
// its provider's rule.
struct MeetingLink {
    std::string url;
    MeetingProvider provider = MeetingProvider::zoom;

    // The link for a URL that matches one service's pattern strictly, kept as written; none
    // for anything else.
    static std::optional<MeetingLink> recognise(std::string_view url);

    friend bool operator==(const MeetingLink&, const MeetingLink&) = default;
};

}  // namespace pelorix
