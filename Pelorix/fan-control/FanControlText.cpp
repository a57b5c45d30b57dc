/*
 * Lists the trimmable white space as whole strings rather than single bytes, because characters
 * such as U+00A0 take several bytes in UTF-8, and leaves the cutting to trimmedOf.
 */
#include "Pelorix/fan-control/FanControlText.h"

#include <array>

#include "Pelorix/readers/UTF8Text.h"

namespace pelorix {

std::string_view trimmedWhitespace(std::string_view text) {
    static constexpr std::array<std::string_view, 11> spaces{" ",      "\t",     "\n",     "\v",     "\f",    "\r",
                                                             "\u0085", "\u00A0", "\u2028", "\u2029", "\u3000"};
    return trimmedOf(text, spaces);
}

}  // namespace pelorix
