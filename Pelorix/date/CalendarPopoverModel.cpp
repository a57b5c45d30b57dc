/*
 * Runs a calendar popover's state from appearing to disappearing. User actions and outside changes
 * edit a copy of the view model, store it back, start an event refresh where the needed events may
 * differ, and end by telling the view. A refresh runs as a task that may finish late, so its
 * result is applied only if its generation and its request still match the present ones. Appearing
 * starts the observations and the minute loop, and disappearing stops them. Callbacks and
 * long-running tasks reach the model through weak pointers, locked only when needed.
 */
#include "Pelorix/date/CalendarPopoverModel.h"

#include <algorithm>

#include "Pelorix/calendar/CalendarActions.h"
#include "Pelorix/calendar/EventProvider.h"
#include "Pelorix/calendar/RevealInCalendarAction.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"
#include "platform/Logger.h"
#include "platform/MainQueue.h"
#include "platform/Sleep.h"
#include "platform/SystemTimeNotifier.h"
#include "platform/TaskErrors.h"

namespace pelorix {

namespace {

// One minute, used when the calendar cannot form the current minute; the clocks then still update,
// but not exactly as the minute turns.
constexpr auto fallbackWorldClockDelay = std::chrono::milliseconds(60000);

// Runs as its own task, so closing the popover does not cancel opening the calendar.
platform::Task<void> performOpenCalendar(std::shared_ptr<OpenCalendarAction> action, CalendarInstant day) {
    co_await action->perform(day);
}

// Nothing awaits this task, so it catches every exception itself. It owns the operation, which
// therefore lives until the reveal ends.
platform::Task<void> performReveal(RevealInCalendarAction::Operation operation,
                                   std::shared_ptr<const platform::Logger> logger) {
    try {
        co_await operation();
    } catch (...) {
        // The action already recorded the outcome and set its alert; only the fact is logged.
        if (logger) logger->error("Reveal in Calendar failed");
    }
}

// Until the end of the wall-clock minute, so the clocks turn over on time.
std::chrono::milliseconds delayToNextMinute(CalendarInstant now, const CalendarSettings& calendar) {
    const auto minute = CalendarArithmetic(calendar).minuteInterval(now);
    if (!minute) return fallbackWorldClockDelay;
    // At 10:15:42.300 the minute ends at 10:16:00, which leaves 17700 ms. The cast drops
    // fractions, so less than 1 ms left becomes 0, and the floor of 1 below keeps the loop from
    // waiting for no time at all.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(minute->end - now);
    return std::max(remaining, std::chrono::milliseconds(1));
}

}  // namespace

std::shared_ptr<CalendarPopoverModel> CalendarPopoverModel::make(CalendarPopoverServices services,
                                                                 DatePopoverHooks hooks) {
    // Construction takes two steps because weak_from_this gives an empty pointer until a
    // shared_ptr owns the object. The setup needs a working one for its callbacks, so it cannot
    // move into the constructor.
    std::shared_ptr<CalendarPopoverModel> model(new CalendarPopoverModel(std::move(services), std::move(hooks)));
    model->setUp();
    return model;
}

// The later initializers read services_ and hooks_, not the parameters, which have been moved from
// by then. This relies on both members being declared before viewModel_, the task runner and
// worldClockInstant_ in the class.
CalendarPopoverModel::CalendarPopoverModel(CalendarPopoverServices services, DatePopoverHooks hooks)
    : services_(std::move(services)),
      hooks_(std::move(hooks)),
      viewModel_(hooks_.now(), services_.calendar(), services_.locale(), services_.appPreferences->hiddenCalendarIDs.value()),
      eventRefreshTaskRunner_(*services_.mainQueue),
      worldClockInstant_(hooks_.now()) {}

void CalendarPopoverModel::setUp() {
    // The model owns the reveal action, and the action keeps the callback below. A strong pointer
    // in it would form a cycle, and the model would never be destroyed.
    std::weak_ptr<CalendarPopoverModel> weakSelf = weak_from_this();
    calendarNavigationAction_ = std::make_shared<CalendarNavigationAction>(services_.productTelemetry);
    joinMeetingAction_ =
        std::make_shared<JoinMeetingAction>(services_.meetingJoiner, services_.productTelemetry, hooks_.closePopover);
    openCalendarAction_ =
        std::make_shared<OpenCalendarAction>(services_.eventRevealer, services_.productTelemetry, hooks_.closePopover);
    revealAction_ = RevealInCalendarAction::make({
        .eventRevealer = services_.eventRevealer,
        .productTelemetry = services_.productTelemetry,
        .didReveal = hooks_.closePopover,
        .setDismissalSuppressed = hooks_.setDismissalSuppressed,
        .prepareToPresentAlert = hooks_.activatePopover,
        .openSystemSettings =
            [weakSelf](SystemSettingsDestination destination) {
                if (auto self = weakSelf.lock()) self->openSystemSettingsDestination(destination);
            },
    });
}

// Covers a popover that is released without handleDisappear having run.
CalendarPopoverModel::~CalendarPopoverModel() {
    eventRefreshTaskRunner_.cancel();
    eventChangeTask_.cancel();
    worldClockUpdateTask_.cancel();
}

CalendarViewModel::AgendaPresentation CalendarPopoverModel::agendaPresentation() const {
    const auto& preferences = *services_.appPreferences;
    return viewModel_.agendaPresentation(preferences.showsTomorrowEvents.value(),
                                         preferences.tomorrowEventDisplayMode.value());
}

std::vector<WorldClock> CalendarPopoverModel::worldClocks() const {
    return services_.appPreferences->worldClocks.value();
}

// Every row uses the same stored instant instead of reading the time itself, so the clocks agree
// with each other and move on only when worldClockInstant_ does.
std::vector<WorldClockPresentation> CalendarPopoverModel::worldClockPresentations() const {
    std::vector<WorldClockPresentation> rows;
    for (const auto& clock : worldClocks()) {
        rows.emplace_back(clock, worldClockInstant_, viewModel_.calendar(), viewModel_.locale());
    }
    return rows;
}

bool CalendarPopoverModel::isRevealing() const {
    return revealAction_->isPerforming.value();
}

// The view model is reset and given the hidden calendars first, because the refresh request is
// built from it. Each start method drops its earlier observation or task, so appearing twice in a
// row does not double them.
void CalendarPopoverModel::handleAppear() {
    auto copy = viewModel_;
    copy.reset(hooks_.now());
    copy.hiddenCalendarIDs = services_.appPreferences->hiddenCalendarIDs.value();
    viewModel_ = std::move(copy);
    startSystemDateObservation();
    startEventChangeObservation();
    startWorldClockUpdates();
    startPreferenceObservation();
    requestEventRefresh();
    changed();
}

void CalendarPopoverModel::handleDisappear() {
    // Raising the generation makes a load still in progress stale, so its result is not applied
    // even if its fetch completes after the popover has gone.
    ++eventRefreshGeneration_;
    eventRefreshTaskRunner_.cancel();
    systemDateChangeObservations_.clear();
    eventChangeTask_.cancel();
    eventChangeTask_ = {};
    worldClockUpdateTask_.cancel();
    // An empty handle, not just a cancelled one, is what makes isRunningWorldClockUpdates report
    // false.
    worldClockUpdateTask_ = {};
    preferenceObservations_.clear();
}

void CalendarPopoverModel::showAdjacentMonth(int offset) {
    auto copy = viewModel_;
    // A month that did not move costs no telemetry and no refresh, though the view is still told.
    // A negative offset counts as the previous month; other offsets count as the next.
    const bool moved = copy.shiftDisplayedMonth(offset);
    viewModel_ = std::move(copy);
    if (moved) {
        const auto usage = offset < 0 ? CalendarNavigationUsage::previousMonth() : CalendarNavigationUsage::nextMonth();
        calendarNavigationAction_->productTelemetry().record(ProductUsageSignal::calendarNavigationUsed(usage));
        requestEventRefresh();
    }
    changed();
}

void CalendarPopoverModel::showToday() {
    auto copy = viewModel_;
    const bool moved = copy.goToToday(hooks_.now());
    viewModel_ = std::move(copy);
    if (moved) {
        calendarNavigationAction_->productTelemetry().record(
            ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::today()));
        requestEventRefresh();
    }
    changed();
}

