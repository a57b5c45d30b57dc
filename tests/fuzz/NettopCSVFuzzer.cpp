// The bandwidth tool's output, line by line, as the per-process bandwidth reader parses it.
#include "Pelorix/readers/NettopNetworkProcessBandwidthParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pelorix::NettopNetworkProcessBandwidthParseError;
    pelorix::NettopNetworkProcessBandwidthParser parser;
    auto text = pelorix::fuzz::textOf(data, size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        (void)pelorix::NettopNetworkProcessBandwidthParser::splitCSVFields(line);
        // The reader starts the tool over after an error; so does this target.
        if (std::holds_alternative<NettopNetworkProcessBandwidthParseError>(parser.consume(line))) {
            parser = pelorix::NettopNetworkProcessBandwidthParser();
        }
    }
    return 0;
}
