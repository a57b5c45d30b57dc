/*
 * Keeps a row of segment widgets inside one container and answers the pointer on their behalf. A
 * new composition passed to apply() swaps the child widgets, lays them out and then recomputes the
 * hover, in that order. Pointer events come in through an event filter on the parent widget, and
 * both highlight and tooltip look up the segment by x in the stored composition. A separate
 * adapter creates the view and hands it over once as status item content, following it through a
 * guarded pointer because the view may be destroyed elsewhere.
 */
#include "Pelorix/modules/views/AmbrelContainerView.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "platform/views/WidgetContent.h"

namespace pelorix::views {

namespace {
// A cross-cast: content that does not also implement WidgetHosting gives null, and apply() then
// places no widget for it, though its segment can still be highlighted through the composition.
QWidget* widgetOf(platform::StatusItemContent* content) {
    auto* hosted = dynamic_cast<platform::views::WidgetHosting*>(content);
    return hosted ? hosted->widget() : nullptr;
}
}  // namespace

AmbrelContainerView::AmbrelContainerView(QWidget* parent) : QWidget(parent) {
    setAccessibleName("The Ambrel");
}

void AmbrelContainerView::apply(const std::vector<AmbrelContainer::PlacedView>& placedViews,
                                const AmbrelComposition& composition) {
    composition_ = composition;
    std::vector<std::pair<QPointer<QWidget>, AmbrelComposition::Segment>> next;
    for (const auto& placed : placedViews) {
        if (auto* widget = widgetOf(placed.view)) next.emplace_back(widget, placed.segment);
    }
    // Runs before placedViews_ is replaced, since it needs the old list. A dropped widget is
    // detached, not deleted, and only if it is still a child here: it may have been destroyed or
    // moved to another parent meanwhile.
    for (const auto& [old, segment] : placedViews_) {
        const bool kept = std::any_of(next.begin(), next.end(), [&](const auto& entry) { return entry.first == old; });
        if (old && !kept && old->parentWidget() == this) {
            old->hide();
            old->setParent(nullptr);
        }
    }
    placedViews_ = std::move(next);
    for (const auto& [widget, segment] : placedViews_) {
        // setParent() hides a widget, so show() must come after it; widgets that stay are not
        // reparented.
        if (widget->parentWidget() != this) widget->setParent(this);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->show();
    }
    placeViews();
    updateHoverFromPointer();
    update();
}

void AmbrelContainerView::placeViews() {
    for (const auto& [widget, segment] : placedViews_) {
        if (!widget) continue;
        widget->setGeometry(QRectF(segment.minX, 0, segment.width, height()).toRect());
    }
}

std::optional<QRectF> AmbrelContainerView::segmentFrame(double x) const {
    auto segment = composition_.segmentAt(x);
    if (!segment) return std::nullopt;
    return QRectF(segment->minX, 0, segment->width, height());
}

void AmbrelContainerView::hoverAt(std::optional<QPointF> position) {
    std::optional<QRectF> frame;
    if (position && rect().contains(position->toPoint())) frame = segmentFrame(position->x());
    // Mouse moves within one segment give the same frame and cause no repaint.
    if (frame == hoveredSegmentFrame_) return;
    hoveredSegmentFrame_ = frame;
    update();
}

// After a relayout the pointer may rest over another segment without moving.
void AmbrelContainerView::updateHoverFromPointer() {
    if (!window() || !isVisible()) {
        hoverAt(std::nullopt);
        return;
    }
    hoverAt(QPointF(mapFromGlobal(QCursor::pos())));
}

void AmbrelContainerView::paintEvent(QPaintEvent*) {
    if (!hoveredSegmentFrame_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.08);
    QPainterPath path;
    // One pixel wider on each side and three shorter at top and bottom: a segment at x 10, 20 wide
    // in a height of 24, is filled from x 9 to 31 and y 3 to 21.
    path.addRoundedRect(hoveredSegmentFrame_->adjusted(-1, 3, 1, -3), 4, 4);
    painter.fillPath(path, fill);
}

void AmbrelContainerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeViews();
}

// The status item takes every mouse event (clicks must reach it), so the hover is read from
// the item's own move and leave events.
bool AmbrelContainerView::event(QEvent* event) {
    // A parent given to the constructor is set before this override can be reached, so Show picks
    // it up.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) watchParent();
    return QWidget::event(event);
}

void AmbrelContainerView::watchParent() {
    QWidget* parent = parentWidget();
    if (parent == watchedParent_) return;
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = parent;
    if (parent) {
        // Without tracking, moves arrive only while a button is held.
        parent->setMouseTracking(true);
        parent->installEventFilter(this);
    }
}

// Moves and leaves are only observed and still reach the parent; a tooltip request is consumed
// here.
bool AmbrelContainerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent_) {
        if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            hoverAt(mapFrom(watchedParent_.data(), move->position().toPoint()));
        } else if (event->type() == QEvent::Leave) {
            hoverAt(std::nullopt);
        } else if (event->type() == QEvent::ToolTip && watchedParent_ == parentWidget()) {
            showSegmentToolTip(static_cast<QHelpEvent&>(*event));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The segment views ignore the mouse so that clicks reach the item, which leaves the item to
// show the tooltip of the segment under the pointer, for as long as the pointer stays on it.
void AmbrelContainerView::showSegmentToolTip(QHelpEvent& help) {
    const QPoint position = mapFromGlobal(help.globalPos());
    const auto segment = rect().contains(position) ? composition_.segmentAt(position.x()) : std::nullopt;
    QWidget* view = nullptr;
    for (const auto& [widget, placed] : placedViews_) {
        if (segment && widget && placed.identity == segment->identity) view = widget.data();
    }
    if (!view || view->toolTip().isEmpty()) {
        QToolTip::hideText();
        help.ignore();
        return;
    }
    // Rounded outwards to cover the whole segment: x 10.4 to 30.7 becomes 10 to 31.
    const QRect zone = QRectF(segment->minX, 0, segment->width, height()).toAlignedRect();
    // showText() reads the rectangle in the coordinates of the widget it is given, hence the
    // mapping to the parent.
    QToolTip::showText(help.globalPos(), view->toolTip(), watchedParent_.data(),
                       QRect(watchedParent_->mapFromGlobal(mapToGlobal(zone.topLeft())), zone.size()));
}

QtAmbrelContainer::QtAmbrelContainer() : view_(new AmbrelContainerView) {}

// Once taken, the status item's content owns the view.
QtAmbrelContainer::~QtAmbrelContainer() {
    if (!contentTaken_) delete view_.data();
}

std::unique_ptr<platform::StatusItemContent> QtAmbrelContainer::takeContent() {
    // The content can be taken only once; later calls return null.
    if (contentTaken_ || !view_) return nullptr;
    contentTaken_ = true;
    return platform::views::WidgetContent::wrap(view_.data());
}

void QtAmbrelContainer::apply(const std::vector<PlacedView>& placedViews, const AmbrelComposition& composition) {
    if (view_) view_->apply(placedViews, composition);
}

}  // namespace pelorix::views
