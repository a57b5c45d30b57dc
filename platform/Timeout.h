#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/Clock.h"
#include "platform/Reply.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {

namespace detail {

template <typename T>
Task<void> forwardInto(Task<T> work, ReplySender<T> sender) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            sender.send();
        } else {
            sender.send(co_await std::move(work));
        }
    } catch (...) {
        sender.fail(std::current_exception());
    }
}

// Cancels the raced work when the awaiting task leaves early (time-out or its own
// cancellation); harmless once the work has ended.
struct CancelOnExit {
    TaskHandle work;
    ~CancelOnExit() { work.cancel(); }
};

}  // namespace detail

// Runs `work` with a deadline on the queue's clock: its result, or TaskTimedOut when the
// deadline passes first, in which case the work is cancelled and its late result dropped.
// The awaiting task's cancellation cancels the work too and throws TaskCancelled at once.
template <typename T>
Task<T> withDeadline(ContinuousInstant deadline, Task<T> work) {
    auto [sender, reply] = makeReply<T>();
    MainQueue& queue = co_await currentQueue();
    detail::CancelOnExit guard{spawn(queue, detail::forwardInto(std::move(work), std::move(sender)))};
    co_return co_await reply.receive(deadline);
}

template <typename T>
Task<T> withTimeout(ContinuousDuration timeout, Task<T> work) {
    MainQueue& queue = co_await currentQueue();
    co_return co_await withDeadline(queue.clock().now() + timeout, std::move(work));
}

}  // namespace pelorix::platform
