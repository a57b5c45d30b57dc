#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Reply.h"
#include "platform/Task.h"

namespace pelorix {

// One subscriber's stream of "the calendar data may have changed" signals. Signals are counted,
// never dropped, so a slow reader loses none. The source keeps an EventChangeFeed and signals
// it; the reader awaits next(). Dropping the stream ends the subscription and runs the
// source's release step once. Main thread only.
class EventChangeStream {
public:
    class Feed;

    // A stream that has already ended.
    static EventChangeStream ended();
    // A live stream and the feed through which the source signals it. onRelease runs once,
    // when the reader drops the stream.
    static std::pair<EventChangeStream, std::shared_ptr<Feed>> make(std::function<void()> onRelease = {});

    EventChangeStream(EventChangeStream&&) noexcept = default;
    EventChangeStream& operator=(EventChangeStream&&) noexcept;
    ~EventChangeStream();

    // True for the next signal; false once the stream has ended and every signal was read.
    platform::Task<bool> next();

    class Feed {
    public:
        void signal();
        void finish();
        bool isEnded() const { return ended_; }

    private:
        friend class EventChangeStream;
        void wake();

        std::size_t pending_ = 0;
        bool ended_ = false;
        std::optional<platform::ReplySender<void>> waiter_;
        std::function<void()> onRelease_;
    };

private:
    explicit EventChangeStream(std::shared_ptr<Feed> feed) : feed_(std::move(feed)) {}
    void release();

    std::shared_ptr<Feed> feed_;
};

}  // namespace pelorix