void CalendarPopoverModel::selectDay(CalendarInstant day) {
    auto copy = viewModel_;
    // The action changes the copy in place and compares the day with today before moving the
    // selection, so the copy is stored back only afterwards.
    const bool moved = calendarNavigationAction_->select(day, copy);
    viewModel_ = std::move(copy);
    if (moved) requestEventRefresh();
    changed();
}

void CalendarPopoverModel::openCalendarAtSelectedDay() {
    // The task shares ownership of the action and takes the day as a value, so it needs nothing
    // from the model once started.
    platform::spawn(*services_.mainQueue, performOpenCalendar(openCalendarAction_, viewModel_.selectedDay()));
}

void CalendarPopoverModel::revealAgendaEvent(const CalendarViewModel::DayAgendaEvent& event) {
    auto operation = revealAction_->beginReveal(event.id, event.agendaDay);
    // No operation means that no reveal began, so no task is started and the view is not told.
    if (!operation) return;
    platform::spawn(*services_.mainQueue, performReveal(std::move(*operation), services_.calendarAutomationLogger));
    changed();
}

bool CalendarPopoverModel::join(const MeetingLink& link) {
    return joinMeetingAction_->join(link.url);
}

void CalendarPopoverModel::openSystemSettingsDestination(SystemSettingsDestination destination) {
    if (services_.openSettingsPanel) openSystemSettings(destination, services_.openSettingsPanel);
}

