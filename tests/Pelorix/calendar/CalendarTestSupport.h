/*
 * Gives the calendar tests their shared vocabulary: times as whole minutes, ready-made calendars
 * and events, and a way to run a coroutine to its result from ordinary test code. A task is
 * spawned on the manual queue, the queue runs until it is idle, and the result or error is then
 * handed to the test.
 */
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "Pelorix/calendar/Event.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix::calendar_test {

inline CalendarInstant at(int minutes) { return CalendarInstant{} + std::chrono::minutes(minutes); }
inline DateInterval span(int from, int to) { return {at(from), at(to)}; }

inline ConnectedCalendar calendarNamed(std::string id, std::string title = "Work") {
    return {std::move(id), std::move(title), "Account", EventColor{0.1, 0.2, 0.3, 1}};
}

inline Event eventBetween(std::string id, int from, int to, ConnectedCalendar calendar = calendarNamed("c1")) {
    return {std::move(id), "Meeting", at(from), at(to), false, std::move(calendar), std::nullopt};
}

template <typename T>
platform::Task<void> storeResult(platform::Task<T> task, std::optional<T>* result) {
    // `result` must outlive the task. If the task throws, it stays empty and the error is found in
    // the spawned handle.
    result->emplace(co_await std::move(task));
}

// Runs a task to its end on the queue and returns its result; a throwing task's error comes out here.
template <typename T>
T runToEnd(platform::ManualMainQueue& queue, platform::Task<T> task) {
    std::optional<T> result;
    platform::TaskHandle handle = platform::spawn(queue, storeResult(std::move(task), &result));
    queue.runUntilIdle();
    // Checked before `result`, which is empty after an error too and would otherwise be reported
    // as a task still waiting.
    if (handle.error()) {
        std::rethrow_exception(handle.error());
    }
    if (!result) {
        throw std::logic_error("the task is still waiting");
    }
    return std::move(*result);
}

// A void task leaves no result to test for, so one that is still suspended makes this return
// without an error.
inline void runToEnd(platform::ManualMainQueue& queue, platform::Task<void> task) {
    platform::TaskHandle handle = platform::spawn(queue, std::move(task));
    queue.runUntilIdle();
    if (handle.error()) {
        std::rethrow_exception(handle.error());
    }
}

}  // namespace pelorix::calendar_test
