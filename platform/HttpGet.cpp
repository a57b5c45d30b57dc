#include "platform/HttpGet.h"

#include "platform/SharedModule.h"
#include "platform/http/CurlTransfer.h"

namespace pelorix::platform {

namespace {

// libcurl's CURLE_FAILED_INIT, the code a transfer that cannot be set up reports.
constexpr int transferNotSetUp = 2;

// Loaded once, on the first request from any thread; a module that cannot be loaded stays an
// error for the life of the process rather than being retried on every request.
const std::variant<HttpModuleEntry*, SharedModuleError>& transferEntry() {
    static const auto entry = loadModuleEntry<HttpModuleEntry>(httpModuleName, httpModuleEntry);
    return entry;
}

}  // namespace

HttpGetResult performHttpGet(const HttpGetRequest& request) {
    const auto& entry = transferEntry();
    if (const auto* error = std::get_if<SharedModuleError>(&entry)) {
        return HttpGetError{transferNotSetUp, "The transfer could not be set up: " + error->description()};
    }
    HttpGetResult result;
    std::get<HttpModuleEntry*>(entry)(&request, &result);
    return result;
}

HttpGetResult CurlHttpGet::get(const std::string& url) const {
    HttpGetRequest request;
    request.url = url;
    request.headers = {"Cache-Control: no-cache"};
    request.timeout = timeout_;
    request.maximumBodyBytes = maximumBodyBytes_;
    return performHttpGet(request);
}

}  // namespace pelorix::platform
