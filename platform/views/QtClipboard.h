#pragma once

#include "platform/Clipboard.h"

namespace pelorix::platform::views {

// The application's clipboard through Qt.
class QtClipboard final : public Clipboard {
public:
    void copyPlainText(const std::string& text) override;

    static QtClipboard& shared();
};

}  // namespace pelorix::platform::views
