#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace pelorix {

// The once-a-day events outrank ordinary interaction events when the queue is full.
enum class UsageSignalPriority { productInteraction, dailyActivity };

// Events waiting to be sent, in arrival order, at most `capacity` of them. Memory only: what is
// still queued when the program quits is lost.
template <class Element>
class BoundedUsageSignalQueue {
public:
    struct Entry {
        Element element;
        UsageSignalPriority priority;
    };

    BoundedUsageSignalQueue(std::size_t capacity, std::size_t maximumBatchSize)
        : capacity_(capacity), maximumBatchSize_(maximumBatchSize) {}

    // The first `protectedCount` entries are on the wire and are never evicted. When full, the
    // new element replaces the oldest unprotected entry of the lowest priority if that priority
    // is lower than its own, and is dropped otherwise. Returns whether it was queued.
    bool append(Element element, UsageSignalPriority priority, std::size_t protectedCount) {
        assert(protectedCount <= entries_.size());
        if (entries_.size() < capacity_) {
            entries_.push_back({std::move(element), priority});
            return true;
        }
        const auto unprotected = entries_.begin() + static_cast<std::ptrdiff_t>(protectedCount);
        if (unprotected == entries_.end()) return false;
        const auto lowest = std::min_element(unprotected, entries_.end(), [](const Entry& a, const Entry& b) {
                                return a.priority < b.priority;
                            })->priority;
        if (!(lowest < priority)) return false;
        entries_.erase(
            std::find_if(unprotected, entries_.end(), [lowest](const Entry& e) { return e.priority == lowest; }));
        entries_.push_back({std::move(element), priority});
        return true;
    }

    // The elements of the next batch, in order.
    std::vector<Element> batch() const {
        const auto size = std::min(entries_.size(), maximumBatchSize_);
        std::vector<Element> elements;
        elements.reserve(size);
        for (std::size_t i = 0; i < size; ++i) elements.push_back(entries_[i].element);
        return elements;
    }

    void removeFirst(std::size_t count) {
        entries_.erase(entries_.begin(),
                       entries_.begin() + static_cast<std::ptrdiff_t>(std::min(count, entries_.size())));
    }
    void removeAll() { entries_.clear(); }

    std::size_t count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    std::size_t capacity() const { return capacity_; }
    std::size_t maximumBatchSize() const { return maximumBatchSize_; }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::size_t capacity_;
    std::size_t maximumBatchSize_;
    std::vector<Entry> entries_;
};

}  // namespace pelorix
