/*
 * Fetches a public address from an HTTPS echo service and reports it repeatedly from a coroutine
 * spawned on the main queue. start() retires the earlier run, then gives the loop copies of the
 * request and interval, its generation number and a weak reference to the shared counter. The loop
 * holds no pointer to the lookup; that counter and the cancellation tell it when to end. A failed
 * request yields an empty optional, which is delivered like an address.
 */
#include "Pelorix/network/CurlPublicNetworkStatusLookup.h"

#include <variant>

#include "platform/Background.h"
#include "platform/HttpGet.h"
#include "platform/Sleep.h"

namespace pelorix {

namespace {

// A coroutine: everything it needs comes in by value.
platform::Task<void> refreshLoop(std::weak_ptr<std::uint64_t> lookupGeneration, std::uint64_t generation,
                                 CurlPublicNetworkStatusLookup::Request request, std::chrono::seconds interval,
                                 PublicNetworkStatusLookingUp::Update update, platform::WorkerThreads* workers) {
    const std::stop_token cancellation = co_await platform::currentCancellation();
    for (;;) {
        if (cancellation.stop_requested()) co_return;
        const std::function<std::optional<std::string>(std::stop_token)> ask = request;
        const auto address = co_await platform::runInBackground(*workers, ask);
        const auto current = lookupGeneration.lock();
        // A run can end while its request is out: by cancellation, by the lookup's destruction
        // (lock() gives null) or by a newer generation. A loop started as 1 finds 2 after stop()
        // and drops its answer.
        if (cancellation.stop_requested() || !current || *current != generation) co_return;
        update(address);
        try {
            co_await platform::sleepFor(interval);
        } catch (const platform::TaskCancelled&) {
            co_return;
        }
    }
}

}  // namespace

std::optional<std::string> EchoServiceRequest::url() const {
    if (endpoint.rfind("https://", 0) != 0) return std::nullopt;
    // The fragment must go, or the parameter would land behind the # and outside the query:
    // x?v=4#top becomes x?v=4&format=json. Without a # the whole string is kept.
    const auto fragment = endpoint.find('#');
    const std::string base = endpoint.substr(0, fragment);
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "format=json";
}

std::optional<std::string> EchoServiceRequest::operator()(std::stop_token cancellation) const {
    const auto address = url();
    if (!address) return std::nullopt;
    platform::HttpGetRequest get;
    get.url = *address;
    get.headers = {"Accept: application/json"};
    get.timeout = timeout;
    get.maximumBodyBytes = maximumBodyBytes;
    get.protocols = "https";
    get.certificateAuthorityFile = certificateAuthorityFile;
    get.cancellation = std::move(cancellation);
    const auto result = platform::performHttpGet(get);
    const auto* response = std::get_if<platform::HttpResponse>(&result);
    if (!response || response->status < 200 || response->status > 299) return std::nullopt;
    return publicIPAddressFromEchoBody(response->body);
}

CurlPublicNetworkStatusLookup::CurlPublicNetworkStatusLookup(platform::MainQueue& mainQueue,
                                                             platform::WorkerThreads& workers, Request request,
                                                             std::chrono::seconds refreshInterval)
    : mainQueue_(mainQueue), workers_(workers), request_(std::move(request)), refreshInterval_(refreshInterval),
      runGeneration_(std::make_shared<std::uint64_t>(0)) {}

CurlPublicNetworkStatusLookup::~CurlPublicNetworkStatusLookup() {
    lookupTask_.cancel();
}

void CurlPublicNetworkStatusLookup::start(Update update) {
    // stop() must come first: it raises the counter, and the new loop has to receive the raised
    // value or it would drop its first result as stale.
    stop();
    lookupTask_ = platform::spawn(mainQueue_, refreshLoop(runGeneration_, *runGeneration_, request_, refreshInterval_,
                                                         std::move(update), &workers_));
}

void CurlPublicNetworkStatusLookup::stop() {
    ++*runGeneration_;
    lookupTask_.cancel();
    lookupTask_ = {};
}

}  // namespace pelorix
