/*
 * Trims, splits and folds UTF-8 text and checks time-zone identifiers. The trimming and splitting
 * functions return views into the caller's text, which must outlive them; folding and composing go
 * through ICU's UTF-16 strings and return new text. Whitespace is judged by whole code points with
 * one shared test, so trimming, blankness and fields agree on what a space is. Offsets are
 * narrowed to the 32 bits ICU works with, so a text has to be shorter than 2 GiB.
 */
#include "Pelorix/world-clocks/WorldClockText.h"

#include <unicode/normalizer2.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Pelorix/readers/UTF8Text.h"
#include "Pelorix/world-clocks/TimeZoneFile.h"
#include "platform/SystemTimeZone.h"

namespace pelorix::worldclocks {

namespace {

// Ill-formed bytes turn into U+FFFD here, so callers that must not alter or accept such text check
// its validity first.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The UTF-8 macros give a negative value for ill-formed bytes; these count as non-space, so
// trimming stops at them and keeps them.
bool isSpace(UChar32 codePoint) {
    return codePoint >= 0 && u_isUWhiteSpace(codePoint);
}

// The byte offset just past the leading run of code points that are (or are not) whitespace.
std::size_t leadingRunEnd(std::string_view text, bool ofSpaces) {
    int32_t offset = 0;
    const auto length = int32_t(text.size());
    while (offset < length) {
        // The macro advances `next`, and `offset` follows only once the code point belongs to the
        // run, so the result does not land inside a character.
        int32_t next = offset;
        UChar32 codePoint;
        U8_NEXT(text.data(), next, length, codePoint);
        if (isSpace(codePoint) != ofSpaces) break;
        offset = next;
    }
    return std::size_t(offset);
}

std::size_t leadingSpaceEnd(std::string_view text) {
    return leadingRunEnd(text, true);
}

// Where the trailing whitespace begins, at `floor` or later.
std::size_t trailingSpaceStart(std::string_view text, std::size_t floor) {
    auto offset = int32_t(text.size());
    // The floor keeps the backward scan out of the leading run. For a text of spaces alone the
    // floor is its end, the loop does not run, and trimmedText gets a length of 0.
    while (offset > int32_t(floor)) {
        int32_t previous = offset;
        UChar32 codePoint;
        U8_PREV(text.data(), int32_t(floor), previous, codePoint);
        if (!isSpace(codePoint)) break;
        offset = previous;
    }
    return std::size_t(offset);
}

// How many bytes of a line break start at `at`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const auto rest = text.substr(at);
    // `at` must lie before the end of the text, as front() needs a character. CR LF is tested
    // first so that the pair counts as one break.
    if (rest.starts_with("\r\n")) return 2;
    switch (rest.front()) {
        case '\n':
        case '\v':
        case '\f':
        case '\r': return 1;
        default: break;
    }
    if (rest.starts_with("\xC2\x85")) return 2;                                          // NEL
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;  // line, paragraph
    return 0;
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString value = unicode(text);
    // Composing comes after folding because folding can split a letter: U+01F0 folds to j and
    // U+030C, which NFC joins again. If composing is not available the text is only folded.
    value.foldCase(U_FOLD_CASE_DEFAULT);
    if (U_SUCCESS(status)) value = nfc->normalize(value, status);
    return utf8(value);
}

}  // namespace

std::string canonicalText(std::string_view text) {
    if (!isValidUTF8(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString normalized = nfc->normalize(unicode(text), status);
    if (U_FAILURE(status)) return std::string(text);
    return utf8(normalized);
}

bool isBlankText(std::string_view text) {
    return leadingSpaceEnd(text) == text.size();
}

std::string_view trimmedText(std::string_view text) {
    const auto start = leadingSpaceEnd(text);
    return text.substr(start, trailingSpaceStart(text, start) - start);
}

std::vector<std::string_view> whitespaceFields(std::string_view text) {
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        text.remove_prefix(leadingSpaceEnd(text));
        const auto offset = leadingRunEnd(text, false);
        // Trailing whitespace leaves nothing after the strip above, so " a  b " ends with an
        // offset of 0 and gives just "a" and "b".
        if (offset > 0) fields.push_back(text.substr(0, offset));
        text.remove_prefix(offset);
    }
    return fields;
}

std::vector<std::string_view> textLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto breakLength = lineBreakLength(text, at);
        if (breakLength == 0) {
            // Stepping by bytes is enough: each break starts with an ASCII or lead byte, and
            // neither occurs inside another UTF-8 character.
            ++at;
            continue;
        }
        // Between two adjacent breaks `at` equals `start`, which is how an empty line is left out.
        if (at > start) lines.push_back(text.substr(start, at - start));
        at += breakLength;
        start = at;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string caseFolded(std::string_view text) {
    return folded(text);
}

// Folds, decomposes, drops the marks and composes again: "Zürich" becomes "zürich", then u
// followed by U+0308, then "zurich". Letters without a decomposition, such as "ø", stay as they
// are. When ICU fails, the marks remain and only case is folded.
std::string foldedWithoutMarks(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return folded(text);
    icu::UnicodeString value = unicode(text);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString decomposed = nfd->normalize(value, status);
    if (U_FAILURE(status)) return folded(text);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        // A code point beyond U+FFFF takes two UTF-16 units, so the step depends on the one just
        // read.
        i += U16_LENGTH(c);
    }
    // This last pass joins what decomposition split and the filter kept, such as the parts of a
    // Hangul syllable.
    return folded(utf8(bare));
}

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
    // An empty needle is found in any text.
    return folded(text).find(folded(needle)) != std::string::npos;
}

bool isRecognisedTimeZone(std::string_view identifier) {
    if (identifier.empty() || !isValidUTF8(identifier)) return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonicalID;
    UBool isSystemID = false;
    // Success alone is not enough, since ICU also gives a canonical form to custom offsets such as
    // "GMT+05:30"; `isSystemID` is false for those.
    icu::TimeZone::getCanonicalID(unicode(identifier), canonicalID, isSystemID, status);
    // Zones newer than the library's own data are known from the system's zone files.
    return (U_SUCCESS(status) && isSystemID) ||
           hasSystemZoneFile(std::string(identifier), platform::systemZoneDirectory);
}

}  // namespace pelorix::worldclocks