void CalendarPopoverModel::dismissForExitCommand() {
    if (hooks_.closePopoverUnlessSuppressed) hooks_.closePopoverUnlessSuppressed();
}

void CalendarPopoverModel::contentHeightDidChange(double height) {
    if (hooks_.contentHeightDidChange) hooks_.contentHeightDidChange(height);
}

// Built afresh from the view model and two preferences on each call, so a finished load can
// compare the request it was started with against what is needed now.
CalendarViewModel::EventRefreshRequest CalendarPopoverModel::currentRequest() const {
    const auto& preferences = *services_.appPreferences;
    return viewModel_.eventRefreshRequest(preferences.showsTomorrowEvents.value(),
                                          preferences.tomorrowEventDisplayMode.value());
}

void CalendarPopoverModel::requestEventRefresh() {
    // With generation 4 loading, a new request becomes 5 and the runner cancels the older task. If
    // load 4 still finishes, it sees 5 in the model and drops its result.
    const std::int64_t generation = ++eventRefreshGeneration_;
    eventRefreshTaskRunner_.run(loadEvents(weak_from_this(), services_.eventProvider, currentRequest(), generation));
}

platform::Task<void> CalendarPopoverModel::loadEvents(std::weak_ptr<CalendarPopoverModel> weakSelf,
                                                      std::shared_ptr<EventProvider> provider,
                                                      CalendarViewModel::EventRefreshRequest request,
                                                      std::int64_t generation) {
    // The task holds the provider strongly but the model weakly, so a slow fetch does not keep a
    // closed popover alive. A load cancelled before this point fetches nothing.
    const auto cancellation = co_await platform::currentCancellation();
    if (cancellation.stop_requested()) co_return;
    std::unique_ptr<EventSnapshotDelivery> delivery;
    bool accessDenied = false;
    bool failed = false;
    try {
        delivery = co_await provider->fetchSnapshot(request.intervals);
    } catch (const platform::TaskCancelled&) {
        co_return;
    } catch (const EventProviderFailure&) {
        // The handlers only note what went wrong. Whether it matters is decided below, once the
        // model is locked and known to be waiting for this load.
        accessDenied = true;
    } catch (...) {
        failed = true;
    }

    auto self = weakSelf.lock();
    // The pointer is tested before the generation is read through it, since the model may have
    // been destroyed during the fetch.
    const bool current = !cancellation.stop_requested() && self && generation == self->eventRefreshGeneration_;
    if (accessDenied || failed) {
        // Errors of a stale or cancelled load are ignored.
        if (!current) co_return;
        // Denied access is a state of the view model, so the message is cleared. Other failures
        // set the message and leave the view model alone, so the events already shown stay.
        if (accessDenied) {
            auto copy = self->viewModel_;
            copy.markCalendarAccessDenied();
            self->viewModel_ = std::move(copy);
            self->eventLoadMessage_.reset();
        } else {
            self->eventLoadMessage_ = eventLoadFailureMessage;
        }
        self->changed();
        co_return;
    }
    // A load without a delivery leaves the shown events and message as they were.
    if (!delivery) co_return;
    // The provider learns exactly once whether these events were shown.
    if (!current || request != self->currentRequest()) {
        // Comparing requests catches what the generation misses: a preference may already be
        // stored while its queued reaction has not yet started a new refresh.
        delivery->discard();
        co_return;
    }
    // Called only after all checks, as it tells the provider that the events are shown. The
    // snapshot is a reference, so the delivery must outlive its use below.
    const EventSnapshot& snapshot = delivery->present();
    auto copy = self->viewModel_;
    copy.applyEvents(snapshot.events, snapshot.connectedCalendars);
    self->viewModel_ = std::move(copy);
    self->eventLoadMessage_.reset();
    self->changed();
}

void CalendarPopoverModel::startSystemDateObservation() {
    // Clearing first keeps a restart from observing twice. Without a notifier there is simply
    // nothing to observe.
    systemDateChangeObservations_.clear();
    if (!services_.systemTimeNotifier) return;
    std::weak_ptr<CalendarPopoverModel> weakSelf = weak_from_this();
    systemDateChangeObservations_.push_back(services_.systemTimeNotifier->onChange([weakSelf](platform::SystemTimeChange) {
        if (auto self = weakSelf.lock()) self->applyDayChange();
    }));
}

void CalendarPopoverModel::applyDayChange() {
    auto copy = viewModel_;
    // The user's calendar as it is now, as an always-current calendar would be: a new zone applies.
    copy.applyDayChange(hooks_.now(), services_.calendar());
    viewModel_ = std::move(copy);
    // Comes after the new day and calendar are stored, because the request is built from them.
    requestEventRefresh();
    changed();
}

