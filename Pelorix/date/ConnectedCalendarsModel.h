#pragma once

#include <memory>
#include <vector>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/calendar/EventProvider.h"
#include "platform/MainQueue.h"
#include "platform/Published.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix {

class ProductTelemetry;

// The calendars connected to the system, for the date settings page: the list and whether it
// could be read. It reads the list when observation starts and again on every change of the
// calendar store; refresh requests that arrive while one runs are folded into one follow-up.
// Main thread only.
class ConnectedCalendarsModel {
public:
    enum class LoadState { loading, accessNotRequested, accessDenied, empty, failed, loaded };

    ConnectedCalendarsModel(EventProvider& eventProvider, ProductTelemetry& productTelemetry,
                            platform::MainQueue& mainQueue);
    ~ConnectedCalendarsModel();
    ConnectedCalendarsModel(const ConnectedCalendarsModel&) = delete;
    ConnectedCalendarsModel& operator=(const ConnectedCalendarsModel&) = delete;

    // The list is always published before the state, so a state observer sees the matching list.
    // It is empty unless the state is loaded.
    platform::Published<LoadState> state{LoadState::loading};
    platform::Published<std::vector<ConnectedCalendar>> calendars;

    // Starts the observation task unless one is kept (also a finished one, until stopObserving()).
    void startObserving();
    // Cancels the observation; a refresh already running still publishes its result.
    void stopObserving();
    bool hasObservation() const { return static_cast<bool>(observation_); }

    // Asks for calendar access when nobody was asked yet, records the outcome and refreshes;
    // does nothing at all otherwise.
    platform::Task<void> requestAccess();
    // The same, started on the main queue; for a button.
    void startAccessRequest();

    bool isRefreshing() const { return isRefreshing_; }

private:
    static platform::Task<void> observe(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive);
    static platform::Task<void> requestRefresh(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive);
    static platform::Task<void> refresh(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive);
    static platform::Task<void> requestAccess(ConnectedCalendarsModel* model, std::weak_ptr<bool> alive);
    void publish(std::vector<ConnectedCalendar> list, LoadState newState);

    EventProvider& eventProvider_;
    ProductTelemetry& productTelemetry_;
    platform::MainQueue& mainQueue_;
    std::shared_ptr<bool> alive_;
    platform::TaskHandle observation_;
    bool isRefreshing_ = false;
    bool needsAnotherRefresh_ = false;
};

}  // namespace pelorix
