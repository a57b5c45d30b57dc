#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "Pelorix/sensors/SensorsPresentationInputs.h"
#include "Pelorix/sensors/SensorsViewModeling.h"
#include "Pelorix/fan-control/views/FanMotionIconView.h"
#include "Pelorix/sensors/views/TemperatureTrendStageView.h"
#include "platform/Subscription.h"

class QLabel;

class QPixmap;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pelorix::views {

// The sensors popover: a header with the page title (and Back below the overview) over one
// scrolled page: the overview (trend, summary tiles, the fan-control status while it reports a
// failure, sections, fans, "All Sensors"), the searchable catalog, the Fans page or one
// measurement's detail. The view model decides the page and keeps the way back. A change that
// only moves figures is drawn into the widgets already there, so focus and scrolling survive
// every sample; the page is built again only when its rows change. Escape goes back, and on the
// overview closes the popover.
class SensorsPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    SensorsPopoverView(SensorsViewModeling& viewModel, std::function<void()> dismiss, QWidget* parent = nullptr);

    // Overrides for tests; an override of reduce motion wins over the desktop's setting.
    void setInputs(SensorsPresentationInputs inputs);
    // The desktop's reduce-motion setting.
    void setReduceMotion(bool reduceMotion) override;

    // The rows the catalog lists for a search: no summaries; with a search, those whose name or
    // a source identifier contains it, ignoring case.
    static std::vector<SensorMeasurement> catalogRows(const std::vector<SensorMeasurement>& measurements,
                                                      const std::string& search);

    QLabel* headerTitle() const { return headerTitle_; }
    QPushButton* backButton() const { return back_; }
    QScrollArea* pageArea() const { return pageArea_; }
    QWidget* page() const { return page_; }
    QLineEdit* searchField() const { return search_; }
    TemperatureTrendStageView* trendStage() const { return stage_; }
    // The animated icon of the fans tile; none without that tile.
    FanMotionIconView* fanIcon() const { return fanIcon_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void rebuildPage(bool samePage);
    // What decides which widgets the current page has: the rows it lists and the parts it shows.
    // Figures are not part of it; they are drawn in place.
    std::string pageStructure() const;
    // Runs an update now and again on every redraw in place of the page being built.
    void follow(std::function<void()> update);
    // The inputs with reduce motion resolved: the override when set, else the desktop's setting.
    SensorsPresentationInputs effectiveInputs() const;
    void buildPage(QVBoxLayout& layout);
    void buildOverview(QVBoxLayout& layout);
    void buildCatalog(QVBoxLayout& layout);
    void buildFans(QVBoxLayout& layout, bool includesCoolingControls);
    bool showsCoolingControls() const;
    void buildCoolingControls(QVBoxLayout& layout);
    void buildDetail(QVBoxLayout& layout, const SensorMeasurement& measurement);
    void addTrendStage(QVBoxLayout& layout, bool active, bool isDetail);
    QWidget* measurementRow(const SensorMeasurement& measurement);
    QWidget* summaryTile(const SensorMeasurement& tile);
    FanMotionIconView& fanTileIcon();
    FanIconInputs fanIconInputs() const;
    void push(const QPixmap& outgoing);
    void open(const std::string& pageID);
    void goBack();

    SensorsViewModeling& viewModel_;
    std::function<void()> dismiss_;
    SensorsPresentationInputs inputs_;
    bool systemReduceMotion_ = false;
    QLabel* headerTitle_ = nullptr;
    QPushButton* back_ = nullptr;
    QWidget* headerSpacer_ = nullptr;
    QWidget* divider_ = nullptr;
    QScrollArea* pageArea_ = nullptr;
    QWidget* page_ = nullptr;
    // Kept across redraws of one page, so the trend keeps its landing and the search its focus.
    QPointer<TemperatureTrendStageView> stage_;
    QPointer<FanMotionIconView> fanIcon_;
    QPointer<QLineEdit> search_;
    std::optional<std::optional<std::string>> builtPage_;
    std::string builtStructure_;
    // Draw the built page's figures from the view model.
    std::vector<std::function<void()>> figureUpdates_;
    bool refreshScheduled_ = false;
    bool navigatingBack_ = false;
    platform::Subscription changes_;
};

}  // namespace pelorix::views
