/*
 * Performs one blocking HTTP request with libcurl and answers with either a response or an error.
 * The request's settings are copied into an easy handle, the body is gathered by append under a
 * size limit, and the progress callback polls the stop token so that a running transfer can be
 * cancelled. The exported C function at the end hands the same work to the module's loader.
 */
#include "platform/http/CurlTransfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace pelorix::platform {

namespace {

struct Download {
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
};

// Taking fewer bytes than offered makes libcurl stop. With a limit of 1000 and 900 bytes held, a
// chunk of 200 would make 1100, so none of it is kept; a body of exactly 1000 passes.
std::size_t append(char* data, std::size_t size, std::size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    if (download.body.size() + bytes > download.limit) {
        download.tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    download.body.append(data, bytes);
    return bytes;
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A nonzero answer makes libcurl abort the transfer, which then ends as an ordinary curl error.
int continueUnlessStopped(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

}  // namespace

HttpGetResult performCurlTransfer(const HttpGetRequest& request) {
    initialiseOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) return HttpGetError{CURLE_FAILED_INIT, "The transfer could not be set up."};
    CURL* curl = handle.get();

    Download download;
    download.limit = request.maximumBodyBytes;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    for (const auto& header : request.headers) {
        // On failure the old list stays intact and is still owned by headers, so the early return
        // frees it.
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (!grown) return HttpGetError{CURLE_OUT_OF_MEMORY, "The request could not be set up."};
        // Appending usually returns the same head, so ownership is given up first; reset alone
        // would free the list it had just been handed.
        headers.release();
        headers.reset(grown);
    }

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followsRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Keeps libcurl from using signals for time-outs, which would affect the whole process when
    // transfers run on threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.certificateAuthorityFile) curl_easy_setopt(curl, CURLOPT_CAINFO, request.certificateAuthorityFile->c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (request.postBody) {
        // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so
        // the request must stay alive until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody->data());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    // The progress callback is called only while this option is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &continueUnlessStopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request.cancellation);

    const CURLcode code = curl_easy_perform(curl);
    // Checked before the code, since libcurl reports its own general write error for the same
    // event.
    if (download.tooLarge) return HttpGetError{CURLE_WRITE_ERROR, "The response is too large."};
    if (code != CURLE_OK) return HttpGetError{code, curl_easy_strerror(code)};
    // A status such as 404 is still a response here, not an error.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return HttpResponse{status, std::move(download.body)};
}

}  // namespace pelorix::platform

// C linkage keeps the symbol name unmangled, so it can be found by name in the module.
extern "C" __attribute__((visibility("default"))) void pelorix_http_perform(const pelorix::platform::HttpGetRequest* request,
                                                                              pelorix::platform::HttpGetResult* result) {
    *result = pelorix::platform::performCurlTransfer(*request);
}
