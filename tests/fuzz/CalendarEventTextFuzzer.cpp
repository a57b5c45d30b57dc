// An event's URL, location or notes from the calendar store, searched for a meeting link.
#include "Pelorix/calendar/CalendarStoreEventProvider.h"
#include "Pelorix/calendar/MeetingLink.h"
#include "Pelorix/calendar/UrlComponents.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto text = fuzz::textOf(data, size);
    if (auto link = meetingLinkInText(text)) {
        fuzz::require(text.find(link->url) != std::string_view::npos, "a link is kept as written in the text");
    }
    if (auto link = MeetingLink::recognise(text)) fuzz::require(link->url == text, "a recognised URL is kept as written");
    if (auto url = UrlComponents::parse(text)) (void)url->queryItems();
    return 0;
}
