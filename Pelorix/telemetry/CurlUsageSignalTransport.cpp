#include "Pelorix/telemetry/CurlUsageSignalTransport.h"

#include <algorithm>
#include <variant>

#include "platform/Background.h"
#include "platform/HttpGet.h"

namespace pelorix {

namespace {

constexpr auto transferTimeout = std::chrono::seconds(15);

// The host of "scheme://host[:port]/...", lower-cased.
std::string hostOf(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos) return {};
    const auto hostStart = start + 3;
    const auto end = url.find_first_of(":/?#", hostStart);
    std::string host = url.substr(hostStart, end == std::string::npos ? std::string::npos : end - hostStart);
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return host;
}

}  // namespace

std::string CurlUsageSignalTransport::allowedProtocols(const std::string& url) {
    const auto host = hostOf(url);
    // An address with user information is never treated as loopback: "http://127.0.0.1@x" names x.
    const bool hasUserInfo = url.find('@') != std::string::npos;
    return !hasUserInfo && (host == "127.0.0.1" || host == "localhost") ? "http,https" : "https";
}

platform::Task<UsageSignalHttpResponse> CurlUsageSignalTransport::send(UsageSignalHttpRequest request) {
    platform::HttpGetRequest transfer;
    transfer.url = request.url;
    transfer.headers = request.headers;
    transfer.postBody = std::move(request.body);
    transfer.protocols = allowedProtocols(request.url);
    transfer.followsRedirects = false;
    transfer.timeout = std::min<std::chrono::milliseconds>(request.timeout, transferTimeout);
    transfer.maximumBodyBytes = 64 * 1024;
    transfer.certificateAuthorityFile = certificateAuthorityFile_;
    // Named first: a lambda written inside the co_await operand would lose its captures.
    auto work = [transfer](std::stop_token stop) mutable {
        transfer.cancellation = stop;
        return platform::performHttpGet(transfer);
    };
    auto result = co_await platform::runInBackground(workers_, std::move(work));
    if (const auto* error = std::get_if<platform::HttpGetError>(&result)) {
        throw UsageSignalTransportError{error->code, error->message};
    }
    auto& response = std::get<platform::HttpResponse>(result);
    // libcurl reports status 0 when what came back was not an HTTP answer.
    co_return UsageSignalHttpResponse{response.status > 0 ? std::optional<long>(response.status) : std::nullopt,
                                      std::move(response.body)};
}

}  // namespace pelorix
