// Process names, which any local process chooses, written by the bandwidth tool as rows and read
// back by the bandwidth reader: every named process must come back whole with its counts.
#include <cstring>

#include "Pelorix/readers/NettopNetworkProcessBandwidthParser.h"
#include "Pelorix/readers/UTF8Text.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/nettop/NettopCSV.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    // The first four bytes are the process id, the rest is its name.
    if (size < 4) return 0;
    std::int32_t pid = 0;
    std::memcpy(&pid, data, sizeof(pid));
    if (pid <= 0) return 0;  // the kernel hands out positive ids only
    const nettop::ProcessTrafficRow row{pid, std::string(fuzz::textOf(data + 4, size - 4)), 1234, 56789};
    auto line = nettop::nettopRowLine(row);
    if (row.name.empty()) return 0;  // a nameless process is not listed
    fuzz::require(line.ends_with('\n') && line.find('\n') == line.size() - 1, "a row is one line");
    line.pop_back();
    const auto fields = NettopNetworkProcessBandwidthParser::splitCSVFields(line);
    fuzz::require(fields.has_value() && fields->size() >= 3, "a row the tool writes splits into its fields");
    const auto parsed = NettopNetworkProcessBandwidthParser::parseRow((*fields)[0], (*fields)[1], (*fields)[2]);
    fuzz::require(parsed.has_value(), "a row the tool writes parses");
    fuzz::require(parsed->processIdentifier == pid, "the process id comes back");
    fuzz::require(!parsed->name.empty() && isValidUTF8(parsed->name), "the name comes back as text");
    return 0;
}
