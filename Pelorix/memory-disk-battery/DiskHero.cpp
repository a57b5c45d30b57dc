/*
 * Builds the disk activity picture: a ribbon of reads above a middle seam and one of writes below
 * it, each with its own scale. The history, oldest sample first, is reduced to measured rates in
 * numbered slots, turned into fractions of the peak, and then fitted to a scale with a lower
 * limit. The cadence records when data landed and which figures were showing at that moment. From
 * such a record the scene eases the old figures into the new ones.
 */
#include "Pelorix/memory-disk-battery/DiskHero.h"

#include <algorithm>
#include <cmath>

#include "Pelorix/memory-disk-battery/DiskPresentation.h"
#include "Pelorix/modules/ByteRateTexts.h"

namespace pelorix {

namespace {

constexpr double peakThreshold = 0.06;
constexpr double leadingEdgeInset = 13;
constexpr double bottomMargin = 15;
constexpr double seamGap = 2.5;
constexpr double topMargin = 15;

double clamped01(double value) {
    // NaN is caught separately because std::clamp would hand it back unchanged.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

template <typename RateOf>
std::optional<double> peakRate(const std::vector<DiskUsageSample>& history, RateOf rateOf) {
    // Starts empty and not at 0, so a history without measurements stays distinct from one whose
    // rates are all 0.
    std::optional<double> peak;
    for (const auto& entry : measuredDiskActivity(history)) {
        const double rate = rateOf(entry);
        if (!peak || rate > *peak) peak = rate;
    }
    return peak;
}

double fractionOfPeak(double rate, std::optional<double> peak) {
    // Without a positive, finite peak the division has no useful result, so an idle history gives
    // 0 throughout.
    if (!peak || !std::isfinite(*peak) || !(*peak > 0) || !std::isfinite(rate)) return 0;
    return clamped01(rate / *peak);
}

std::vector<std::optional<double>> scaledSlots(std::vector<std::optional<double>> values, double ratio) {
    for (auto& slot : values) {
        // Empty slots stay empty, so a gap in the measurements does not become a rate of 0.
        if (slot) *slot *= ratio;
    }
    return values;
}

}  // namespace

std::vector<DiskMeasuredActivity> measuredDiskActivity(const std::vector<DiskUsageSample>& history) {
    std::vector<DiskMeasuredActivity> measured;
    // Signed on purpose: i - count is negative for every entry and would wrap around in unsigned
    // arithmetic.
    const auto count = static_cast<long long>(history.size());
    for (long long i = 0; i < count; ++i) {
        auto rates = history[static_cast<std::size_t>(i)].activity.usableRates();
        if (!rates) continue;
        // Slots are counted from the end, so the newest sample takes the last one: of 10 samples,
        // the last gets diskHeroSlotCount - 1 and the first diskHeroSlotCount - 10. Unmeasured
        // samples leave their slot unused and do not shift the others. A history longer than the
        // slot count gives its oldest entries negative indices.
        measured.push_back(
            {static_cast<int>(i - count + diskHeroSlotCount), rates->readBytesPerSecond, rates->writtenBytesPerSecond});
    }
    return measured;
}

std::optional<double> peakDiskReadRate(const std::vector<DiskUsageSample>& history) {
    return peakRate(history, [](const DiskMeasuredActivity& entry) { return entry.readBytesPerSecond; });
}

std::optional<double> peakDiskWriteRate(const std::vector<DiskUsageSample>& history) {
    return peakRate(history, [](const DiskMeasuredActivity& entry) { return entry.writtenBytesPerSecond; });
}

std::vector<DiskActivityChartSample> diskActivityChartSamples(const std::vector<DiskUsageSample>& history) {
    const auto readPeak = peakDiskReadRate(history);
    const auto writePeak = peakDiskWriteRate(history);
    std::vector<DiskActivityChartSample> samples;
    for (const auto& entry : measuredDiskActivity(history)) {
        // Reads and writes are divided by separate peaks, so equal fractions do not mean equal
        // rates.
        samples.push_back({entry.slotIndex, fractionOfPeak(entry.readBytesPerSecond, readPeak),
                           fractionOfPeak(entry.writtenBytesPerSecond, writePeak)});
    }
    return samples;
}

DiskHeroPresentation::Direction DiskHeroPresentation::Direction::make(std::optional<double> rateBytesPerSecond,
                                                                      std::optional<double> peakBytesPerSecond,
                                                                      const std::vector<std::optional<double>>& peakFractions) {
    const double peak = peakBytesPerSecond.value_or(0);
    Direction direction;
    // The lower limit keeps small rates from filling the full height. If the peak is half of
    // minimumScale, peakRatio is 0.5, and a slot at the peak drops from 1 to 0.5 of the scale.
    direction.scaleBytesPerSecond = std::max(minimumScale, peak);
    const double peakRatio = peak / direction.scaleBytesPerSecond;
    direction.historySlots = scaledSlots(peakFractions, peakRatio);
    // The live rate can exceed the scale when the history does not contain it, hence the clamp.
    direction.liveFraction = rateBytesPerSecond ? clamped01(*rateBytesPerSecond / direction.scaleBytesPerSecond) : 0;
    // A peak below 6 percent of the scale leaves peakFraction unset.
    if (peakRatio >= peakThreshold) direction.peakFraction = peakRatio;
    if (rateBytesPerSecond) {
        const auto text = formatByteRate(*rateBytesPerSecond);
        direction.rateValueText = text.value;
        direction.rateUnitText = text.unit;
    } else {
        direction.rateValueText = "\u2014";
    }
    direction.rateBytesPerSecond = rateBytesPerSecond;
    return direction;
}

DiskHeroPresentation::Standing DiskHeroPresentation::Standing::interpolated(const Standing& previous,
                                                                            double progress) const {
    return {interpolatedHeroStanding(previous.read, read, progress),
            interpolatedHeroStanding(previous.write, write, progress)};
}

DiskHeroPresentation DiskHeroPresentation::make(const DiskUsageState& state,
                                                const std::vector<DiskUsageSample>& history) {
    const auto* sample = state.sample();
    const auto rates = sample ? sample->activity.usableRates() : std::nullopt;
    DiskHeroPresentation presentation;
    // Usable rates win. Otherwise collecting may apply to the whole state or only to the activity
    // inside a sample, and whatever remains is unavailable.
    if (rates) {
        presentation.state = State::measured;
    } else if (state.kind() == DiskUsageState::Kind::collecting ||
               (sample && sample->activity.kind == DiskActivityState::Kind::collecting)) {
        presentation.state = State::collectingActivity;
    } else {
        presentation.state = State::unavailableActivity;
    }
    // The history is charted even if the current sample has no usable rates; the live fraction is
    // then 0 and the rate text a dash.
    const auto chart = diskActivityChartSamples(history);
    presentation.read =
        Direction::make(rates ? std::optional(rates->readBytesPerSecond) : std::nullopt, peakDiskReadRate(history),
                        heroSlots(chart, &DiskActivityChartSample::readFraction, diskHeroSlotCount));
    presentation.write =
        Direction::make(rates ? std::optional(rates->writtenBytesPerSecond) : std::nullopt, peakDiskWriteRate(history),
                        heroSlots(chart, &DiskActivityChartSample::writtenFraction, diskHeroSlotCount));
    const auto activity = DiskActivityPresentation::make(state);
    presentation.guidance = activity.guidance;
    presentation.accessibilityLabel =
        activity.accessibilityLabel + ". " + diskActivityHistoryAccessibilityLabel(history);
    return presentation;
}

DiskHeroPresentation::Standing DiskHeroPresentation::standing() const {
    return {{read.liveFraction, read.peakFraction, read.scaleBytesPerSecond},
            {write.liveFraction, write.peakFraction, write.scaleBytesPerSecond}};
}

void DiskHeroCadence::land(bool sameState, const DiskHeroPresentation::Standing& oldStanding, Clock::time_point now) {
    if (!sameState) {
        // Dropping the previous standing means that nothing is eased across a change of state.
        landing = {now, std::nullopt};
        return;
    }
    DiskHeroPresentation::Standing shown = oldStanding;
    // Data may land while a transition is still running, when the figures on screen lie between
    // two standings. The same easing finds them, so the next transition starts there without a
    // jump. This has to read the old landing before it is overwritten below.
    if (landing.previousStanding) {
        const double u = std::clamp(secondsSinceLanding(now), 0.0, 1.0);
        shown = oldStanding.interpolated(*landing.previousStanding, heroEasing(u));
    }
    landing = {now, shown};
}

// The result is not limited to a range; land() clamps it to 0 to 1 before easing.
double DiskHeroCadence::secondsSinceLanding(Clock::time_point now) const {
    return std::chrono::duration<double>(now - landing.landedAt).count();
}

DiskHeroScene DiskHeroScene::make(const DiskHeroPresentation& presentation, platform::Size size,
                                  const std::optional<DiskHeroMotion>& motion) {
    const auto target = presentation.standing();
    auto displayed = target;
    // These defaults describe the finished picture, used when there is no motion.
    double progress = 1;
    int extraSlots = 0;
    double readRatio = 1;
    double writeRatio = 1;
    if (motion) {
        progress = std::isnan(motion->secondsSinceLanding) ? 0 : std::clamp(motion->secondsSinceLanding, 0.0, 1.0);
        extraSlots = 1;
        if (motion->previousStanding) {
            displayed = target.interpolated(*motion->previousStanding, heroEasing(progress));
            // Slots are fractions of the target scale, but the displayed scale is still on its way
            // there. With a target of 200 and a displayed scale of 100, a slot of 0.5 stands for
            // 100 and must become 1.
            readRatio = target.read.scale / displayed.read.scale;
            writeRatio = target.write.scale / displayed.write.scale;
        }
    }
    DiskHeroScene scene;
    scene.seamY = std::round(size.height / 2);
    scene.leadingEdgeX = size.width - leadingEdgeInset;
    // Both ribbons get the smaller of the two spaces, since rounding the seam can make them
    // unequal. A height of 101 puts the seam at 51, leaving 32.5 below and 33.5 above, so the band
    // is 32.5. A very small height gives 0, not a negative band.
    const double band = std::max(
        0.0, std::min(size.height - bottomMargin - (scene.seamY + seamGap), scene.seamY - seamGap - topMargin));
    scene.read = HeroGeometry::ribbon(scaledSlots(presentation.read.historySlots, readRatio),
                                      {displayed.read.fraction, displayed.read.peakFraction, progress, extraSlots},
                                      {scene.seamY - seamGap, band, scene.leadingEdgeX});
    scene.write = HeroGeometry::ribbon(scaledSlots(presentation.write.historySlots, writeRatio),
                                       {displayed.write.fraction, displayed.write.peakFraction, progress, extraSlots},
                                       {size.height - bottomMargin, band, scene.leadingEdgeX});
    return scene;
}

}  // namespace pelorix
