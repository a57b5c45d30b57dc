#pragma once

#include <string_view>

namespace pelorix {

// The text without the white space and line breaks at both ends: the ASCII ones and the Unicode
// next-line, no-break, line, paragraph and ideographic spaces that a pasted value may carry.
std::string_view trimmedWhitespace(std::string_view text);

inline bool isBlankText(std::string_view text) {
    return trimmedWhitespace(text).empty();
}

}  // namespace pelorix
