#pragma once

// A one-shot reply: the answer to a request that comes from elsewhere (a socket reader, a
// callback, another thread). Any thread may send; the task awaiting it resumes on its own
// main queue.
//
//   auto [sender, reply] = makeReply<Status>();
//   connection.request(message, std::move(sender));      // calls sender.send(status) later
//   Status status = co_await reply.receive(deadline);     // TaskTimedOut after the deadline
//
// A sender destroyed without sending fails the reply with ReplyAbandoned, so a request whose
// answer got lost ends instead of hanging. Only the first send/fail counts.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Clock.h"
#include "platform/Task.h"
#include "platform/TaskErrors.h"
#include "platform/TaskRuntime.h"

namespace pelorix::platform {

namespace detail {

template <typename T>
using ReplyValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct ReplyState {
    std::mutex mutex;
    std::optional<std::variant<ReplyValue<T>, std::exception_ptr>> outcome;
    std::shared_ptr<Suspension> waiter;

    bool settle(std::variant<ReplyValue<T>, std::exception_ptr> result) {
        std::shared_ptr<Suspension> toWake;
        {
            std::lock_guard lock(mutex);
            if (outcome) {
                return false;
            }
            outcome.emplace(std::move(result));
            toWake = std::move(waiter);
        }
        if (toWake) {
            toWake->resolve(WakeReason::ready);
        }
        return true;
    }
};

}  // namespace detail

template <typename T>
class ReplySender {
public:
    explicit ReplySender(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender() { abandon(); }

    // Any thread. False when a reply was already sent.
    template <typename U = T>
    requires(!std::is_void_v<U>) bool send(U value) {
        return state_ && state_->settle(detail::ReplyValue<T>(std::move(value)));
    }
    template <typename U = T>
    requires std::is_void_v<U>
    bool send() { return state_ && state_->settle(std::monostate{}); }
    bool fail(std::exception_ptr error) { return state_ && state_->settle(std::move(error)); }

private:
    void abandon() {
        if (state_) {
            state_->settle(std::make_exception_ptr(ReplyAbandoned{}));
            state_.reset();
        }
    }

    std::shared_ptr<detail::ReplyState<T>> state_;
};

template <typename T>
class Reply {
public:
    explicit Reply(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<detail::ReplyState<T>> state, std::optional<ContinuousInstant> deadline)
            : state_(std::move(state)), deadline_(deadline) {}

        bool await_ready() {
            std::lock_guard lock(state_->mutex);
            return state_->outcome.has_value();
        }

        template <typename P>
        bool await_suspend(std::coroutine_handle<P> task) {
            auto& context = detail::contextOf(task);
            if (context.token.stop_requested()) {
                reason_ = detail::WakeReason::cancelled;
                return false;
            }
            auto suspension = std::make_shared<detail::Suspension>(context, task, &reason_);
            {
                std::lock_guard lock(state_->mutex);
                if (state_->outcome) {
                    return false;  // answered meanwhile, from another thread
                }
                state_->waiter = suspension;
            }
            queue_ = context.queue;
            if (deadline_) {
                timer_ =
                    queue_->schedule(*deadline_, [suspension] { suspension->resolve(detail::WakeReason::timedOut); });
            }
            onCancel_.emplace(context.token, detail::CancelHook{suspension});
            return true;
        }

        T await_resume() {
            onCancel_.reset();
            if (queue_ && deadline_) {
                queue_->cancel(timer_);
            }
            std::optional<std::variant<detail::ReplyValue<T>, std::exception_ptr>> outcome;
            {
                std::lock_guard lock(state_->mutex);
                state_->waiter.reset();
                if (reason_ == detail::WakeReason::ready) {
                    outcome = std::move(state_->outcome);
                }
            }
            if (reason_ == detail::WakeReason::cancelled) {
                throw TaskCancelled{};
            }
            if (reason_ == detail::WakeReason::timedOut) {
                throw TaskTimedOut{};
            }
            if (auto* error = std::get_if<std::exception_ptr>(&*outcome)) {
                std::rethrow_exception(*error);
            }
            if constexpr (!std::is_void_v<T>) {
                return std::move(std::get<0>(*outcome));
            }
        }

    private:
        std::shared_ptr<detail::ReplyState<T>> state_;
        std::optional<ContinuousInstant> deadline_;
        detail::WakeReason reason_ = detail::WakeReason::ready;
        MainQueue* queue_ = nullptr;
        MainQueue::TimerId timer_ = 0;
        std::optional<std::stop_callback<detail::CancelHook>> onCancel_;
    };

    // Awaits the reply; observes the task's cancellation (TaskCancelled). A reply is received
    // once: awaiting it again after it arrived is a programming error.
    Awaiter receive() const { return Awaiter(state_, std::nullopt); }
    // The same with a deadline on the queue's clock: TaskTimedOut when it passes first. A reply
    // that arrives afterwards is dropped.
    Awaiter receive(ContinuousInstant deadline) const { return Awaiter(state_, deadline); }
    Awaiter operator co_await() const { return receive(); }

private:
    std::shared_ptr<detail::ReplyState<T>> state_;
};

template <typename T>
struct ReplyPair {
    ReplySender<T> sender;
    Reply<T> reply;
};

template <typename T>
ReplyPair<T> makeReply() {
    auto state = std::make_shared<detail::ReplyState<T>>();
    return ReplyPair<T>{ReplySender<T>(state), Reply<T>(state)};
}

}  // namespace pelorix::platform
