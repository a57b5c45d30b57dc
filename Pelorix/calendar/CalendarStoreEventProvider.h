#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Pelorix/calendar/CalendarAutomation.h"
#include "Pelorix/calendar/CalendarDays.h"
#include "Pelorix/calendar/CalendarEventIdentity.h"
#include "Pelorix/calendar/CalendarStore.h"
#include "Pelorix/calendar/EventLocatorStore.h"
#include "Pelorix/calendar/EventProvider.h"
#include "Pelorix/calendar/EventRevealing.h"
#include "platform/MainQueue.h"


namespace pelorix {


// The real event source: the desktop's calendar store, with stable identifiers for shown events,
// meeting links found in the event's URL, location or notes, change signals from the store, and
// reveals of a shown event in the calendar program. Main thread only. Destroying the provider
// stops its store reads still in flight; their fetches end with TaskCancelled.
class CalendarStoreEventProvider final : public EventProvider, public EventRevealing {
public:
    static constexpr EventColor fallbackColor{0, 0.48, 1.0, 1.0};

    struct Dependencies {
        std::shared_ptr<CalendarStore> store;
        std::shared_ptr<CalendarDays> days;
        std::shared_ptr<CalendarAutomating> calendarAutomation;
        platform::MainQueue* mainQueue = nullptr;  // where deliveries dropped elsewhere report
    };

    explicit CalendarStoreEventProvider(Dependencies dependencies);
    ~CalendarStoreEventProvider() override;
    CalendarStoreEventProvider(const CalendarStoreEventProvider&) = delete;
    CalendarStoreEventProvider& operator=(const CalendarStoreEventProvider&) = delete;

    using EventProvider::fetchSnapshot;
    platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(std::vector<DateInterval> intervals) override;
    EventChangeStream changes() override;
    CalendarAccessState accessState() const override;
    platform::Task<bool> requestAccess() override;
    EventRevealing* asEventRevealing() override { return this; }

    platform::Task<void> openCalendar(CalendarInstant at) override;
    PreparedEventReveal prepareReveal(const EventRevealRequest& request) override;

private:
    Dependencies dependencies_;
    std::shared_ptr<EventLocatorStore> locatorStore_ = std::make_shared<EventLocatorStore>();
    std::stop_source lifetime_;
};

// The identity of a store occurrence; none when it lacks a calendar, start or end.
std::optional<CalendarEventIdentity> identityOf(const StoreEvent& event);

// The first https link in free text that is a meeting link, as written in the text.
std::optional<MeetingLink> meetingLinkInText(std::string_view text);

}  // namespace pelorix
