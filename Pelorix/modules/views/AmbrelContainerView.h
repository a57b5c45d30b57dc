#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/AmbrelController.h"

class QHelpEvent;

namespace pelorix::views {

// The content of The Ambrel's status item: hosts the segment views side by side, softly
// highlights the segment under the pointer and shows that segment's tooltip. It takes no clicks:
// they reach the status item, which routes them by zone.
class AmbrelContainerView final : public QWidget {
    Q_OBJECT

public:
    explicit AmbrelContainerView(QWidget* parent = nullptr);

    void apply(const std::vector<AmbrelContainer::PlacedView>& placedViews, const AmbrelComposition& composition);

    // The highlighted strip, in the container's coordinates; none when the pointer is elsewhere.
    std::optional<QRectF> hoveredSegmentFrame() const { return hoveredSegmentFrame_; }
    // Moves the highlight to the segment under this point (container coordinates).
    void hoverAt(std::optional<QPointF> position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeViews();
    void updateHoverFromPointer();
    void watchParent();
    void showSegmentToolTip(QHelpEvent& help);
    std::optional<QRectF> segmentFrame(double x) const;

    AmbrelComposition composition_;
    std::vector<std::pair<QPointer<QWidget>, AmbrelComposition::Segment>> placedViews_;
    std::optional<QRectF> hoveredSegmentFrame_;
    QPointer<QWidget> watchedParent_;
};

// The Ambrel's container as the controller sees it.
class QtAmbrelContainer final : public AmbrelContainer {
public:
    QtAmbrelContainer();
    ~QtAmbrelContainer() override;
    QtAmbrelContainer(const QtAmbrelContainer&) = delete;
    QtAmbrelContainer& operator=(const QtAmbrelContainer&) = delete;
    std::unique_ptr<platform::StatusItemContent> takeContent() override;
    void apply(const std::vector<PlacedView>& placedViews, const AmbrelComposition& composition) override;
    AmbrelContainerView* view() const { return view_.data(); }

    static std::unique_ptr<AmbrelContainer> make() { return std::make_unique<QtAmbrelContainer>(); }

private:
    QPointer<AmbrelContainerView> view_;
    bool contentTaken_ = false;
};

}  // namespace pelorix::views
