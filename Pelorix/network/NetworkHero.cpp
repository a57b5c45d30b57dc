/*
 * Turns a throughput state and its history into a chart presentation, and that presentation plus a
 * moment in time into ribbon geometry. When a new presentation arrives, the cadence's land()
 * records what was on screen as the start of a glide; NetworkHeroMotion::at turns the cadence into
 * elapsed seconds, and the scene blends from that start to the new standing. Heights travel as
 * fractions of a per-direction scale, so they mean something only together with that scale. The
 * cadence's landing is the one thing changed in place.
 */
#include "Pelorix/network/NetworkHero.h"

#include <algorithm>
#include <cmath>

#include "Pelorix/modules/ByteRateTexts.h"
#include "Pelorix/network/NetworkSpeedPresentation.h"

namespace pelorix {

namespace {

using Presentation = NetworkHeroPresentation;

// Offsets inside the sine of breathing(), so that the two ribbons do not ripple in step.
constexpr double uploadPhase = 2.1;
constexpr double downloadPhase = 0;

Presentation::State stateOf(const NetworkThroughputState& state) {
    switch (state.kind()) {
        case NetworkThroughputState::Kind::collecting: return Presentation::State::collectingThroughput;
        case NetworkThroughputState::Kind::unavailable: return Presentation::State::unavailableThroughput;
        case NetworkThroughputState::Kind::known: break;
    }
    const auto* sample = state.sample();
    // A known state still counts as unavailable when its sample is missing or has invalid rates;
    // this is tested before the disconnected case, so invalid rates win.
    if (!sample || !sample->hasValidRates()) return Presentation::State::unavailableThroughput;
    if (sample->isDisconnected()) return Presentation::State::noMeasuredInterface;
    return Presentation::State::measured;
}

Presentation::Direction directionOf(std::optional<double> rate, std::optional<double> peak, std::string peakText,
                                    std::vector<std::optional<double>> slots) {
    Presentation::Direction direction;
    const double peakRate = peak.value_or(0);
    direction.scaleBytesPerSecond = std::max(NetworkHeroMetrics::scaleFloor, peakRate);
    if (rate) {
        const auto text = formatByteRate(*rate);
        direction.rateValueText = text.value;
        direction.rateUnitText = text.unit;
    } else {
        direction.rateValueText = "\u2014";
    }
    // Slots arrive as fractions of the peak and must become fractions of the scale, which has a
    // floor of 96,000. With a peak of 48,000, k is 0.5, a full slot becomes 0.5 and a live rate of
    // 24,000 stands at 0.25. The floor also keeps the divisor above zero when there is no peak.
    const double k = peakRate / direction.scaleBytesPerSecond;
    for (auto& slot : slots) {
        if (slot) *slot *= k;
    }
    direction.historySlots = std::move(slots);
    direction.liveFraction = std::clamp(rate.value_or(0) / direction.scaleBytesPerSecond, 0.0, 1.0);
    // On the floor scale this leaves out the mark for peaks under 5,760 bytes per second.
    if (k >= NetworkHeroMetrics::peakThreshold) direction.peakFraction = k;
    direction.rateBytesPerSecond = rate;
    direction.peakText = std::move(peakText);
    return direction;
}

// Adds a slow ripple to low values only. At fraction 0 it adds between 0.006 and 0.034, at 0.1 it
// is down to 40 percent of that, and from one sixth upward it is gone, so larger rates are drawn
// true.
double breathing(double fraction, double t, double phase) {
    return std::min(1.0, fraction + (0.02 + 0.014 * std::sin(0.85 * t + phase)) * std::max(0.0, 1 - 6 * fraction));
}

}  // namespace

NetworkHeroPresentation NetworkHeroPresentation::make(const NetworkThroughputState& throughputState,
                                                      const NetworkThroughputHistory& history) {
    NetworkHeroPresentation presentation;
    presentation.state = stateOf(throughputState);
    const auto sample = throughputState.measurement();
    // Without a measurement both stay empty: directionOf() then shows a dash and a live fraction
    // of zero, but still fills in the history.
    std::optional<double> upload;
    std::optional<double> download;
    if (sample) {
        upload = sample->uploadBytesPerSecond;
        download = sample->downloadBytesPerSecond;
    }
    const auto chart = history.chartSamples(NetworkHeroMetrics::slotCount);
    const auto summary = history.peakSummary();
    presentation.upload =
        directionOf(upload, history.peakUploadBytesPerSecond(), summary.uploadText,
                    heroSlots(chart, &NetworkThroughputChartSample::uploadFraction, NetworkHeroMetrics::slotCount));
    presentation.download =
        directionOf(download, history.peakDownloadBytesPerSecond(), summary.downloadText,
                    heroSlots(chart, &NetworkThroughputChartSample::downloadFraction, NetworkHeroMetrics::slotCount));
    // The cast keeps fractions: 90 samples over 60 slots give 1.5. land() compares this value to
    // notice a changed window.
    presentation.secondsPerSlot = static_cast<double>(sampleCount(history.window)) / NetworkHeroMetrics::slotCount;
    presentation.measurementsIntoNewestSlot =
        history.landedMeasurements < 1 ? 0 : history.measurementsIntoNewestSlot(NetworkHeroMetrics::slotCount);

    const auto popover = NetworkPopoverPresentation::make(throughputState);
    const bool disconnected = presentation.state == State::noMeasuredInterface;
    // The disconnected text replaces the popover's guidance but only goes in front of its spoken
    // label, so the rest is still read out.
    presentation.guidance = disconnected ? std::optional<std::string>("No active physical connection.") : popover.guidance;
    presentation.accessibilityLabel = std::string(disconnected ? "No active physical connection. " : "") +
                                      popover.accessibilityLabel + ". " + summary.accessibilityLabel;
    return presentation;
}

NetworkHeroPresentation::Standing NetworkHeroPresentation::standing() const {
    return {{upload.liveFraction, upload.peakFraction, upload.scaleBytesPerSecond},
            {download.liveFraction, download.peakFraction, download.scaleBytesPerSecond}};
}

// Call this on the target and pass the start; swapped, the glide would run backwards.
NetworkHeroPresentation::Standing NetworkHeroPresentation::Standing::interpolated(const Standing& start,
                                                                                  double progress) const {
    return {interpolatedHeroStanding(start.upload, upload, progress),
            interpolatedHeroStanding(start.download, download, progress)};
}

void NetworkHeroCadence::land(const NetworkHeroPresentation& old, const NetworkHeroPresentation& next,
                              Clock::time_point now) {
    if (old.state != next.state || old.secondsPerSlot != next.secondsPerSlot) {
        landing = {now, std::nullopt};
        return;
    }
    const auto oldTarget = old.standing();
    // With no glide recorded, the old presentation stood at its target, so that is the starting
    // point.
    if (!landing.previousStanding) {
        landing = {now, oldTarget};
        return;
    }
    const double seconds = std::chrono::duration<double>(now - landing.landedAt).count();
    // The old glide may be only part way, so its position at this moment becomes the new start.
    // Starting from its target instead would make the ribbons jump when landings follow closely.
    landing = {now, oldTarget.interpolated(*landing.previousStanding, heroEasing(seconds))};
}

NetworkHeroMotion NetworkHeroMotion::at(const NetworkHeroCadence& cadence, NetworkHeroCadence::Clock::time_point now) {
    return {cadence.landing.previousStanding, std::chrono::duration<double>(now - cadence.landing.landedAt).count(),
            std::chrono::duration<double>(now - cadence.openedAt).count()};
}

NetworkHeroScene NetworkHeroScene::make(const NetworkHeroPresentation& presentation, platform::Size size,
                                        const std::optional<NetworkHeroMotion>& motion) {
    using M = NetworkHeroMetrics;
    NetworkHeroScene scene;
    const double height = size.height;
    scene.seamY = std::round(height / 2);
    scene.leadingEdgeX = size.width - M::leadingEdgeInset;
    // Both ribbons get the smaller of the two rooms, so equal fractions have equal heights. A
    // height of 151 puts the seam at 76, leaving 57.5 below and 58.5 above, and the band is 57.5.
    // A stage too small for the insets gives 0, not a negative band.
    const double band = std::max(0.0, std::min(height - M::outerInset - (scene.seamY + M::halfGap),
                                               (scene.seamY - M::halfGap) - M::outerInset));
    const auto target = presentation.standing();
    double progress = 1;
    int extraSlots = 0;
    NetworkHeroPresentation::Standing shown = target;
    double t = 0;
    if (motion) {
        // std::clamp would pass NaN through, so it is turned into a finished glide first.
        const double u = std::isnan(motion->secondsSinceLanding) ? 1.0 : std::clamp(motion->secondsSinceLanding, 0.0, 1.0);
        if (motion->previousStanding) shown = target.interpolated(*motion->previousStanding, heroEasing(u));
        // Each measurement counts as one second here: with 5 seconds per slot, 2 measurements in
        // and 0.5 since landing, the newest slot is (2 + 0.5) / 5 = 0.5 filled. The cap holds it
        // at 1 when the next measurement is late.
        progress = presentation.secondsPerSlot > 0
                       ? std::min(presentation.secondsPerSlot,
                                  static_cast<double>(std::max<std::int64_t>(presentation.measurementsIntoNewestSlot, 0)) + u) /
                             presentation.secondsPerSlot
                       : 0;
        extraSlots = 1;
        t = motion->secondsSinceOpening;
    }

    auto ribbonOf = [&](const NetworkHeroPresentation::Direction& direction,
                        const NetworkHeroPresentation::DirectionStanding& targetStanding,
                        const NetworkHeroPresentation::DirectionStanding& shownStanding, double base,
                        double phase) -> std::optional<HeroGeometry::Ribbon> {
        // Slots are fractions of the target scale, but the picture may still be on its way there.
        // With a target of 192,000 and 96,000 shown, a slot of 0.25 is drawn at 0.5, which is
        // 48,000 either way.
        const double rescale = shownStanding.scale > 0 ? targetStanding.scale / shownStanding.scale : 1;
        std::vector<std::optional<double>> slots = direction.historySlots;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i]) continue;
            double v = *slots[i] * (motion ? rescale : 1);
            if (motion) {
                // Each older slot runs 0.11 s behind its neighbour and the newest has no lag, so
                // the ripple travels away from the leading edge and meets the live value there
                // without a step.
                const double lag = 0.11 * static_cast<double>(slots.size() - 1 - i);
                v = breathing(v, t - lag, phase);
            }
            slots[i] = v;
        }
        const double fraction = motion ? breathing(shownStanding.fraction, t, phase) : shownStanding.fraction;
        return HeroGeometry::ribbon(slots, {fraction, shownStanding.peakFraction, progress, extraSlots},
                                    {base, band, scene.leadingEdgeX});
    };
    // On a stage 150 high the upload base is at 135 and the download base at 72.5.
    scene.upload = ribbonOf(presentation.upload, target.upload, shown.upload, height - M::outerInset, uploadPhase);
    scene.download =
        ribbonOf(presentation.download, target.download, shown.download, scene.seamY - M::halfGap, downloadPhase);
    return scene;
}

}  // namespace pelorix
