#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "Pelorix/modules/views/ModuleFillBarView.h"
#include "Pelorix/modules/views/ModuleIndicatorTextRowsView.h"
#include "Pelorix/modules/views/ModuleLabelColumnView.h"
#include "Pelorix/modules/views/ModuleMiniGraphView.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbolView.h"
#include "Pelorix/modules/views/StatusItemTextField.h"
#include "Pelorix/modules/views/StripGeometry.h"
#include "platform/views/StatusItemAccessible.h"
#include "platform/views/WidgetContent.h"

namespace pelorix::views {

namespace {

QAccessibleInterface* segmentAccessibility(const QString&, QObject* object) {
    auto* view = qobject_cast<ModuleIndicatorStatusView*>(object);
    if (view == nullptr || !view->isSegment()) return nullptr;
    return new platform::views::StatusItemControlAccessible(view);
}

}  // namespace

ModuleIndicatorStatusView::ModuleIndicatorStatusView(ModuleIndicatorMetrics metrics, QSize size, QWidget* parent,
                                                     bool isSegment)
    : QWidget(parent),
      metrics_(std::move(metrics)),
      isSegment_(isSegment),
      nothingToReportLabel_(new StatusItemTextField(this)),
      symbolView_(new ModuleSymbolView(15, false, this)),
      textRowsView_(new ModuleIndicatorTextRowsView(this)),
      moduleLabelView_(new ModuleLabelColumnView(metrics_.labelLetters, this)),
      barView_(new ModuleFillBarView(this)),
      graphView_(new ModuleMiniGraphView(metrics_.graphSlotCount, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt asks its accessibility factories process-wide; ours answers only for segments.
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled, [] { QAccessible::installFactory(segmentAccessibility); });
    nothingToReportLabel_->setTextFont(nothingToReportFont());
    nothingToReportLabel_->setAlignment(Qt::AlignCenter);
    resize(size);
    apply(ModuleIndicatorPresentation::nothingToReport(metrics_.placeholderText));
}

ModuleIndicatorStatusView::~ModuleIndicatorStatusView() = default;

void ModuleIndicatorStatusView::apply(const ModuleIndicatorPresentation& presentation) {
    // Every sample applies a presentation, most often the one on show: nothing to lay out or draw.
    if (presentation == presentation_) return;
    presentation_ = presentation;
    nothingToReportLabel_->setText(QString::fromStdString(presentation.nothingToReportText.value_or("")));
    nothingToReportLabel_->setVisible(presentation.nothingToReportText.has_value());
    symbolView_->setVisible(presentation.symbolName.has_value());
    textRowsView_->setVisible(!presentation.textRows.empty());
    moduleLabelView_->setVisible(presentation.barFraction.has_value());
    barView_->setVisible(presentation.barFraction.has_value());
    graphView_->setVisible(!presentation.graphSamples.empty() || presentation.twoDirectionGraph.has_value());
    layoutElements();

    symbolView_->setSymbolName(presentation.symbolName);
    textRowsView_->updateRows(presentation.textRows);
    // NaN clamps to itself; it counts as empty.
    const double fraction = std::clamp(presentation.barFraction.value_or(0), 0.0, 1.0);
    barView_->setFraction(std::isnan(fraction) ? 0 : fraction);
    graphView_->setGraph(presentation.graphSamples, presentation.twoDirectionGraph);
}

void ModuleIndicatorStatusView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutElements();
}

void ModuleIndicatorStatusView::layoutElements() {
    const auto frames = layoutStatusStrip(layoutSize(size()), metrics_, presentation_);
    const double h = height();
    nothingToReportLabel_->setGeometry(widgetRect(frames.nothingToReport, h).toRect());
    symbolView_->setGeometry(widgetRect(frames.symbol, h).toRect());
    textRowsView_->setGeometry(widgetRect(frames.textRows, h).toRect());
    moduleLabelView_->setGeometry(widgetRect(frames.labelColumn, h).toRect());
    barView_->setGeometry(widgetRect(frames.bar, h).toRect());
    graphView_->setGeometry(widgetRect(frames.graph, h).toRect());
}

namespace {

// The controller's handle on a status view. The view itself goes into a status item or The
// Ambrel through takeContent(); afterwards the handle reaches it weakly and does nothing once the
// item has destroyed it.
class StatusViewHandle final : public ModuleStatusView {
public:
    explicit StatusViewHandle(ModuleIndicatorStatusView* view) : view_(view), content_(view) {}
    ~StatusViewHandle() override {
        if (content_) delete content_.data();
    }
    StatusViewHandle(const StatusViewHandle&) = delete;
    StatusViewHandle& operator=(const StatusViewHandle&) = delete;

    void apply(const ModuleIndicatorPresentation& presentation) override {
        if (view_) view_->apply(presentation);
    }
    // Set with every sample, most often unchanged: Qt would convert the text and send a change
    // event each time.
    void setToolTip(std::optional<std::string> text) override {
        if (!view_ || (toolTip_ && text == *toolTip_)) return;
        toolTip_ = text;
        view_->setToolTip(text ? QString::fromStdString(*text) : QString());
    }
    void setAccessibilityLabel(const std::string& label) override {
        if (!view_ || label == accessibilityLabel_) return;
        accessibilityLabel_ = label;
        view_->setAccessibleName(QString::fromStdString(label));
    }
    std::unique_ptr<platform::StatusItemContent> takeContent() override {
        QWidget* widget = content_.data();
        content_.clear();
        return widget ? platform::views::WidgetContent::wrap(widget) : nullptr;
    }

private:
    QPointer<ModuleIndicatorStatusView> view_;
    QPointer<ModuleIndicatorStatusView> content_;  // until taken
    // As last given to the view; the outer optional is empty until the first call.
    std::optional<std::optional<std::string>> toolTip_;
    std::string accessibilityLabel_;
};

}  // namespace

ModuleStatusViewFactory moduleStatusViewFactory(ModuleIndicatorMetrics metrics) {
    return [metrics = std::move(metrics)](platform::Size size, bool isSegment) -> std::unique_ptr<ModuleStatusView> {
        auto* view = new ModuleIndicatorStatusView(metrics, widgetSize(size), nullptr, isSegment);
        return std::make_unique<StatusViewHandle>(view);
    };
}

}  // namespace pelorix::views
