#include "Pelorix/readers/NettopNetworkProcessBandwidthParser.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "Pelorix/readers/UTF8Text.h"

namespace pelorix {

namespace {

using ParseError = NettopNetworkProcessBandwidthParseError;

// The fields of the header line that starts every sample.
constexpr std::array<std::string_view, 4> headerFields{"", "bytes_in", "bytes_out", ""};

// Line breaks a line may still carry at either end (a "\r" before the line feed, for one).
constexpr std::array<std::string_view, 7> lineBreaks{"\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

// Decimal digits after an optional sign; a minus sign only in front of a value of zero.
template <typename Integer>
std::optional<Integer> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    Integer value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<std::string>> NettopNetworkProcessBandwidthParser::splitCSVFields(std::string_view text) {
    enum class State { unquoted, quoted, afterQuote };
    std::vector<std::string> fields;
    std::string field;
    State state = State::unquoted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
            case State::unquoted:
                if (c == ',') {
                    fields.push_back(std::move(field));
                    field.clear();
                } else if (c == '"') {
                    if (!field.empty()) return std::nullopt;
                    state = State::quoted;
                } else {
                    field.push_back(c);
                }
                break;
            case State::quoted:
                if (c == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field.push_back('"');
                        ++i;
                    } else {
                        state = State::afterQuote;
                    }
                } else {
                    field.push_back(c);
                }
                break;
            case State::afterQuote:
                if (c != ',') return std::nullopt;
                fields.push_back(std::move(field));
                field.clear();
                state = State::unquoted;
                break;
        }
    }
    if (state == State::quoted) return std::nullopt;
    fields.push_back(std::move(field));
    return fields;
}

std::optional<NetworkProcessBandwidth> NettopNetworkProcessBandwidthParser::parseRow(std::string_view processField,
                                                                                     std::string_view bytesInField,
                                                                                     std::string_view bytesOutField) {
    const auto dot = processField.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    auto pid = parseDecimal<std::int32_t>(processField.substr(dot + 1));
    if (!pid || *pid < 0) return std::nullopt;
    auto bytesIn = parseDecimal<std::uint64_t>(bytesInField);
    auto bytesOut = parseDecimal<std::uint64_t>(bytesOutField);
    if (!bytesIn || !bytesOut) return std::nullopt;
    return NetworkProcessBandwidth{*pid, std::string(processField.substr(0, dot)), static_cast<double>(*bytesOut),
                                   static_cast<double>(*bytesIn)};
}

NettopNetworkProcessBandwidthParser::ConsumeResult NettopNetworkProcessBandwidthParser::consume(std::string_view line) {
    auto fields = splitCSVFields(trimmedOf(line, lineBreaks));
    if (!fields) return ParseError::malformedCSV;

    const bool isHeader = std::equal(fields->begin(), fields->end(), headerFields.begin(), headerFields.end());
    if (isHeader) {
        if (!hasCurrentSample_) {
            hasCurrentSample_ = true;
            return std::nullopt;
        }
        NetworkProcessBandwidthSnapshot completed;
        completed.processes.reserve(currentProcesses_.size());
        for (auto& [pid, process] : currentProcesses_) completed.processes.push_back(std::move(process));
        currentProcesses_.clear();
        if (!firstSampleCompleted_) {
            firstSampleCompleted_ = true;
            return std::nullopt;
        }
        return completed;
    }

    if (!hasCurrentSample_) return ParseError::missingHeader;
    if (fields->size() != 4 || !(*fields)[3].empty()) return ParseError::malformedRow;
    auto row = parseRow((*fields)[0], (*fields)[1], (*fields)[2]);
    if (!row) return ParseError::malformedRow;
    const auto pid = row->processIdentifier;
    if (!currentProcesses_.emplace(pid, std::move(*row)).second) return ParseError::malformedRow;
    return std::nullopt;
}

}  // namespace pelorix
