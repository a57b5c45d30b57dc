/*
 * Checks, repairs, trims and escapes UTF-8 text by working directly on its bytes. isValidUTF8 and
 * repairedUTF8 both step through the text with validSequenceLength, so they agree on what counts
 * as valid. trimmedOf returns a view into its argument, whose bytes must outlive the result, while
 * repairing and escaping build new strings.
 */
#include "Pelorix/readers/UTF8Text.h"

#include <cstddef>

namespace pelorix {

namespace {

// Length of the valid UTF-8 sequence at the start of bytes, 0 when there is none.
std::size_t validSequenceLength(std::string_view bytes) {
    // The caller must pass at least one byte.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The range of the second byte carries the strict rules. After E0 and F0 it starts higher to
    // refuse overlong forms, after ED it ends at 9F to refuse surrogates, and after F4 it ends at
    // 8F to stop at U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the reads below stay in bounds.
    if (bytes.size() < length) return 0;
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return length;
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto length = validSequenceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string repairedUTF8(std::string_view bytes) {
    // Valid runs are copied whole: a process scan repairs every process's name.
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    const auto isASCII = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    std::size_t at = 0;
    while (at < bytes.size() && isASCII(bytes[at])) ++at;
    // Pure ASCII text needs no repair. Otherwise runStart stays 0, so the ASCII prefix is copied
    // with the first run.
    if (at == bytes.size()) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t runStart = 0;
    while (at < bytes.size()) {
        const auto length = validSequenceLength(bytes.substr(at));
        if (length != 0) {
            at += length;
            continue;
        }
        // Just one byte is skipped after a failure, so the bytes E2 82 followed by "b" become two
        // replacement characters and then "b".
        out.append(bytes.substr(runStart, at - runStart)).append(replacement);
        runStart = ++at;
    }
    out.append(bytes.substr(runStart));
    return out;
}

// No entry of characters may be empty: it would match with size 0 and end the trimming before
// later entries are tried.
std::string_view trimmedOf(std::string_view text, std::span<const std::string_view> characters) {
    auto leading = [&characters](std::string_view rest) -> std::size_t {
        for (auto character : characters) {
            if (rest.starts_with(character)) return character.size();
        }
        return 0;
    };
    auto trailing = [&characters](std::string_view rest) -> std::size_t {
        for (auto character : characters) {
            if (rest.ends_with(character)) return character.size();
        }
        return 0;
    };
    while (auto n = leading(text)) text.remove_prefix(n);
    while (auto n = trailing(text)) text.remove_suffix(n);
    return text;
}

std::string withVisibleControlCharacters(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else if (byte == 0xC2 && index + 1 < text.size() && static_cast<unsigned char>(text[index + 1]) <= 0x9F &&
                   static_cast<unsigned char>(text[index + 1]) >= 0x80) {
            // U+0080 to U+009F, the C1 controls.
            const auto low = static_cast<unsigned char>(text[index + 1]);
            out += "\\u00";
            out += hex[low >> 4];
            out += hex[low & 0xF];
            ++index;
        } else if (byte == 0xE2 && text.substr(index, 3) == "\xE2\x80\xA8") {
            out += "\\u2028";
            // The loop's own increment passes the third byte. A sequence cut short by the end of
            // the text does not match, and its bytes are copied as they are.
            index += 2;
        } else if (byte == 0xE2 && text.substr(index, 3) == "\xE2\x80\xA9") {
            out += "\\u2029";
            index += 2;
        } else {
            // A backslash is also copied unchanged, so the result is for display and cannot be
            // turned back into the original text with certainty.
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace pelorix