void CalendarPopoverModel::startEventChangeObservation() {
    eventChangeTask_.cancel();
    eventChangeTask_ = platform::spawn(*services_.mainQueue, observeEventChanges(weak_from_this(), services_.eventProvider));
}

platform::Task<void> CalendarPopoverModel::observeEventChanges(std::weak_ptr<CalendarPopoverModel> weakSelf,
                                                               std::shared_ptr<EventProvider> provider) {
    auto stream = provider->changes();
    const auto cancellation = co_await platform::currentCancellation();
    while (co_await stream.next()) {
        if (cancellation.stop_requested()) co_return;
        // Locked anew for each change and let go at the end of the pass, so the model is not kept
        // alive while waiting for the next one.
        auto self = weakSelf.lock();
        if (!self) co_return;
        // Each change cancels the refresh before it, so a burst of changes loads once.
        self->requestEventRefresh();
    }
}

void CalendarPopoverModel::startPreferenceObservation() {
    preferenceObservations_.clear();
    auto& preferences = *services_.appPreferences;
    std::weak_ptr<CalendarPopoverModel> weakSelf = weak_from_this();
    // Published values call back before they store the new value, and at once on subscribing:
    // the first call is skipped, and each reaction runs on the next turn, when the value is stored.
    auto afterChange = [weakSelf, queue = services_.mainQueue](void (*reaction)(CalendarPopoverModel&)) {
        // The flag sits behind a shared pointer so that copies of this callback share it, and so
        // that the lambda, which is not mutable, can still clear it. Each subscription gets its
        // own flag from its own afterChange call.
        return [weakSelf, queue, reaction, first = std::make_shared<bool>(true)](const auto&) {
            if (std::exchange(*first, false)) return;
            queue->post([weakSelf, reaction] {
                if (auto self = weakSelf.lock()) reaction(*self);
            });
        };
    };
    // Reactions capture nothing, because afterChange takes a plain function pointer; the model
    // comes in as the argument. The view model holds its own copy of the hidden calendars, which
    // must be renewed before the request is built.
    preferenceObservations_.push_back(preferences.hiddenCalendarIDs.subscribe(afterChange([](CalendarPopoverModel& self) {
        auto copy = self.viewModel_;
        copy.hiddenCalendarIDs = self.services_.appPreferences->hiddenCalendarIDs.value();
        self.viewModel_ = std::move(copy);
        self.requestEventRefresh();
        self.changed();
    })));
    const auto refresh = [](CalendarPopoverModel& self) {
        self.requestEventRefresh();
        self.changed();
    };
    preferenceObservations_.push_back(preferences.showsTomorrowEvents.subscribe(afterChange(refresh)));
    preferenceObservations_.push_back(preferences.tomorrowEventDisplayMode.subscribe(afterChange(refresh)));
    // World clocks do not affect the events, so nothing is reloaded. Restarting the updates starts
    // the loop for a first clock and ends it when the last one is removed.
    preferenceObservations_.push_back(preferences.worldClocks.subscribe(afterChange([](CalendarPopoverModel& self) {
        self.startWorldClockUpdates();
        self.changed();
    })));
}

void CalendarPopoverModel::startWorldClockUpdates() {
    worldClockUpdateTask_.cancel();
    worldClockUpdateTask_ = {};
    // Renewed even when there are no clocks, and before the loop starts, so rows are right at once
    // and not only after the first wait.
    worldClockInstant_ = hooks_.now();
    if (worldClocks().empty()) return;
    worldClockUpdateTask_ = platform::spawn(*services_.mainQueue, runWorldClockMinuteLoop(weak_from_this()));
}

platform::Task<void> CalendarPopoverModel::runWorldClockMinuteLoop(std::weak_ptr<CalendarPopoverModel> weakSelf) {
    const auto cancellation = co_await platform::currentCancellation();
    while (!cancellation.stop_requested()) {
        std::chrono::milliseconds delay = fallbackWorldClockDelay;
        if (auto self = weakSelf.lock()) {
            // Worked out from the present time on every pass, so small delays in waking do not add
            // up. The lock ends with this block, which leaves the model free to be destroyed
            // during the wait.
            delay = delayToNextMinute(self->hooks_.now(), self->viewModel_.calendar());
        } else {
            co_return;
        }
        // On the continuous clock, so a suspend in between still ends the wait on time.
        co_await platform::sleepFor(delay);
        auto self = weakSelf.lock();
        if (!self) co_return;
        self->worldClockInstant_ = self->hooks_.now();
        self->changed();
    }
}

void CalendarPopoverModel::changed() {
    if (onChange) onChange();
}

}  // namespace pelorix
