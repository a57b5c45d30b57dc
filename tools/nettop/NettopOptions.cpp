#include "tools/nettop/NettopOptions.h"

#include <limits>

#include "platform/readers/KernelFiles.h"

namespace pelorix::nettop {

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
            auto count = platform::parseUnsigned(value);
            if (!count) return NettopUsageError{"-L takes a number of samples, not " + value};
            options.sampleCount = *count;
        } else if (option == "-s") {
            auto seconds = platform::parseUnsigned(value);
            if (!seconds || *seconds == 0 || *seconds > std::numeric_limits<std::uint32_t>::max())
                return NettopUsageError{"-s takes a positive number of seconds, not " + value};
            options.intervalSeconds = static_cast<std::uint32_t>(*seconds);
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
