/*
 * Builds the texts and graph data that show network throughput in the status item and in the
 * popover. The status item's path starts with the plain speed texts, adds the tooltip lines and
 * graph samples that the chosen presentation calls for, and is then converted to the general
 * module form, where the rates are padded to a steady width. The popover's path is separate and
 * formats its rates with another formatter. Both show a dash for each rate when the state has no
 * measurement.
 */
#include "Pelorix/network/NetworkSpeedPresentation.h"

#include "Pelorix/modules/ByteRateTexts.h"
#include "Pelorix/modules/ModulePalette.h"

namespace pelorix {

namespace {

// Serves as the placeholder for a missing rate and as the value alignedRateText recognises, so
// both must keep using this constant.
constexpr const char* emDash = "\u2014";

std::string threeDigitRateText(double rate) {
    const auto text = formatByteRate(rate);
    return text.value + " " + text.unit;
}

// Width is counted in bytes, which equals characters only for ASCII text. Longer text is returned
// whole, never cut.
std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

NetworkSpeedPresentation NetworkSpeedPresentation::make(const NetworkThroughputState& state) {
    const auto sample = state.measurement();
    // Collecting and unavailable share these texts here; the indicator and the popover tell them
    // apart themselves.
    if (!sample) return {emDash, emDash, "Network speed unavailable", "Network speed unavailable"};
    NetworkSpeedPresentation presentation;
    presentation.uploadText = formatWholeByteRate(sample->uploadBytesPerSecond);
    presentation.downloadText = formatWholeByteRate(sample->downloadBytesPerSecond);
    presentation.tooltip = "Upload: " + presentation.uploadText + "\nDownload: " + presentation.downloadText;
    presentation.accessibilityLabel =
        "Upload: " + presentation.uploadText + ", Download: " + presentation.downloadText;
    return presentation;
}

NetworkSpeedIndicatorPresentation NetworkSpeedIndicatorPresentation::make(const NetworkThroughputState& state,
                                                                          const NetworkThroughputHistory& history,
                                                                          NetworkMenuBarPresentation choice) {
    const auto speed = NetworkSpeedPresentation::make(state);
    NetworkSpeedIndicatorPresentation presentation;
    presentation.uploadText = speed.uploadText;
    presentation.downloadText = speed.downloadText;
    presentation.drawsText = choice != NetworkMenuBarPresentation::graph;

    const auto sample = state.measurement();
    if (!sample) {
        const bool collecting = state.kind() == NetworkThroughputState::Kind::collecting;
        presentation.tooltip = collecting ? "Collecting network throughput" : "Network speed unavailable";
        presentation.accessibilityLabel = presentation.tooltip;
        // The graph choice draws no text rows, so without this dash it would have nothing to show.
        // The other choices already carry dashes in their two rate texts.
        if (choice == NetworkMenuBarPresentation::graph) presentation.nothingToReportText = emDash;
        return presentation;
    }

    presentation.tooltip = speed.tooltip;
    presentation.accessibilityLabel = speed.accessibilityLabel;
    // A disconnected sample is still a measurement: the notice goes in front of the rates, and the
    // graph and peaks below are handled as usual.
    if (sample->isDisconnected()) {
        presentation.tooltip = "No active physical connection.\n" + presentation.tooltip;
        presentation.accessibilityLabel = "No active physical connection. " + presentation.accessibilityLabel;
    }
    presentation.drawsGraph = choice != NetworkMenuBarPresentation::text;
    const auto peakUpload = history.peakUploadBytesPerSecond();
    const auto peakDownload = history.peakDownloadBytesPerSecond();
    // Peaks are mentioned only beside a graph and only when both directions have one. The graph
    // samples are requested separately below, so missing peaks do not suppress the graph.
    if (presentation.drawsGraph && peakUpload && peakDownload) {
        const std::string up = formatWholeByteRate(*peakUpload);
        const std::string down = formatWholeByteRate(*peakDownload);
        const std::string name = windowName(history.window);
        presentation.tooltip += "\n" + name + " peaks: \u2191 " + up + ", \u2193 " + down;
        presentation.accessibilityLabel += ", " + name + " peak upload: " + up + ", peak download: " + down;
    }
    if (presentation.drawsGraph) presentation.graphSamples = history.chartSamples(graphSlotCount);
    return presentation;
}

ModuleIndicatorPresentation NetworkSpeedIndicatorPresentation::moduleIndicatorPresentation() const {
    ModuleIndicatorPresentation result;
    // The graph is set only when it is drawn, so its presence in the result tells the two cases
    // apart. Upload takes the upper colour and the first text row, keeping the directions in the
    // same order in both forms.
    if (drawsGraph) {
        ModuleTwoDirectionGraph graph;
        for (const auto& sample : graphSamples) {
            graph.graphSlots.push_back({static_cast<int>(sample.slotIndex), sample.uploadFraction, sample.downloadFraction});
        }
        graph.upperColor = DirectionPalette::uploadInk();
        graph.lowerColor = DirectionPalette::downloadInk();
        result.twoDirectionGraph = std::move(graph);
    }
    if (drawsText) {
        result.textRows = {{alignedRateText(uploadText), "arrow.up"}, {alignedRateText(downloadText), "arrow.down"}};
    }
    result.nothingToReportText = nothingToReportText;
    result.tooltip = tooltip;
    result.accessibilityLabel = accessibilityLabel;
    return result;
}

std::string alignedRateText(const std::string& text) {
    // The dash has no space to split at and would come back unpadded below. Seven spaces and the
    // dash fill the same eight columns as a padded rate: three for the number, one space, four for
    // the unit.
    if (text == emDash) return std::string(7, ' ') + emDash;
    std::vector<std::string> pieces;
    const std::size_t space = text.find(' ');
    // Split at the first space only; empty pieces are dropped.
    const std::string number = text.substr(0, space);
    const std::string unit = space == std::string::npos ? std::string() : text.substr(space + 1);
    if (!number.empty()) pieces.push_back(number);
    if (!unit.empty()) pieces.push_back(unit);
    // Text that does not fit the columns is returned unchanged rather than cut. "5 KB/s" gets two
    // spaces in front and "12 B/s" becomes " 12  B/s", both eight wide, while "1000 B/s" has a
    // four-digit number and stays as it is.
    if (pieces.size() != 2 || pieces[0].size() > 3 || pieces[1].size() > 4) return text;
    return padLeft(pieces[0], 3) + " " + padLeft(pieces[1], 4);
}

NetworkPopoverPresentation NetworkPopoverPresentation::make(const NetworkThroughputState& state) {
    // Must come before the measurement check, which would otherwise report a state that is still
    // collecting as unavailable.
    if (state.kind() == NetworkThroughputState::Kind::collecting) {
        return {emDash, emDash, "Collecting throughput\u2026", "Collecting network throughput"};
    }
    const auto sample = state.measurement();
    if (!sample) return {emDash, emDash, "Throughput is currently unavailable.", "Network throughput unavailable"};
    NetworkPopoverPresentation presentation;
    presentation.uploadText = threeDigitRateText(sample->uploadBytesPerSecond);
    presentation.downloadText = threeDigitRateText(sample->downloadBytesPerSecond);
    presentation.accessibilityLabel =
        "Current upload: " + presentation.uploadText + ", current download: " + presentation.downloadText;
    return presentation;
}

}  // namespace pelorix
