#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelorix {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// The bytes with every sequence that is not UTF-8 replaced by U+FFFD. Process names are bytes the
// process chose (prctl(PR_SET_NAME)), but everything that shows or prints them needs text.
std::string repairedUTF8(std::string_view bytes);

// The text on one line, with every control character and line or paragraph separator written as
// a visible escape: "\n", "\t", "\r", "\x1B" for the other C0 controls and DEL, "\u0085" for
// the C1 controls, "\u2028" and "\u2029". Process names may hold any of them; a list shows each
// name on one line. The text must be UTF-8.
std::string withVisibleControlCharacters(std::string_view text);

// The text without any of `characters` (each one UTF-8 sequence) at its start or its end.
std::string_view trimmedOf(std::string_view text, std::span<const std::string_view> characters);

}  // namespace pelorix
