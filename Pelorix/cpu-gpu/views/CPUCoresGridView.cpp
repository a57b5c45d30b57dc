#include "Pelorix/cpu-gpu/views/CPUCoresGridView.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "Pelorix/cpu-gpu/CPUPopoverLayout.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PaletteColors.h"

namespace pelorix::views {

namespace {

constexpr double ringLineWidth = 3.5;
constexpr double clusterHeaderSpacing = 8;
constexpr double ringInset = 1.75;

QColor secondaryText(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

QColor quaternary(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.18);
    return color;
}

// The fraction an arc eases towards: only what the arc can show (NaN shows as 0, as the arcs
// draw it), so a value far beyond a full arc does not spend the transition standing at the end.
// The path QPainter::drawArc strokes: angles in sixteenths of a degree, counter-clockwise from
// three o'clock.
QPainterPath arcPath(const QRectF& rect, int startAngle, int spanAngle) {
    QPainterPath path;
    path.arcMoveTo(rect, startAngle / 16.0);
    path.arcTo(rect, startAngle / 16.0, spanAngle / 16.0);
    return path;
}

std::optional<double> drawableFraction(std::optional<double> fraction) {
    if (!fraction) return std::nullopt;
    return std::isnan(*fraction) ? 0 : std::clamp(*fraction, 0.0, 1.0);
}

// The same cores in the same clusters, so their rings can ease instead of starting afresh.
bool sameCores(const std::vector<CPUCoreClusterPresentation>& a, const std::vector<CPUCoreClusterPresentation>& b) {
    const auto sameCluster = [](const CPUCoreClusterPresentation& x, const CPUCoreClusterPresentation& y) {
        return x.kind == y.kind && std::ranges::equal(x.cores, y.cores, {}, &CPUCoreRowPresentation::coreIndex,
                                                      &CPUCoreRowPresentation::coreIndex);
    };
    return std::ranges::equal(a, b, sameCluster);
}

std::vector<std::vector<EasedOptionalValue>> settledRings(const std::vector<CPUCoreClusterPresentation>& clusters) {
    std::vector<std::vector<EasedOptionalValue>> rings;
    for (const auto& cluster : clusters) {
        auto& cores = rings.emplace_back();
        for (const auto& core : cluster.cores) {
            cores.push_back(EasedOptionalValue::settledAt(drawableFraction(core.busyFraction)));
        }
    }
    return rings;
}

}  // namespace

CPUCoresGridView::CPUCoresGridView(QWidget* parent, Now now) : QWidget(parent), now_(std::move(now)) {}

void CPUCoresGridView::setClusters(std::vector<CPUCoreClusterPresentation> clusters) {
    if (sameCores(clusters_, clusters)) {
        const auto now = now_();
        for (std::size_t c = 0; c < clusters.size(); ++c) {
            for (std::size_t i = 0; i < clusters[c].cores.size(); ++i) {
                auto& ring = rings_[c][i];
                ring = ring.retargeted(drawableFraction(clusters[c].cores[i].busyFraction), now, !reduceMotion_);
            }
        }
    } else {
        rings_ = settledRings(clusters);
    }
    clusters_ = std::move(clusters);
    setMinimumHeight(static_cast<int>(std::ceil(CPUPopoverLayout::coresGridHeight(clusters_))));
    // The rings are painted, so screen readers get the clusters and cores as the grid's texts.
    QStringList clusterLabels;
    QStringList coreLabels;
    for (const auto& cluster : clusters_) {
        clusterLabels << QString::fromStdString(cluster.accessibilityLabel);
        for (const auto& core : cluster.cores) coreLabels << QString::fromStdString(core.accessibilityLabel);
    }
    setAccessibleName(clusterLabels.join("; "));
    setAccessibleDescription(coreLabels.join("; "));
    ticker_.refresh();
    update();
}

void CPUCoresGridView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (reduceMotion_) rings_ = settledRings(clusters_);
    ticker_.refresh();
    update();
}

bool CPUCoresGridView::isMoving() const {
    const auto now = now_();
    return std::ranges::any_of(rings_, [&](const auto& cores) {
        return std::ranges::any_of(cores, [&](const EasedOptionalValue& ring) { return !ring.isSettled(now); });
    });
}

double CPUCoresGridView::clusterTop(std::size_t cluster) const {
    double top = 0;
    for (std::size_t i = 0; i < cluster; ++i) {
        top += CPUPopoverLayout::clusterHeight(clusters_[i].cores.size()) + CPUPopoverLayout::clusterSpacing;
    }
    return top;
}

