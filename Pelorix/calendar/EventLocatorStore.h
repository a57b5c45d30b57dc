#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Pelorix/calendar/CalendarEventIdentity.h"
#include "Pelorix/calendar/EventSnapshotDelivery.h"

namespace pelorix {

// Hands out short-lived identifiers for located events and keeps each one exactly as long as an
// unfinished delivery or the snapshot presented last holds it, so a shown event keeps its id
// across fetches and a reveal can find the store event again. Main thread only.
class EventLocatorStore {
public:
    using IdentifierSource = std::function<std::string()>;

    // Identifiers are fresh random UUIDs unless a test supplies its own source.
    explicit EventLocatorStore(IdentifierSource newIdentifier = {});

    // One identifier per locator, in order; a known locator keeps its identifier. Each distinct
    // identifier gains one pending delivery.
    std::vector<std::string> registerLocators(const std::vector<EventLocator>& locators);
    // Called once per registration with what became of its delivery.
    void finish(const std::vector<std::string>& identifiers, EventSnapshotDisposition disposition);
    std::optional<EventLocator> locator(const std::string& identifier) const;

    std::size_t issuedCount() const { return entries_.size(); }

private:
    struct Entry {
        EventLocator locator;
        int pendingSnapshotCount = 0;
    };

    void prune();

    IdentifierSource newIdentifier_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<EventLocator, std::string, EventLocatorHash> identifiersByLocator_;
    std::unordered_set<std::string> presented_;
};

}  // namespace pelorix
