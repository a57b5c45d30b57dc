#include "platform/readers/ProcStatParser.h"

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

// Far above any kernel's processor limit; a larger number is a malformed line, not a reason
// to fill a huge gap.
constexpr std::uint64_t processorNumberLimit = 65536;

[[noreturn]] void malformed() {
    throw LinuxCPUSnapshotError(CPUSnapshotErrorKind::malformedProcessorInfo);
}

std::optional<std::uint64_t> processorNumber(std::string_view label) {
    if (label.size() <= 3 || label.substr(0, 3) != "cpu") return std::nullopt;
    auto number = parseUnsigned(label.substr(3));
    if (!number || *number >= processorNumberLimit) malformed();
    return number;
}

// The counters after a processor line's label: user nice system idle [iowait irq softirq steal
// guest guest_nice], of which the first seven count.
CPUCoreTicks ticksOf(std::string_view counters) {
    std::uint64_t counter[7] = {};
    std::size_t count = 0;
    for (; count < 7; ++count) {
        const auto field = takeField(counters);
        if (!field) break;
        const auto value = parseUnsigned(*field);
        if (!value) malformed();
        counter[count] = *value;
    }
    if (count < 4) malformed();
    CPUCoreTicks ticks;
    ticks.user = counter[0];
    ticks.nice = counter[1];
    ticks.system = counter[2] + counter[5] + counter[6];
    ticks.idle = counter[3] + counter[4];
    return ticks;
}

}  // namespace

// Read every second: the lines are walked in place, and only a processor line is split into
// fields (the interrupt line that follows them holds thousands).
std::vector<CPUCoreTicks> parseProcStatCoreTicks(std::string_view text) {
    std::vector<CPUCoreTicks> cores;
    bool anyProcessor = false;
    while (auto line = takeLine(text)) {
        const auto label = takeField(*line);
        if (!label) continue;
        auto number = processorNumber(*label);
        if (!number) continue;
        if (*number < cores.size()) malformed();  // listed twice or out of order
        cores.resize(*number);
        cores.push_back(ticksOf(*line));
        anyProcessor = true;
    }
    if (!anyProcessor) malformed();
    return cores;
}

std::optional<CPULoadAverages> parseLoadAverages(std::string_view text) {
    double averages[3] = {};
    text = trimmed(text);
    for (auto& average : averages) {
        const auto field = takeField(text);
        const auto value = field ? parseDouble(*field) : std::nullopt;
        if (!value) return std::nullopt;
        average = *value;
    }
    return CPULoadAverages{averages[0], averages[1], averages[2]};
}

}  // namespace pelorix::platform
