#include "Pelorix/readers/TopProcessRanking.h"

#include <algorithm>
#include <array>

#include <unicode/unistr.h>

#include "Pelorix/readers/UTF8Text.h"

namespace pelorix {

namespace {

// Full Unicode case folding, so that "Ärger" and "ärger" tie as "Alpha" and "alpha" do; the
// folded texts are then compared as plain bytes, which orders them by code point.
std::string caseFolded(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .foldCase()
        .toUTF8String(out);
    return out;
}

// Larger first; both keys are always of the same kind within one list.
bool keyRanksBefore(const std::variant<std::uint64_t, double>& a, const std::variant<std::uint64_t, double>& b) {
    if (a.index() != b.index()) return a.index() < b.index();
    if (const auto* whole = std::get_if<std::uint64_t>(&a)) return *whole > std::get<std::uint64_t>(b);
    return std::get<double>(a) > std::get<double>(b);
}

bool sameKey(const std::variant<std::uint64_t, double>& a, const std::variant<std::uint64_t, double>& b) {
    return !keyRanksBefore(a, b) && !keyRanksBefore(b, a);
}

// The Unicode White_Space characters, in UTF-8.
constexpr std::array<std::string_view, 25> whiteSpaceCharacters{" ",
                                                                "\t",
                                                                "\n",
                                                                "\v",
                                                                "\f",
                                                                "\r",
                                                                "\xC2\x85",
                                                                "\xC2\xA0",
                                                                "\xE1\x9A\x80",
                                                                "\xE2\x80\x80",
                                                                "\xE2\x80\x81",
                                                                "\xE2\x80\x82",
                                                                "\xE2\x80\x83",
                                                                "\xE2\x80\x84",
                                                                "\xE2\x80\x85",
                                                                "\xE2\x80\x86",
                                                                "\xE2\x80\x87",
                                                                "\xE2\x80\x88",
                                                                "\xE2\x80\x89",
                                                                "\xE2\x80\x8A",
                                                                "\xE2\x80\xA8",
                                                                "\xE2\x80\xA9",
                                                                "\xE2\x80\xAF",
                                                                "\xE2\x81\x9F",
                                                                "\xE3\x80\x80"};

}  // namespace

std::string_view trimmedProcessName(std::string_view name) {
    return trimmedOf(name, whiteSpaceCharacters);
}

TopProcessesState rankTopProcesses(std::vector<TopProcessCandidate> candidates) {
    struct Ranked {
        TopProcessCandidate candidate;
        std::string lowerName;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(candidates.size());
    for (auto& candidate : candidates) {
        auto lower = caseFolded(candidate.process.name);
        ranked.push_back({std::move(candidate), std::move(lower)});
    }
    auto before = [](const Ranked& a, const Ranked& b) {
        if (!sameKey(a.candidate.key, b.candidate.key)) return keyRanksBefore(a.candidate.key, b.candidate.key);
        if (a.lowerName != b.lowerName) return a.lowerName < b.lowerName;
        const auto& x = a.candidate.process.identity;
        const auto& y = b.candidate.process.identity;
        if (x.processIdentifier != y.processIdentifier) return x.processIdentifier < y.processIdentifier;
        return x.startTime < y.startTime;
    };
    const auto kept = std::min(ranked.size(), maximumTopProcesses);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), before);

    std::vector<TopProcess> top;
    top.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) top.push_back(std::move(ranked[i].candidate.process));
    return TopProcessesState::known(std::move(top));
}

}  // namespace pelorix
