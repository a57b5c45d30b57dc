#include "platform/readers/ProcStatParser.h"

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

// Far above any kernel's processor limit; a larger number is a malformed line, not a reason
// to fill a huge gap.
constexpr std::uint64_t processorNumberLimit = 65536;

[[noreturn]] void malformed() { throw LinuxCPUSnapshotError(CPUSnapshotErrorKind::malformedProcessorInfo); }

std::optional<std::uint64_t> processorNumber(std::string_view label) {
    if (label.size() <= 3 || label.substr(0, 3) != "cpu") return std::nullopt;
    auto number = parseUnsigned(label.substr(3));
    if (!number || *number >= processorNumberLimit) malformed();
    return number;
}

CPUCoreTicks ticksOf(const std::vector<std::string_view>& fields) {
    // fields[0] is the label; then user nice system idle [iowait irq softirq steal guest guest_nice]
    if (fields.size() < 5) malformed();
    std::uint64_t counter[7] = {};
    for (std::size_t column = 0; column < 7 && column + 1 < fields.size(); ++column) {
        auto value = parseUnsigned(fields[column + 1]);
        if (!value) malformed();
        counter[column] = *value;
    }
    CPUCoreTicks ticks;
    ticks.user = counter[0];
    ticks.nice = counter[1];
    ticks.system = counter[2] + counter[5] + counter[6];
    ticks.idle = counter[3] + counter[4];
    return ticks;
}

}  // namespace

std::vector<CPUCoreTicks> parseProcStatCoreTicks(std::string_view text) {
    std::vector<CPUCoreTicks> cores;
    bool anyProcessor = false;
    for (auto line : splitLines(text)) {
        auto fields = splitFields(line);
        if (fields.empty()) continue;
        auto number = processorNumber(fields[0]);
        if (!number) continue;
        if (*number < cores.size()) malformed();  // listed twice or out of order
        cores.resize(*number);
        cores.push_back(ticksOf(fields));
        anyProcessor = true;
    }
    if (!anyProcessor) malformed();
    return cores;
}

std::optional<CPULoadAverages> parseLoadAverages(std::string_view text) {
    auto fields = splitFields(trimmed(text));
    if (fields.size() < 3) return std::nullopt;
    auto one = parseDouble(fields[0]);
    auto five = parseDouble(fields[1]);
    auto fifteen = parseDouble(fields[2]);
    if (!one || !five || !fifteen) return std::nullopt;
    return CPULoadAverages{*one, *five, *fifteen};
}

}  // namespace pelorix::platform
