#pragma once

#include <QWidget>
#include <vector>

#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"

namespace pelorix::views {

// The cores of the processor popover grouped by cluster: each cluster's title, clock and core
// count, then its cores as rings, twelve to a row, tinted in the cluster's colour.
class CPUCoresGridView final : public QWidget {
    Q_OBJECT
public:
    explicit CPUCoresGridView(QWidget* parent = nullptr);

    void setClusters(std::vector<CPUCoreClusterPresentation> clusters);
    const std::vector<CPUCoreClusterPresentation>& clusters() const { return clusters_; }

    // The centre of a core's cell in this widget; for tests and help tags.
    QRectF cellRect(std::size_t cluster, std::size_t core) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double clusterTop(std::size_t cluster) const;

    std::vector<CPUCoreClusterPresentation> clusters_;
};

// Three half-circle dials for the load averages, with their values and labels.
class CPULoadDialsView final : public QWidget {
    Q_OBJECT
public:
    explicit CPULoadDialsView(QWidget* parent = nullptr);
    void setPresentation(CPULoadAveragesPresentation presentation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CPULoadAveragesPresentation presentation_;
};

}  // namespace pelorix::views
