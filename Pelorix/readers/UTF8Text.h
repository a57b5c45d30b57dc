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

// The text without any of `characters` (each one UTF-8 sequence) at its start or its end.
std::string_view trimmedOf(std::string_view text, std::span<const std::string_view> characters);

}  // namespace pelorix
