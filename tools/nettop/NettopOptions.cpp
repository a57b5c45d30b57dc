#include "tools/nettop/NettopOptions.h"

#include <charconv>

namespace pelorix::nettop {

namespace {

template <typename Integer>
std::optional<Integer> parseCount(const std::string& text) {
    Integer value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::variant<NettopOptions, NettopUsageError> parseNettopOptions(const std::vector<std::string>& arguments) {
    NettopOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "-P" || option == "-d" || option == "-x" || option == "-n") continue;
        if (option != "-L" && option != "-s" && option != "-t" && option != "-J") {
            return NettopUsageError{"unknown option " + option};
        }
        if (i + 1 >= arguments.size()) return NettopUsageError{option + " needs a value"};
        const std::string& value = arguments[++i];
        if (option == "-L") {
            auto count = parseCount<std::uint64_t>(value);
            if (!count) return NettopUsageError{"-L takes a number of samples, not " + value};
            options.sampleCount = *count;
        } else if (option == "-s") {
            auto seconds = parseCount<std::uint32_t>(value);
            if (!seconds || *seconds == 0)
                return NettopUsageError{"-s takes a positive number of seconds, not " + value};
            options.intervalSeconds = *seconds;
        } else if (option == "-t") {
            if (value != "external") return NettopUsageError{"-t only knows external, not " + value};
            options.externalOnly = true;
        } else if (value != "bytes_in,bytes_out") {
            return NettopUsageError{"-J only knows bytes_in,bytes_out, not " + value};
        }
    }
    return options;
}

}  // namespace pelorix::nettop
