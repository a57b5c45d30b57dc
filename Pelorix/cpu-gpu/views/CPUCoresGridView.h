#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "Pelorix/cpu-gpu/EasedTransition.h"
#include "Pelorix/cpu-gpu/views/FrameTicker.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"

namespace pelorix::views {

// The cores of the processor popover grouped by cluster: each cluster's title, clock and core
// count, then its cores as rings, twelve to a row, tinted in the cluster's colour. A ring eases to
// a core's new busy fraction; it animates only while visible and reduce motion is off.
class CPUCoresGridView final : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<EasedTransition::Clock::time_point()>;

    explicit CPUCoresGridView(QWidget* parent = nullptr, Now now = [] { return EasedTransition::Clock::now(); });

    // The same cores ease to their new fractions; a different set of cores shows its values at once.
    void setClusters(std::vector<CPUCoreClusterPresentation> clusters);
    const std::vector<CPUCoreClusterPresentation>& clusters() const { return clusters_; }
    void setReduceMotion(bool reduceMotion);
    bool isAnimating() const { return ticker_.isActive(); }

    // The centre of a core's cell in this widget; for tests and help tags.
    QRectF cellRect(std::size_t cluster, std::size_t core) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double clusterTop(std::size_t cluster) const;
    bool isMoving() const;
    QRect ringsArea() const;

    Now now_;
    std::vector<CPUCoreClusterPresentation> clusters_;
    // One per core, in the order of clusters_.
    std::vector<std::vector<EasedOptionalValue>> rings_;
    bool reduceMotion_ = false;
    ShapeRasteriser shapes_;  // the rings, drawn on the GUI thread frame after frame
    KeptDrawing track_;       // the ring under each core's arc
    FrameTicker ticker_{*this, [this] { return isMoving(); }, [this] { return ringsArea(); }};
};

// Three half-circle dials for the load averages, with their values and labels. A value arc eases
// to its new fraction; it animates only while visible and reduce motion is off.
class CPULoadDialsView final : public QWidget {
    Q_OBJECT
public:
    using Now = CPUCoresGridView::Now;

    explicit CPULoadDialsView(QWidget* parent = nullptr, Now now = [] { return EasedTransition::Clock::now(); });
    void setPresentation(CPULoadAveragesPresentation presentation);
    void setReduceMotion(bool reduceMotion);
    bool isAnimating() const { return ticker_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isMoving() const;
    QRect facesArea() const;
    const QFont& valueFont(std::size_t dial, const QFont& font, const QString& text);

    Now now_;
    CPULoadAveragesPresentation presentation_;
    // The one-, five- and fifteen-minute arcs.
    std::array<EasedOptionalValue, 3> arcs_;
    bool reduceMotion_ = false;
    ShapeRasteriser shapes_;  // the dials, drawn on the GUI thread frame after frame
    std::array<KeptDrawing, 3> tracks_;
    struct FittedFont {
        QString text;
        QFont font;    // before fitting
        QFont fitted;  // shrunk to the dial
    };
    std::array<std::optional<FittedFont>, 3> valueFonts_;
    FrameTicker ticker_{*this, [this] { return isMoving(); }, [this] { return facesArea(); }};
};

}  // namespace pelorix::views
