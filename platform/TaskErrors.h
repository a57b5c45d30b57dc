#pragma once

#include <exception>

namespace pelorix::platform {

// Thrown out of a co_await when the awaiting task was cancelled (sleeps, replies, explicit
// checks). A task that catches it should clean up and end.
struct TaskCancelled : std::exception {
    const char* what() const noexcept override { return "task cancelled"; }
};

// Thrown out of a co_await whose deadline passed before the awaited reply or work arrived.
struct TaskTimedOut : std::exception {
    const char* what() const noexcept override { return "timed out"; }
};

// The sending side of a reply was destroyed without sending anything.
struct ReplyAbandoned : std::exception {
    const char* what() const noexcept override { return "reply abandoned without an answer"; }
};

// A spawned task was destroyed before it finished: its queue went away with the task suspended,
// or nothing could ever resume it again.
struct TaskAbandoned : std::exception {
    const char* what() const noexcept override { return "task abandoned before it finished"; }
};

}  // namespace pelorix::platform
