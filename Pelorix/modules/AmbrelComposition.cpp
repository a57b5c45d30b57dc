#include "Pelorix/modules/AmbrelComposition.h"

namespace pelorix {

namespace {
constexpr double edgeInset = 2;
constexpr double gap = 2;
}  // namespace

AmbrelComposition AmbrelComposition::compose(const std::map<ModuleIdentity, double>& widths) {
    AmbrelComposition composition;
    double x = edgeInset;
    for (auto identity : segmentOrder) {
        auto found = widths.find(identity);
        if (found == widths.end()) continue;
        if (!composition.segments.empty()) x = composition.segments.back().maxX() + gap;
        composition.segments.push_back({identity, x, found->second});
    }
    if (!composition.segments.empty()) composition.width = composition.segments.back().maxX() + edgeInset;
    return composition;
}

std::optional<AmbrelComposition::Segment> AmbrelComposition::segmentAt(double x) const {
    if (x < 0 || x >= width) return std::nullopt;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool isLast = i + 1 == segments.size();
        const double zoneEnd = isLast ? width : (segments[i].maxX() + segments[i + 1].minX) * 0.5;
        if (zoneEnd > x) return segments[i];
    }
    return std::nullopt;
}

std::optional<AmbrelComposition::Segment> AmbrelComposition::segment(ModuleIdentity identity) const {
    for (const auto& candidate : segments) {
        if (candidate.identity == identity) return candidate;
    }
    return std::nullopt;
}

}  // namespace pelorix
