#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Pelorix/network/PublicNetworkStatus.h"
#include "platform/TaskHandle.h"

namespace pelorix {

namespace platform {
class MainQueue;
class WorkerThreads;
}  // namespace platform

// The public address as an echo service reports it: an HTTPS GET of the endpoint with the query
// format=json, "Accept: application/json", no cookies, no cache, a 10 s time-out and at most 1024
// bytes of body; a status from 200 to 299 and a JSON object whose "ip" is an address. Anything
// else (including an endpoint that is not https) gives nothing. Blocking; runs on a worker.
struct EchoServiceRequest {
    std::string endpoint;
    std::chrono::milliseconds timeout{10'000};
    // Tests trust their own certificate; the program the system's.
    std::optional<std::string> certificateAuthorityFile;

    static constexpr std::size_t maximumBodyBytes = 1024;

    std::optional<std::string> operator()(std::stop_token cancellation) const;
    // The endpoint with format=json added, or none when it is not an https address.
    std::optional<std::string> url() const;
};

// Asks the echo service once when started, then one refresh interval after each delivered
// result, until stopped. The loop runs on the main queue; each request runs on a worker. A run
// is identified by its generation: a result that arrives after stop() or a restart is dropped.
class CurlPublicNetworkStatusLookup final : public PublicNetworkStatusLookingUp {
public:
    using Request = std::function<std::optional<std::string>(std::stop_token)>;

    CurlPublicNetworkStatusLookup(platform::MainQueue& mainQueue, platform::WorkerThreads& workers, Request request,
                                  std::chrono::seconds refreshInterval = std::chrono::seconds(300));
    ~CurlPublicNetworkStatusLookup() override;

    void start(Update update) override;
    void stop() override;

    std::uint64_t runGeneration() const { return *runGeneration_; }

private:
    platform::MainQueue& mainQueue_;
    platform::WorkerThreads& workers_;
    Request request_;
    std::chrono::seconds refreshInterval_;
    platform::TaskHandle lookupTask_;
    // Shared with the loop, which holds it weakly: the lookup's disappearance ends the loop.
    std::shared_ptr<std::uint64_t> runGeneration_;
};

}  // namespace pelorix