QRectF CPUCoresGridView::cellRect(std::size_t cluster, std::size_t core) const {
    const double step = CPUPopoverLayout::coreCellSize + CPUPopoverLayout::coreCellSpacing;
    const auto row = static_cast<double>(core / CPUPopoverLayout::coresPerRow);
    const auto column = static_cast<double>(core % CPUPopoverLayout::coresPerRow);
    return {column * step, clusterTop(cluster) + CPUPopoverLayout::clusterHeaderHeight + row * step,
            CPUPopoverLayout::coreCellSize, CPUPopoverLayout::coreCellSize};
}

bool CPUCoresGridView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (std::size_t c = 0; c < clusters_.size(); ++c) {
            for (std::size_t i = 0; i < clusters_[c].cores.size(); ++i) {
                if (!cellRect(c, i).contains(help->pos())) continue;
                const auto& core = clusters_[c].cores[i];
                QToolTip::showText(help->globalPos(), QString::fromStdString(core.title + ": " + core.usageText), this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// The rings' rows: the part of the grid that moves while the rings ease.
QRect CPUCoresGridView::ringsArea() const {
    QRectF area;
    for (std::size_t c = 0; c < clusters_.size(); ++c) {
        if (clusters_[c].cores.empty()) continue;
        area = area.united(cellRect(c, 0).united(cellRect(c, clusters_[c].cores.size() - 1)));
        area.setLeft(0);
        area.setRight(width());
    }
    return area.toAlignedRect();
}

void CPUCoresGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    const auto now = now_();
    QFont title = font();
    title.setPixelSize(11);
    title.setWeight(QFont::DemiBold);
    QFont detail = font();
    detail.setPixelSize(11);
    detail = withMonospacedDigits(detail);
    QFont countFont = font();
    countFont.setPixelSize(10);
    const QPen trackPen(quaternary(palette()), ringLineWidth, Qt::SolidLine, Qt::FlatCap);
    for (std::size_t c = 0; c < clusters_.size(); ++c) {
        const auto& cluster = clusters_[c];
        const double top = clusterTop(c);
        const QRectF header(0, top, width(), CPUPopoverLayout::clusterHeaderHeight - 4);
        // The rings' frames repaint only their rows; laying out the headers' texts for nothing
        // would cost as much as the rings.
        if (event->region().intersects(header.toAlignedRect())) {
            painter.setFont(title);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(cluster.title));
            // The clock in steady-width digits, then the core count in the smaller caption.
            painter.setPen(secondaryText(palette()));
            const QString count = QString::fromStdString(cluster.countText);
            painter.setFont(countFont);
            painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, count);
            const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
            painter.setFont(detail);
            painter.drawText(header.adjusted(0, 0, -(countWidth + clusterHeaderSpacing), 0),
                             Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(cluster.frequencyText));
        }
        const QColor accent = resolvedColor(clusterAccentColor(cluster.kind), dark);
        for (std::size_t i = 0; i < cluster.cores.size(); ++i) {
            const QRectF cell = cellRect(c, i);
            const QRectF ring = cell.adjusted(ringInset, ringInset, -ringInset, -ringInset);
            // Every track is the same circle: stroked once, then copied to each cell.
            track_.paint(painter, cell.adjusted(-1, -1, 1, 1), trackPen.color().name(QColor::HexArgb), [&](QPainter& target) {
                QPainterPath circle;
                circle.addEllipse(ring);
                shapes_.stroke(target, circle, trackPen);
            });
            if (auto arc = CPUPopoverLayout::coreRingArc(rings_[c][i].valueAt(now))) {
                // From the top, clockwise.
                shapes_.stroke(painter, arcPath(ring, 90 * 16, -static_cast<int>(std::lround(*arc * 360 * 16))),
                               QPen(accent, ringLineWidth, Qt::SolidLine, Qt::RoundCap));
            } else {
                QPainterPath dash;
                dash.addRoundedRect(QRectF(cell.center().x() - 3, cell.center().y() - 1, 6, 2), 1, 1);
                shapes_.fill(painter, dash, secondaryText(palette()));
            }
        }
    }
}

namespace {

std::array<std::optional<double>, 3> dialFractions(const CPULoadAveragesPresentation& presentation) {
    return {drawableFraction(presentation.oneMinuteGaugeFraction),
            drawableFraction(presentation.fiveMinuteGaugeFraction),
            drawableFraction(presentation.fifteenMinuteGaugeFraction)};
}

// Only the upper half of each 60-point face is laid out; its label follows 3 below.
constexpr double dialFrameHeight = 33;
constexpr double dialLabelSpacing = 3;
constexpr double dialLabelHeight = 13;
constexpr double dialValueMaximumWidth = 52;
constexpr double dialValueSmallestScale = 0.6;

// A value wider than the dial shrinks, down to 0.6 of its size.
QFont fittedValueFont(QFont font, const QString& text) {
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    if (advance <= dialValueMaximumWidth) return font;
    const double scale = std::max(dialValueSmallestScale, dialValueMaximumWidth / advance);
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    return font;
}

}  // namespace

