/*
 * Keeps a list of connected calendars and its load state in step with an event provider. Observing
 * refreshes once and then again on the provider's change stream; an access request ends in the
 * same refresh. requestRefresh() lets one refresh run at a time, and publish() writes each result.
 * The coroutines are static and hold the model by pointer beside a weak liveness handle, which
 * they check again after waiting, before they touch the model.
 */
#include "Pelorix/date/ConnectedCalendarsModel.h"

#include <chrono>

#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/TaskErrors.h"

namespace pelorix {

namespace {

// Still undetermined after a request means no decision was reached, which counts as a failure.
CalendarAccessRequestUsageOutcome outcomeOf(CalendarAccessState state) {
    switch (state) {
        case CalendarAccessState::granted: return CalendarAccessRequestUsageOutcome::granted;
        case CalendarAccessState::denied: return CalendarAccessRequestUsageOutcome::denied;
        case CalendarAccessState::restricted: return CalendarAccessRequestUsageOutcome::restricted;
        case CalendarAccessState::notDetermined: break;
    }
    return CalendarAccessRequestUsageOutcome::failure;
}

}  // namespace

// Provider, telemetry and queue are held by reference and must outlive the model.
ConnectedCalendarsModel::ConnectedCalendarsModel(EventProvider& eventProvider, ProductTelemetry& productTelemetry,
                                                 platform::MainQueue& mainQueue)
    : eventProvider_(eventProvider),
      productTelemetry_(productTelemetry),
      mainQueue_(mainQueue),
      alive_(std::make_shared<bool>(true)) {}

// The coroutines hold alive_ only weakly, so it expires with the model's members, and a coroutine
// resumed later leaves without using its pointer.
ConnectedCalendarsModel::~ConnectedCalendarsModel() {
    *alive_ = false;
    observation_.cancel();
}

void ConnectedCalendarsModel::startObserving() {
    if (observation_) return;
    observation_ = platform::spawn(mainQueue_, observe(this, alive_));
}

void ConnectedCalendarsModel::stopObserving() {
    observation_.cancel();
    // Emptied as well as cancelled, because startObserving() does nothing while a handle is held.
    observation_ = {};
}

platform::Task<void> ConnectedCalendarsModel::requestAccess() { return requestAccess(this, alive_); }

void ConnectedCalendarsModel::startAccessRequest() {
    // Neither kept nor cancelled: the model asks at most once and moves on by itself.
    platform::spawn(mainQueue_, requestAccess(this, alive_));
}

platform::Task<void> ConnectedCalendarsModel::observe(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive) {
    const std::stop_token cancellation = co_await platform::currentCancellation();
    if (cancellation.stop_requested() || alive.expired()) co_return;
    co_await requestRefresh(model, alive);
    if (alive.expired()) co_return;
    EventChangeStream changes = model->eventProvider_.changes();
    for (;;) {
        const bool changed = co_await changes.next();
        if (!changed || cancellation.stop_requested() || alive.expired()) co_return;
        // Not awaited: the stream is read on while a refresh runs, so that a burst of changes
        // folds into one follow-up refresh instead of one refresh each.
        platform::spawn(model->mainQueue_, requestRefresh(model, alive));
    }
}

// If a refresh is already running, this only leaves a note and returns at once, so awaiting it
// does not guarantee a fresh list. Three changes during one fetch set the same flag and cause one
// more pass.
platform::Task<void> ConnectedCalendarsModel::requestRefresh(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive) {
    if (alive.expired()) co_return;
    if (model->isRefreshing_) {
        model->needsAnotherRefresh_ = true;
        co_return;
    }
    model->isRefreshing_ = true;
    model->needsAnotherRefresh_ = false;
    for (;;) {
        co_await refresh(model, alive);
        if (alive.expired()) co_return;
        if (!model->needsAnotherRefresh_) break;
        // Cleared before the next pass, so that a change arriving during that pass is noted again.
        model->needsAnotherRefresh_ = false;
    }
    model->isRefreshing_ = false;
}

platform::Task<void> ConnectedCalendarsModel::refresh(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive) {
    EventProvider& provider = model->eventProvider_;
    // Without a decision on access nothing is fetched; the published state is the one
    // requestAccess() requires.
    if (provider.accessState() == CalendarAccessState::notDetermined) {
        model->publish({}, LoadState::accessNotRequested);
        co_return;
    }
    // One minute is enough: the interval only makes the provider list its calendars.
    const CalendarInstant start = model->mainQueue_.clock().wallNow();
    std::unique_ptr<EventSnapshotDelivery> delivery;
    // Also covers a fetch that returns no delivery without throwing. The handlers only set this
    // value; publishing waits for the liveness check below, as the model may have gone during the
    // fetch.
    LoadState failure = LoadState::failed;
    try {
        delivery = co_await provider.fetchSnapshot(DateInterval{start, start + std::chrono::seconds(60)});
    } catch (const EventProviderFailure&) {
        failure = LoadState::accessDenied;
    } catch (const platform::TaskCancelled&) {
        failure = LoadState::failed;
    } catch (...) {
        failure = LoadState::failed;
    }
    if (alive.expired()) co_return;
    if (!delivery) {
        model->publish({}, failure);
        co_return;
    }
    // The list is taken out before the delivery is discarded, and tested for emptiness before it
    // is moved away.
    std::vector<ConnectedCalendar> list = delivery->snapshot().connectedCalendars;
    delivery->discard();
    const LoadState loaded = list.empty() ? LoadState::empty : LoadState::loaded;
    model->publish(std::move(list), loaded);
}

platform::Task<void> ConnectedCalendarsModel::requestAccess(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive) {
    // Both must agree: the model has published that access was not requested, and the provider
    // still has no decision.
    if (alive.expired() || model->state.value() != LoadState::accessNotRequested ||
        model->eventProvider_.accessState() != CalendarAccessState::notDetermined) {
        co_return;
    }
    [[maybe_unused]] const bool granted = co_await model->eventProvider_.requestAccess();
    if (alive.expired()) co_return;
    // Reads the state again instead of using the returned bool, which can't tell denied from
    // restricted.
    model->productTelemetry_.record(
        ProductUsageSignal::calendarAccessRequestFinished(outcomeOf(model->eventProvider_.accessState())));
    co_await requestRefresh(model, alive);
}

// The list goes first, so whoever sees the new state finds the calendars that belong to it.
void ConnectedCalendarsModel::publish(std::vector<ConnectedCalendar> list, LoadState newState) {
    calendars.set(std::move(list));
    state.set(newState);
}

}  // namespace pelorix
