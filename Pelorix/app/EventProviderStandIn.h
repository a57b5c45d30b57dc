#pragma once

namespace pelorix {

// The calendar subsystem's two interfaces as the application controller holds them, until that
// subsystem brings its system-backed provider: the date module asks the provider for events
// and reveals them through the revealer.
class EventRevealing {
public:
    virtual ~EventRevealing() = default;
};

class EventProvider {
public:
    virtual ~EventProvider() = default;
    // The provider itself when it can also reveal events.
    virtual EventRevealing* asEventRevealing() { return nullptr; }
};

// No calendar access on this system yet: no events, nothing to reveal.
class UnavailableEventProvider final : public EventProvider {};

// Reveals nothing: there is no calendar application to automate yet.
class SystemCalendarEventRevealer final : public EventRevealing {};

}  // namespace pelorix
