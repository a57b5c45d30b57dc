#pragma once

#include "Pelorix/preferences/UrlOpener.h"

namespace pelorix::views {

// The desktop's handler through Qt (xdg-open and the portal under the hood).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override;
};

}  // namespace pelorix::views
