#include "Pelorix/modules/TopProcessesPresentation.h"

#include <charconv>
#include <cmath>

#include "Pelorix/modules/ByteRateTexts.h"
#include "Pelorix/readers/MemoryByteTexts.h"
#include "Pelorix/readers/UTF8Text.h"

namespace pelorix {

namespace {

using Measurement = TopProcessMeasurement;

// rate × 100 with at most one fraction digit and no grouping, the same in every locale
// (0.125 → "12.5", 2.5 → "250").
std::optional<std::string> cpuPercentText(double rate) {
    if (!std::isfinite(rate) || rate < 0 || !std::isfinite(rate * 100)) return std::nullopt;
    char digits[64];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, rate * 100, std::chars_format::fixed, 1);
    if (error != std::errc{}) return std::nullopt;
    std::string text(digits, end);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

std::string byteRateText(double bytesPerSecond) {
    const auto text = formatByteRate(bytesPerSecond);
    return text.value + " " + text.unit;
}

// Names keep to one line: a line feed or another control character shows as its escape.
std::string shownName(const TopProcess& process) {
    return withVisibleControlCharacters(process.name);
}

bool usableRates(double a, double b) {
    return std::isfinite(a) && std::isfinite(b) && a >= 0 && b >= 0 && std::isfinite(a + b);
}

std::optional<TopProcessRowPresentation> cpuRow(const TopProcess& process, const Measurement::CPU& cpu) {
    auto percent = cpuPercentText(cpu.rate);
    if (!percent) return std::nullopt;
    const auto name = shownName(process);
    return TopProcessRowPresentation{process.identity,
                                     name,
                                     {TopProcessRowValue::Single{*percent + "%"}},
                                     name + ", " + *percent + " percent" + " CPU"};
}

TopProcessRowPresentation memoryRow(const TopProcess& process, const Measurement::Memory& memory) {
    const auto texts = memoryByteTexts(memory.residentBytes);
    const auto name = shownName(process);
    return {process.identity, name, {TopProcessRowValue::Single{texts.displayText}},
            name + ", " + texts.spokenText + " resident memory"};
}

std::optional<TopProcessRowPresentation> diskRow(const TopProcess& process, const Measurement::Disk& disk) {
    if (!usableRates(disk.readBytesPerSecond, disk.writtenBytesPerSecond)) return std::nullopt;
    const auto total = byteRateText(disk.readBytesPerSecond + disk.writtenBytesPerSecond);
    const auto name = shownName(process);
    return TopProcessRowPresentation{process.identity,
                                     name,
                                     {TopProcessRowValue::Single{total}},
                                     name + ", disk I/O " + total + ", " + "read " +
                                         byteRateText(disk.readBytesPerSecond) + ", " + "write " +
                                         byteRateText(disk.writtenBytesPerSecond)};
}

std::optional<TopProcessRowPresentation> networkRow(const TopProcess& process, const Measurement::Network& network) {
    if (!usableRates(network.uploadBytesPerSecond, network.downloadBytesPerSecond)) return std::nullopt;
    const auto upload = byteRateText(network.uploadBytesPerSecond);
    const auto download = byteRateText(network.downloadBytesPerSecond);
    const auto name = shownName(process);
    return TopProcessRowPresentation{process.identity,
                                     name,
                                     {TopProcessRowValue::ThroughputDirections{upload, download}},
                                     name + ", network traffic " +
                                         byteRateText(network.uploadBytesPerSecond + network.downloadBytesPerSecond) +
                                         ", " + "upload " + upload + ", download " + download};
}

const char* emptyListGuidance(TopProcessKind kind) {
    switch (kind) {
        case TopProcessKind::cpu: return "No recent process CPU usage.";
        case TopProcessKind::memory: return "No process resident memory to show.";
        case TopProcessKind::disk: return "No recent process disk activity.";
        case TopProcessKind::network: return "No recent process network activity.";
    }
    return "";
}

}  // namespace

std::optional<TopProcessRowPresentation> TopProcessRowPresentation::make(const TopProcess& process,
                                                                         TopProcessKind kind) {
    const auto& value = process.measurement.value;
    switch (kind) {
        case TopProcessKind::cpu:
            if (const auto* cpu = std::get_if<Measurement::CPU>(&value)) return cpuRow(process, *cpu);
            break;
        case TopProcessKind::memory:
            if (const auto* memory = std::get_if<Measurement::Memory>(&value)) return memoryRow(process, *memory);
            break;
        case TopProcessKind::disk:
            if (const auto* disk = std::get_if<Measurement::Disk>(&value)) return diskRow(process, *disk);
            break;
        case TopProcessKind::network:
            if (const auto* network = std::get_if<Measurement::Network>(&value)) return networkRow(process, *network);
            break;
    }
    return std::nullopt;
}

const TopProcessesPresentation& TopProcessesPresentation::unavailable() {
    static const TopProcessesPresentation presentation{{}, "Top Processes are currently unavailable."};
    return presentation;
}

TopProcessesPresentation TopProcessesPresentation::make(const TopProcessesState& state, TopProcessKind kind) {
    if (state.isCollecting()) return {{}, "Collecting Top Processes\u2026"};
    const auto* processes = state.knownProcesses();
    if (!processes) return unavailable();
    if (processes->empty()) return {{}, emptyListGuidance(kind)};

    TopProcessesPresentation presentation;
    for (const auto& process : *processes) {
        auto row = TopProcessRowPresentation::make(process, kind);
        if (!row) return unavailable();  // never a partial list
        presentation.rows.push_back(std::move(*row));
    }
    return presentation;
}

}  // namespace pelorix
