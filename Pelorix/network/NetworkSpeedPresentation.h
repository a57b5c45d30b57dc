#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/network/NetworkMenuBarPresentation.h"
#include "Pelorix/network/NetworkThroughput.h"
#include "Pelorix/network/NetworkThroughputHistory.h"

namespace pelorix {

// The status item's rate texts, tooltip and spoken label.
struct NetworkSpeedPresentation {
    std::string uploadText;
    std::string downloadText;
    std::string tooltip;
    std::string accessibilityLabel;

    static NetworkSpeedPresentation make(const NetworkThroughputState& state);
    friend bool operator==(const NetworkSpeedPresentation&, const NetworkSpeedPresentation&) = default;
};

// Everything the network status item or Ambrel segment draws for one choice.
struct NetworkSpeedIndicatorPresentation {
    static constexpr int graphSlotCount = 30;

    std::string uploadText;
    std::string downloadText;
    std::vector<NetworkThroughputChartSample> graphSamples;
    bool drawsText = false;
    bool drawsGraph = false;
    std::optional<std::string> nothingToReportText;
    std::string tooltip;
    std::string accessibilityLabel;

    static NetworkSpeedIndicatorPresentation make(const NetworkThroughputState& state,
                                                  const NetworkThroughputHistory& history,
                                                  NetworkMenuBarPresentation choice);
    ModuleIndicatorPresentation moduleIndicatorPresentation() const;

    friend bool operator==(const NetworkSpeedIndicatorPresentation&, const NetworkSpeedIndicatorPresentation&) = default;
};

// Pads a rate text to the width of "999 GB/s" in a fixed-pitch font, so the two rows line up and
// the item does not jitter: the number to 3 characters, the unit to 4; "—" to 8 characters.
std::string alignedRateText(const std::string& text);

// The hero stage's rate texts and guidance.
struct NetworkPopoverPresentation {
    std::string uploadText;
    std::string downloadText;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static NetworkPopoverPresentation make(const NetworkThroughputState& state);
    friend bool operator==(const NetworkPopoverPresentation&, const NetworkPopoverPresentation&) = default;
};

}  // namespace pelorix
