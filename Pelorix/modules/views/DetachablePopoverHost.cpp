#include "Pelorix/modules/views/DetachablePopoverHost.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <mutex>

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/PopoverGeometry.h"
#include "Pelorix/modules/views/DetachedPopoverWindow.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/modules/views/PopoverWindow.h"
#include "Pelorix/modules/views/StripGeometry.h"
#include "platform/FreedMemory.h"

namespace pelorix::views {

namespace {

platform::Rect rectOf(const QRect& rect) {
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

// Overlapping with some area, as screen lookups need; touching edges do not count.
bool intersects(platform::Rect a, platform::Rect b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

std::optional<PopoverScreen> screenShowing(const std::vector<PopoverScreen>& screens, platform::Rect onScreen) {
    for (const auto& screen : screens) {
        if (intersects(screen.frame, onScreen)) return screen;
    }
    return std::nullopt;
}

void postToLoop(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

// Both forms of a popover are windows of their own to assistive tools, named by their title.
QAccessibleInterface* popoverAccessibility(const QString&, QObject* object) {
    auto* window = qobject_cast<QWidget*>(object);
    if (dynamic_cast<PopoverWindow*>(window) == nullptr && dynamic_cast<DetachedPopoverWindow*>(window) == nullptr)
        return nullptr;
    return new QAccessibleWidget(window, QAccessible::Window);
}

}  // namespace

DetachablePopoverHost::DetachablePopoverHost(Callbacks callbacks, ScreenSource screens, Deferral defer,
                                             MemoryRelease releaseMemory, bool detachable)
    : callbacks_(std::move(callbacks)),
      screens_(screens ? std::move(screens) : ScreenSource(&DetachablePopoverHost::applicationScreens)),
      defer_(defer ? std::move(defer) : Deferral(&postToLoop)),
      releaseMemory_(releaseMemory ? std::move(releaseMemory)
                                   : MemoryRelease(&platform::returnFreedMemoryToTheSystem)),
      detachable_(detachable) {
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled, [] { QAccessible::installFactory(popoverAccessibility); });
}

DetachablePopoverHost::~DetachablePopoverHost() {
    *alive_ = false;
    // The owner is going away: nothing is reported any more, every window goes with the host.
    callbacks_ = {};
    if (detachedWindow_) retire(detachedWindow_.data());
    if (presentation_ && presentation_->popover) retire(presentation_->popover.data());
    presentation_.reset();
    for (auto& window : retired_) delete window.data();
}

ModulePopoverHostFactory DetachablePopoverHost::factory(bool detachable) {
    return [detachable](ModulePopoverHosting::Callbacks callbacks) -> std::unique_ptr<ModulePopoverHosting> {
        return std::make_unique<DetachablePopoverHost>(std::move(callbacks), ScreenSource(), Deferral(), MemoryRelease(),
                                                       detachable);
    };
}

std::vector<PopoverScreen> DetachablePopoverHost::applicationScreens() {
    std::vector<PopoverScreen> result;
    auto add = [&](const QScreen* screen) {
        if (screen) result.push_back({rectOf(screen->geometry()), rectOf(screen->availableGeometry())});
    };
    const QScreen* primary = QGuiApplication::primaryScreen();
    add(primary);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) add(screen);
    }
    return result;
}

bool DetachablePopoverHost::present(std::unique_ptr<ModuleViewContent> content, const std::string& title,
                                    platform::Size contentSize, const PopoverAnchor& anchor) {
    // One presentation at a time: a new one ends the old one first.
    if (presentation_ || detachedWindow_) dismiss();

    QWidget* widget = ModuleWidgetContent::widgetOf(content.get());
    if (!widget) widget = new QWidget;  // content of no views layer: an empty popover
    std::weak_ptr<bool> alive = alive_;
    PopoverWindow::Callbacks popoverCallbacks{
        .dragAway = {},
        .hidden =
            [this, alive](PopoverWindow& window) {
                if (!alive.expired()) popoverHidden(window);
            },
    };
    if (detachable_) {
        popoverCallbacks.dragAway = [this, alive](PopoverWindow& window) {
            if (!alive.expired()) detach(window);
        };
    }
    auto* popover = new PopoverWindow(widget, std::move(popoverCallbacks));
    popover->setTransient(transient_);
    const QString qtitle = QString::fromStdString(title);
    popover->setWindowTitle(qtitle);
    popover->setAccessibleName(qtitle);
    popover->setFixedSize(widgetSize(contentSize));
    if (auto* item = dynamic_cast<QWidget*>(anchor.item)) popover->openFrom(*item);
    presentation_ = Presentation{popover, std::move(content), qtitle, contentSize};

    // Placed before it shows, so it never flashes elsewhere; placed again once the window exists.
    placePopoverWindow(anchor);
    popover->show();
    const bool shown = popover->isVisible() && presentation_ && presentation_->popover == popover;
    if (!shown) {
        if (presentation_ && presentation_->popover == popover) presentation_.reset();
        didPresentPopover_ = false;
        popover->hideQuietly();
        retire(popover);
        return false;
    }
    didPresentPopover_ = true;
    popover->activateWindow();
    popover->raise();
    placePopoverWindow(anchor);
    // The popover takes the keyboard as it opens, as a window made key does, so that a screen
    // reader announces it and keys reach it, whether the pointer or an assistive tool opened it.
    // Content that chose a focus of its own keeps it. Content without a name of its own is named
    // by the popover's title, so the reader says which popover took the keyboard.
    if (popover->focusWidget() == nullptr) {
        if (widget->accessibleName().isEmpty()) widget->setAccessibleName(qtitle);
        widget->setFocus(Qt::PopupFocusReason);
    }
    return true;
}

void DetachablePopoverHost::dismiss() {
    if (auto window = std::exchange(detachedWindow_, nullptr)) {
        window->closeQuietly();
        retire(window);
    }
    if (!presentation_) return;
    QPointer<PopoverWindow> popover = presentation_->popover;
    presentation_.reset();
    didPresentPopover_ = false;
    if (popover) {
        popover->hideQuietly();
        retire(popover);
    }
    endPresentation();
}

void DetachablePopoverHost::bringDetachedWindowToFront() {
    if (!detachedWindow_) return;
    detachedWindow_->show();
    detachedWindow_->raise();
    detachedWindow_->activateWindow();
}

void DetachablePopoverHost::popoverHidden(PopoverWindow& popover) {
    retire(&popover);
    if (!presentation_ || presentation_->popover != &popover) return;
    // Closed by a click outside, Escape or the system: the presentation is over.
    presentation_.reset();
    didPresentPopover_ = false;
    endPresentation();
}

void DetachablePopoverHost::detach(PopoverWindow& popover) {
    if (!presentation_ || presentation_->popover != &popover || detachedWindow_) return;
    const QPoint topLeft = popover.pos();
    const QPoint dragOffset = popover.dragOffset();
    QWidget* content = popover.takeContent();
    if (!content) return;
    std::weak_ptr<bool> alive = alive_;
    auto* window = new DetachedPopoverWindow(content, presentation_->title, [this, alive] {
        if (!alive.expired()) detachedWindowWillClose();
    });
    window->setContentSize(widgetSize(presentation_->contentSize));
    window->move(topLeft);
    presentation_->popover = nullptr;
    detachedWindow_ = window;
    popover.hideQuietly();
    retire(&popover);
    window->show();
    // The button is still down: the window goes on with the drag.
    window->followDrag(dragOffset);
    if (callbacks_.didDetach) callbacks_.didDetach();
    QPointer<DetachedPopoverWindow> styled = window;
    defer_([this, alive, styled] {
        if (!alive.expired()) styleDetachedWindow(styled);
    });
}

void DetachablePopoverHost::styleDetachedWindow(QPointer<DetachedPopoverWindow> window) {
    // Dismissed, closed or replaced meanwhile: nothing to finish.
    if (!window || window != detachedWindow_) return;
    window->raise();
    window->activateWindow();
    if (callbacks_.didStyleDetachedWindow) callbacks_.didStyleDetachedWindow();
}

void DetachablePopoverHost::detachedWindowWillClose() {
    if (auto window = std::exchange(detachedWindow_, nullptr)) retire(window);
    if (!presentation_) return;
    presentation_.reset();
    didPresentPopover_ = false;
    endPresentation();
}

void DetachablePopoverHost::endPresentation() {
    if (callbacks_.presentationDidEnd) callbacks_.presentationDidEnd();
}

void DetachablePopoverHost::retire(QWidget* window) {
    if (!window) return;
    for (const auto& retired : retired_) {
        if (retired == window) return;
    }
    std::erase_if(retired_, [](const QPointer<QWidget>& retired) { return retired.isNull(); });
    retired_.emplace_back(window);
    // A popover's views, images and histories go with its window; the heap keeps their pages
    // until told otherwise, which left the program several megabytes larger for good.
    QObject::connect(window, &QObject::destroyed, [defer = defer_, release = releaseMemory_] { defer(release); });
    window->deleteLater();
}

void DetachablePopoverHost::placePopoverWindow(const PopoverAnchor& anchor) {
    if (detachedWindow_ || !presentation_ || !presentation_->popover || !anchor.item) return;
    const platform::Rect itemFrame = anchor.item->screenFrame();
    if (itemFrame.isEmpty()) return;  // the item is not on screen
    const platform::Rect anchorOnScreen = anchor.onScreen(itemFrame);
    const auto screen = screenShowing(screens_(), anchorOnScreen);
    if (!screen) return;
    PopoverWindow& popover = *presentation_->popover;
    const platform::Size size{double(popover.width()), double(popover.height())};
    const platform::Point origin = panelOrigin(size, toYUp(anchorOnScreen), toYUp(screen->available));
    const platform::Rect frame = fromYUp({origin.x, origin.y, size.width, size.height});
    popover.move(int(std::lround(frame.x)), int(std::lround(frame.y)));
}

void DetachablePopoverHost::resizeDetachedWindow(platform::Size contentSize) {
    if (!detachedWindow_) return;
    if (presentation_) presentation_->contentSize = contentSize;
    DetachedPopoverWindow& window = *detachedWindow_;
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const platform::Size target{contentSize.width + (frame.width() - inner.width()),
                                contentSize.height + (frame.height() - inner.height())};
    if (double(frame.width()) == target.width && double(frame.height()) == target.height) return;
    // The window's screen, else the main one; without any screen only the size changes.
    const auto available = visibleScreenFrame(rectOf(frame));
    if (!available) {
        window.setContentSize(widgetSize(contentSize));
        return;
    }
    const YUpRect placed = resizedDetachedWindowFrame(toYUp(rectOf(frame)), target, toYUp(*available));
    const platform::Rect newFrame = fromYUp(placed);
    window.setContentSize(widgetSize(contentSize));
    // A window's position is that of its frame.
    window.move(int(std::lround(newFrame.x)), int(std::lround(newFrame.y)));
}

std::optional<platform::Size> DetachablePopoverHost::presentedContentSize() const {
    if (!presentation_) return std::nullopt;
    return presentation_->contentSize;
}

void DetachablePopoverHost::setPresentedContentSize(platform::Size contentSize) {
    if (!presentation_) return;
    presentation_->contentSize = contentSize;
    if (presentation_->popover) presentation_->popover->setFixedSize(widgetSize(contentSize));
}

std::optional<platform::Rect> DetachablePopoverHost::visibleScreenFrame(platform::Rect onScreen) const {
    const auto screens = screens_();
    if (auto screen = screenShowing(screens, onScreen)) return screen->available;
    // Off every screen: the main screen's.
    if (screens.empty()) return std::nullopt;
    return screens.front().available;
}

std::optional<platform::Rect> DetachablePopoverHost::detachedWindowFrame() const {
    if (!detachedWindow_) return std::nullopt;
    return rectOf(detachedWindow_->frameGeometry());
}

double DetachablePopoverHost::detachedWindowChromeHeight() const {
    if (!detachedWindow_) return 0;
    return double(detachedWindow_->frameGeometry().height() - detachedWindow_->geometry().height());
}

void DetachablePopoverHost::hideToolTipWindows() {
    QToolTip::hideText();
}

void DetachablePopoverHost::setTransient(bool transient) {
    transient_ = transient;
    if (presentation_ && presentation_->popover) presentation_->popover->setTransient(transient);
}

QWidget* DetachablePopoverHost::popoverWindow() const {
    return presentation_ ? presentation_->popover.data() : nullptr;
}

QWidget* DetachablePopoverHost::detachedWindow() const {
    return detachedWindow_.data();
}

}  // namespace pelorix::views
