#pragma once

#include <string>

namespace pelorix {

// Opens a link with the desktop's handler for its scheme (the mail program for mailto:).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the desktop could not open it.
    virtual bool open(const std::string& url) = 0;
};

}  // namespace pelorix
