#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text rules the world clocks share. Texts are UTF-8; they compare under Unicode canonical
// equivalence, so each rule works on the composed (NFC) form.
namespace pelorix::worldclocks {

// The composed (NFC) form; a text that is not valid UTF-8 comes back unchanged.
std::string canonicalText(std::string_view text);
// Empty, or made only of whitespace and line breaks.
bool isBlankText(std::string_view text);
// Without whitespace and line breaks at either end.
std::string_view trimmedText(std::string_view text);
// The fields between runs of whitespace, empty ones left out.
std::vector<std::string_view> whitespaceFields(std::string_view text);
// The lines between any kind of line break (LF, VT, FF, CR, CR LF, NEL, U+2028, U+2029), empty
// ones left out.
std::vector<std::string_view> textLines(std::string_view text);
// Whether `needle` occurs in `text` when letter case is ignored; accents and other marks count.
bool containsIgnoringCase(std::string_view text, std::string_view needle);
// The text with letter case folded (as `containsIgnoringCase` compares) and without accents and
// other combining marks, for telling one spelling of a name from another: "Zürich" and
// "zurich" give the same.
std::string foldedWithoutMarks(std::string_view text);
// The case-folded composed form `containsIgnoringCase` compares; a search that folds its texts
// once and then compares with `std::string::find` matches as that function does.
std::string caseFolded(std::string_view text);
// Whether the time-zone database knows this identifier (a current zone or one of its links).
bool isRecognisedTimeZone(std::string_view identifier);

}  // namespace pelorix::worldclocks
