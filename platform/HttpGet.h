#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace pelorix::platform {

struct HttpResponse {
    long status = 0;
    std::string body;
};

// A failed transfer: the transport's own code (a CURLcode) and a readable message.
struct HttpGetError {
    int code = 0;
    std::string message;
};

using HttpGetResult = std::variant<HttpResponse, HttpGetError>;

// One plain GET, blocking: call it from a worker thread, never from the main thread.
class HttpGetting {
public:
    virtual ~HttpGetting() = default;
    virtual HttpGetResult get(const std::string& url) const = 0;
};

// One GET as libcurl performs it: no cookie engine and no cache; the body limit is enforced while
// receiving, so a longer answer ends the transfer instead of being buffered.
struct HttpGetRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::chrono::milliseconds timeout{30'000};
    std::size_t maximumBodyBytes = 1 << 20;
    // Allowed schemes, for the first request and any redirect ("https" or "http,https").
    std::string protocols = "http,https";
    bool followsRedirects = true;
    // Trust only this PEM file's certificates instead of the system's; tests use their own.
    std::optional<std::string> certificateAuthorityFile;
    // Ends the transfer early when stop is requested.
    std::stop_token cancellation;
    // When present, the request is a POST of exactly these bytes (with the headers above).
    std::optional<std::string> postBody;
};

// Blocking: call it from a worker thread, never from the main thread. TLS peers are always
// verified.
HttpGetResult performHttpGet(const HttpGetRequest& request);

// libcurl: http and https only (redirects too), no cookies, no cache, bounded time and size.
class CurlHttpGet final : public HttpGetting {
public:
    explicit CurlHttpGet(std::chrono::seconds timeout = std::chrono::seconds(30), std::size_t maximumBodyBytes = 1 << 20)
        : timeout_(timeout), maximumBodyBytes_(maximumBodyBytes) {}

    HttpGetResult get(const std::string& url) const override;

private:
    std::chrono::seconds timeout_;
    std::size_t maximumBodyBytes_;
};

}  // namespace pelorix::platform
