#pragma once

#include <string>

namespace pelorix::platform {

// The desktop's clipboard, for plain text only. Main thread only; a refused write is not reported.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Clears what the clipboard held and puts the text there, nothing else.
    virtual void copyPlainText(const std::string& text) = 0;
};

}  // namespace pelorix::platform
