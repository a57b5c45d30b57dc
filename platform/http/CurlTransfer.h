#pragma once

#include "platform/HttpGet.h"

namespace pelorix::platform {

// The transfer itself, with libcurl. It lives in its own shared module (libpelorix-http.so) so
// that libcurl and its TLS and resolver libraries are loaded only when a first request is made;
// the module's one entry, `pelorix_http_perform`, calls this.
HttpGetResult performCurlTransfer(const HttpGetRequest& request);

// The entry's name and type, shared by the module and its loader.
inline constexpr const char* httpModuleName = "pelorix-http";
inline constexpr const char* httpModuleEntry = "pelorix_http_perform";
using HttpModuleEntry = void(const HttpGetRequest*, HttpGetResult*);

}  // namespace pelorix::platform
