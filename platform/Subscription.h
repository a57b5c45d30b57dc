#pragma once

#include <functional>
#include <utility>

namespace pelorix::platform {

// An RAII registration: destroying it (or calling cancel()) ends the registration. Move-only;
// an empty Subscription does nothing. The cancel action must be safe to run after its source
// is gone (sources hand out actions that hold their state weakly).
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto action = std::exchange(cancel_, nullptr)) {
            action();
        }
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

}  // namespace pelorix::platform
