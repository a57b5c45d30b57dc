#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>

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
