#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Pelorix/readers/NetworkProcessBandwidth.h"

namespace pelorix {

enum class NettopNetworkProcessBandwidthParseError { missingHeader, malformedRow, malformedCSV };

// Reads the bandwidth tool's output line by line. Each sample is a header line
// (",bytes_in,bytes_out,") followed by one "name.pid,in,out," row per process; the next header
// completes it. The tool's first sample counts everything since the sockets opened rather than
// one second, so it is never delivered. The parser does not recover from an error: the reader
// starts the tool and a fresh parser over.
class NettopNetworkProcessBandwidthParser {
public:
    using ConsumeResult =
        std::variant<std::optional<NetworkProcessBandwidthSnapshot>, NettopNetworkProcessBandwidthParseError>;

    // One line without its line feed. A snapshot when the line completes a delivered sample.
    ConsumeResult consume(std::string_view line);

    // Comma-separated fields with double-quoted fields; nothing for malformed CSV.
    static std::optional<std::vector<std::string>> splitCSVFields(std::string_view text);
    // A "name.pid" field and two decimal byte counts; nothing when a field is malformed.
    static std::optional<NetworkProcessBandwidth> parseRow(std::string_view processField, std::string_view bytesInField,
                                                           std::string_view bytesOutField);

private:
    bool hasCurrentSample_ = false;
    bool firstSampleCompleted_ = false;
    std::map<std::int32_t, NetworkProcessBandwidth> currentProcesses_;
};

}  // namespace pelorix
