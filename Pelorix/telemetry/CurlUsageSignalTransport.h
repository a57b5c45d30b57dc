#pragma once

#include <optional>
#include <string>

#include "Pelorix/telemetry/UsageSignalTransport.h"

namespace pelorix::platform {
class WorkerThreads;
}

namespace pelorix {

// libcurl on a worker thread: TLS peers verified, no cookies, no stored credentials (no .netrc),
// no cache, no redirects, 15-second limit. Plain http is allowed only to the loopback host, where
// a test build points its analytics origin; everything else must be https. A transfer that
// fails throws, and a cancelled task ends its transfer early.
class CurlUsageSignalTransport final : public UsageSignalTransporting {
public:
    explicit CurlUsageSignalTransport(platform::WorkerThreads& workers,
                                      std::optional<std::string> certificateAuthorityFile = std::nullopt)
        : workers_(workers), certificateAuthorityFile_(std::move(certificateAuthorityFile)) {}

    platform::Task<UsageSignalHttpResponse> send(UsageSignalHttpRequest request) override;

    // "http,https" for a loopback address, "https" for any other.
    static std::string allowedProtocols(const std::string& url);

private:
    platform::WorkerThreads& workers_;
    std::optional<std::string> certificateAuthorityFile_;
};

// The transfer failed before any answer arrived.
struct UsageSignalTransportError {
    int code = 0;
    std::string message;
};

}  // namespace pelorix
