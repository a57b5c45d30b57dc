/*
 * Passes change signals from a source to one awaiting reader through a shared Feed that holds the
 * signal count, the end flag and the parked waiter. signal() and finish() update that state before
 * waking the reader, and next() checks it again after each wake. Releasing the stream ends the
 * feed from the reader's side.
 */
#include "Pelorix/calendar/EventChangeStream.h"

#include <utility>

namespace pelorix {

EventChangeStream EventChangeStream::ended() {
    auto feed = std::make_shared<Feed>();
    feed->ended_ = true;
    return EventChangeStream(std::move(feed));
}

std::pair<EventChangeStream, std::shared_ptr<EventChangeStream::Feed>> EventChangeStream::make(
    std::function<void()> onRelease) {
    auto feed = std::make_shared<Feed>();
    feed->onRelease_ = std::move(onRelease);
    return {EventChangeStream(feed), feed};
}

EventChangeStream& EventChangeStream::operator=(EventChangeStream&& other) noexcept {
    if (this != &other) {
        release();
        feed_ = std::move(other.feed_);
    }
    return *this;
}

EventChangeStream::~EventChangeStream() { release(); }

void EventChangeStream::release() {
    if (!feed_) {
        return;
    }
    feed_->ended_ = true;
    feed_->waiter_.reset();
    // Taking the callback out before calling it keeps it to one run.
    if (auto onRelease = std::exchange(feed_->onRelease_, nullptr)) {
        onRelease();
    }
    feed_.reset();
}

platform::Task<bool> EventChangeStream::next() {
    // The coroutine holds its own reference, so it can still read the feed after the stream has
    // let go of it.
    std::shared_ptr<Feed> feed = feed_;
    while (feed) {
        // Pending signals are read before the end flag: two signals followed by finish() give
        // true, true, false.
        if (feed->pending_ > 0) {
            --feed->pending_;
            co_return true;
        }
        if (feed->ended_) {
            co_return false;
        }
        auto [sender, reply] = platform::makeReply<void>();
        feed->waiter_.emplace(std::move(sender));
        try {
            co_await reply.receive();
        } catch (const platform::ReplyAbandoned&) {
            // The stream was released while waiting: loop round to report the end.
        }
    }
    co_return false;
}

void EventChangeStream::Feed::signal() {
    if (ended_) {
        return;
    }
    ++pending_;
    wake();
}

void EventChangeStream::Feed::finish() {
    ended_ = true;
    wake();
}

void EventChangeStream::Feed::wake() {
    if (waiter_) {
        auto waiter = std::move(*waiter_);
        // Emptied before send(), so a waiter parked by a reader that resumes inside send() is not
        // cleared.
        waiter_.reset();
        waiter.send();
    }
}

}  // namespace pelorix