CPULoadDialsView::CPULoadDialsView(QWidget* parent, Now now) : QWidget(parent), now_(std::move(now)) {
    setFixedHeight(static_cast<int>(dialFrameHeight + dialLabelSpacing + dialLabelHeight));
}

void CPULoadDialsView::setPresentation(CPULoadAveragesPresentation presentation) {
    presentation_ = std::move(presentation);
    const auto now = now_();
    const auto fractions = dialFractions(presentation_);
    for (std::size_t i = 0; i < arcs_.size(); ++i) arcs_[i] = arcs_[i].retargeted(fractions[i], now, !reduceMotion_);
    ticker_.refresh();
    update();
}

void CPULoadDialsView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (reduceMotion_) {
        const auto fractions = dialFractions(presentation_);
        for (std::size_t i = 0; i < arcs_.size(); ++i) arcs_[i] = EasedOptionalValue::settledAt(fractions[i]);
    }
    ticker_.refresh();
    update();
}

bool CPULoadDialsView::isMoving() const {
    const auto now = now_();
    return std::ranges::any_of(arcs_, [&](const EasedOptionalValue& arc) { return !arc.isSettled(now); });
}

// Fitting a value measures it; the values change once a sample, the frames sixty times a second.
const QFont& CPULoadDialsView::valueFont(std::size_t dial, const QFont& font, const QString& text) {
    auto& fitted = valueFonts_[dial];
    if (!fitted || fitted->text != text || fitted->font != font) fitted = FittedFont{text, font, fittedValueFont(font, text)};
    return fitted->fitted;
}

// The faces' rows: the arcs and the values over them, what moves while the arcs ease.
QRect CPULoadDialsView::facesArea() const {
    return QRect(0, 0, width(), static_cast<int>(dialFrameHeight + dialLabelSpacing));
}

void CPULoadDialsView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    const QColor core = resolvedColor(ModulePalette::moduleCore(), dark);
    const auto now = now_();
    const struct {
        const std::string& text;
        std::optional<double> fraction;
        const char* label;
    } dials[] = {{presentation_.oneMinuteText, arcs_[0].valueAt(now), "1 min"},
                 {presentation_.fiveMinuteText, arcs_[1].valueAt(now), "5 min"},
                 {presentation_.fifteenMinuteText, arcs_[2].valueAt(now), "15 min"}};
    const double spacing = 12;
    const double share = (width() - 2 * spacing) / 3;
    QFont value = font();
    value.setPixelSize(13);
    QFont label = font();
    label.setPixelSize(10);
    const QPen trackPen(quaternary(palette()), 6, Qt::SolidLine, Qt::RoundCap);
    // The arcs' frames repaint only the faces; the labels below them stand still.
    const bool labelsShown = event->region().intersects(
        QRect(0, static_cast<int>(dialFrameHeight + dialLabelSpacing), width(), height()));
    for (int i = 0; i < 3; ++i) {
        const double centreX = i * (share + spacing) + share / 2;
        const QRectF face(centreX - 30 + 3, 3, 54, 54);
        // The track is the same from frame to frame: stroked once, then copied.
        tracks_[static_cast<std::size_t>(i)].paint(
            painter, QRectF(face.left() - 4, face.top() - 4, face.width() + 8, face.height() / 2 + 8),
            trackPen.color().name(QColor::HexArgb), [&](QPainter& target) {
                shapes_.stroke(target, arcPath(face, 180 * 16, -180 * 16), trackPen);
            });
        if (auto arc = CPUPopoverLayout::loadDialArc(dials[i].fraction)) {
            shapes_.stroke(painter, arcPath(face, 180 * 16, -static_cast<int>(std::lround(*arc * 360 * 16))),
                           QPen(core, 6, Qt::SolidLine, Qt::RoundCap));
        }
        // The notch cuts the arc at its top.
        QPainterPath notch;
        notch.addRoundedRect(QRectF(centreX - 1.25, 30 - 27 - 4.5, 2.5, 9), 1.25, 1.25);
        shapes_.fill(painter, notch, palette().color(QPalette::Window));
        const QString text = QString::fromStdString(dials[i].text);
        painter.setFont(valueFont(static_cast<std::size_t>(i), value, text));
        painter.setPen(palette().color(QPalette::WindowText));
        // The value sits on the bottom edge of the visible upper half of the face.
        painter.drawText(QRectF(centreX - dialValueMaximumWidth / 2, 0, dialValueMaximumWidth, dialFrameHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, text);
        if (!labelsShown) continue;
        painter.setFont(label);
        painter.setPen(secondaryText(palette()));
        painter.drawText(QRectF(centreX - share / 2, dialFrameHeight + dialLabelSpacing, share, dialLabelHeight),
                         Qt::AlignCenter, dials[i].label);
    }
}

}  // namespace pelorix::views
