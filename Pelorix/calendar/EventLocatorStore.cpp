/*
 * Maps event locators to identifiers and back, and drops a pair once nothing holds it.
 * registerLocators() adds a pending count to the identifiers of a batch, and finish() takes it
 * back when given the same list. The two maps must change together, because a locator left in just
 * one of them would resolve to an identifier that no longer has an entry.
 */
#include "Pelorix/calendar/EventLocatorStore.h"

#include "platform/Uuid.h"

namespace pelorix {
namespace {

std::unordered_set<std::string> distinctOf(const std::vector<std::string>& identifiers) {
    return {identifiers.begin(), identifiers.end()};
}

}  // namespace

EventLocatorStore::EventLocatorStore(IdentifierSource newIdentifier) : newIdentifier_(std::move(newIdentifier)) {
    if (!newIdentifier_) {
        newIdentifier_ = [] { return platform::Uuid::random().string(); };
    }
}

std::vector<std::string> EventLocatorStore::registerLocators(const std::vector<EventLocator>& locators) {
    std::vector<std::string> identifiers;
    identifiers.reserve(locators.size());
    for (const EventLocator& locator : locators) {
        auto known = identifiersByLocator_.find(locator);
        if (known != identifiersByLocator_.end()) {
            identifiers.push_back(known->second);
            continue;
        }
        std::string identifier = newIdentifier_();
        entries_.emplace(identifier, Entry{locator, 0});
        identifiersByLocator_.emplace(locator, identifier);
        identifiers.push_back(std::move(identifier));
    }
    // Duplicates count once, as they do in finish(): a batch of a, a, b adds one to a and one to
    // b.
    for (const std::string& identifier : distinctOf(identifiers)) {
        ++entries_.at(identifier).pendingSnapshotCount;
    }
    return identifiers;
}

void EventLocatorStore::finish(const std::vector<std::string>& identifiers, EventSnapshotDisposition disposition) {
    std::unordered_set<std::string> stillIssued;
    for (const std::string& identifier : distinctOf(identifiers)) {
        auto entry = entries_.find(identifier);
        if (entry == entries_.end()) {
            continue;
        }
        if (entry->second.pendingSnapshotCount > 0) {
            --entry->second.pendingSnapshotCount;
        }
        // Identifiers without an entry were skipped above, so the presented set names only entries
        // that exist.
        stillIssued.insert(identifier);
    }
    if (disposition == EventSnapshotDisposition::presented) {
        // The new set replaces the old one, so an event shown before but absent now loses its hold
        // and is pruned below unless a delivery is still pending for it.
        presented_ = std::move(stillIssued);
    }
    prune();
}

std::optional<EventLocator> EventLocatorStore::locator(const std::string& identifier) const {
    auto entry = entries_.find(identifier);
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    return entry->second.locator;
}

void EventLocatorStore::prune() {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->second.pendingSnapshotCount == 0 && !presented_.contains(entry->first)) {
            // The reverse mapping goes first, because its key is read from the entry that the next
            // line destroys.
            identifiersByLocator_.erase(entry->second.locator);
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace pelorix
