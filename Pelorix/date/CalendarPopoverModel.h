#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/date/CalendarNavigationAction.h"
#include "Pelorix/date/CalendarPopoverRefreshTaskRunner.h"
#include "Pelorix/date/CalendarPopoverServices.h"
#include "Pelorix/date/CalendarViewModel.h"
#include "Pelorix/date/DatePopoverHooks.h"
#include "Pelorix/world-clocks/WorldClock.h"
#include "Pelorix/world-clocks/WorldClockPresentation.h"
#include "platform/Subscription.h"
#include "platform/TaskHandle.h"

namespace pelorix {

class JoinMeetingAction;
class OpenCalendarAction;
class RevealInCalendarAction;
struct MeetingLink;

// Everything the calendar popover does, apart from drawing: its working copy of the calendar
// view model, navigation, the event refreshes with their staleness rules, the following of day,
// clock, zone, store and preference changes, the world-clock minute, and the row actions. One
// per presentation; the view calls it and re-renders on `onChange`. Main thread only. Tasks
// hold it weakly, so releasing the popover ends them quietly.
class CalendarPopoverModel : public std::enable_shared_from_this<CalendarPopoverModel> {
public:
    static constexpr const char* eventLoadFailureMessage = "Events could not be loaded.";

    static std::shared_ptr<CalendarPopoverModel> make(CalendarPopoverServices services, DatePopoverHooks hooks);
    ~CalendarPopoverModel();
    CalendarPopoverModel(const CalendarPopoverModel&) = delete;
    CalendarPopoverModel& operator=(const CalendarPopoverModel&) = delete;

    // Told after every change of what the popover shows.
    std::function<void()> onChange;

    const CalendarViewModel& viewModel() const { return viewModel_; }
    const std::optional<std::string>& eventLoadMessage() const { return eventLoadMessage_; }
    std::int64_t eventRefreshGeneration() const { return eventRefreshGeneration_; }
    CalendarInstant worldClockInstant() const { return worldClockInstant_; }
    bool isRunningWorldClockUpdates() const { return static_cast<bool>(worldClockUpdateTask_); }
    CalendarViewModel::AgendaPresentation agendaPresentation() const;
    std::vector<WorldClock> worldClocks() const;
    std::vector<WorldClockPresentation> worldClockPresentations() const;
    RevealInCalendarAction& revealAction() const { return *revealAction_; }
    bool isRevealing() const;

    void handleAppear();
    void handleDisappear();

    // Header and grid.
    void showAdjacentMonth(int offset);
    void showToday();
    void selectDay(CalendarInstant day);
    void openCalendarAtSelectedDay();
    // Agenda rows.
    void revealAgendaEvent(const CalendarViewModel::DayAgendaEvent& event);
    bool join(const MeetingLink& link);
    // Tries the destination's panels in order and stops at the first that opens.
    void openSystemSettingsDestination(SystemSettingsDestination destination);
    void dismissForExitCommand();
    void contentHeightDidChange(double height);

    void requestEventRefresh();

private:
    CalendarPopoverModel(CalendarPopoverServices services, DatePopoverHooks hooks);
    void setUp();
    CalendarViewModel::EventRefreshRequest currentRequest() const;
    void startSystemDateObservation();
    void startEventChangeObservation();
    void startPreferenceObservation();
    void startWorldClockUpdates();
    void applyDayChange();
    void changed();

    static platform::Task<void> loadEvents(std::weak_ptr<CalendarPopoverModel> weakSelf,
                                           std::shared_ptr<EventProvider> provider,
                                           CalendarViewModel::EventRefreshRequest request, std::int64_t generation);
    static platform::Task<void> observeEventChanges(std::weak_ptr<CalendarPopoverModel> weakSelf,
                                                    std::shared_ptr<EventProvider> provider);
    static platform::Task<void> runWorldClockMinuteLoop(std::weak_ptr<CalendarPopoverModel> weakSelf);

    CalendarPopoverServices services_;
    DatePopoverHooks hooks_;
    CalendarViewModel viewModel_;
    std::vector<platform::Subscription> systemDateChangeObservations_;
    platform::TaskHandle eventChangeTask_;
    CalendarPopoverRefreshTaskRunner eventRefreshTaskRunner_;
    platform::TaskHandle worldClockUpdateTask_;
    CalendarInstant worldClockInstant_;
    std::optional<std::string> eventLoadMessage_;
    std::int64_t eventRefreshGeneration_ = 0;
    std::vector<platform::Subscription> preferenceObservations_;
    std::shared_ptr<CalendarNavigationAction> calendarNavigationAction_;
    std::shared_ptr<JoinMeetingAction> joinMeetingAction_;
    std::shared_ptr<OpenCalendarAction> openCalendarAction_;
    std::shared_ptr<RevealInCalendarAction> revealAction_;
};

}  // namespace pelorix
