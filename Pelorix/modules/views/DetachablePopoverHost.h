#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModulePopoverHosting.h"

namespace pelorix::views {

class PopoverWindow;
class DetachedPopoverWindow;

// One screen as popover placement sees it: its whole frame and the area windows may use (without
// panels), in screen coordinates (y down).
struct PopoverScreen {
    platform::Rect frame;
    platform::Rect available;
};

// The popover host of one module: shows its popover as a popup under the item or segment, keeps
// it there and inside the screen's available area, lets the user drag it off into a floating
// window that re-hosts the same content (unless made not to detach), and reports detaching, the
// finished floating window and the end of each presentation (once) to its owner. Main thread only.
class DetachablePopoverHost final : public ModulePopoverHosting {
public:
    // The main screen first; the default reads the application's screens.
    using ScreenSource = std::function<std::vector<PopoverScreen>()>;
    // Runs an action later, outside the event being handled; the default posts it to the loop.
    using Deferral = std::function<void(std::function<void()>)>;
    // Hands what a closed window freed back to the system; deferred until the window is gone.
    using MemoryRelease = std::function<void()>;

    explicit DetachablePopoverHost(Callbacks callbacks, ScreenSource screens = {}, Deferral defer = {},
                                   MemoryRelease releaseMemory = {}, bool detachable = true);
    ~DetachablePopoverHost() override;
    DetachablePopoverHost(const DetachablePopoverHost&) = delete;
    DetachablePopoverHost& operator=(const DetachablePopoverHost&) = delete;

    // Hosts whose popovers detach when dragged off, or, for a popover that never leaves its item
    // (the date's), not.
    static ModulePopoverHostFactory factory(bool detachable = true);
    static std::vector<PopoverScreen> applicationScreens();

    bool hasPresentedPopover() const override { return presentation_.has_value(); }
    bool didPresentPopover() const override { return didPresentPopover_; }
    bool hasDetachedWindow() const override { return !detachedWindow_.isNull(); }

    bool present(std::unique_ptr<ModuleViewContent> content, const std::string& title, platform::Size contentSize,
                 const PopoverAnchor& anchor) override;
    void dismiss() override;
    void bringDetachedWindowToFront() override;
    void placePopoverWindow(const PopoverAnchor& anchor) override;
    void resizeDetachedWindow(platform::Size contentSize) override;
    std::optional<platform::Size> presentedContentSize() const override;
    void setPresentedContentSize(platform::Size contentSize) override;
    std::optional<platform::Rect> visibleScreenFrame(platform::Rect onScreen) const override;
    std::optional<platform::Rect> detachedWindowFrame() const override;
    double detachedWindowChromeHeight() const override;
    void hideToolTipWindows() override;
    void setTransient(bool transient) override;

    // The attached popup and the floating window, while they exist; for tests.
    QWidget* popoverWindow() const;
    QWidget* detachedWindow() const;
    // What a drag of the popover away from its anchor does; for tests and the popup.
    void detach(PopoverWindow& popover);

private:
    struct Presentation {
        QPointer<PopoverWindow> popover;
        std::unique_ptr<ModuleViewContent> content;
        QString title;
        platform::Size contentSize;
    };

    void popoverHidden(PopoverWindow& popover);
    void detachedWindowWillClose();
    void styleDetachedWindow(QPointer<DetachedPopoverWindow> window);
    void endPresentation();
    void retire(QWidget* window);

    Callbacks callbacks_;
    ScreenSource screens_;
    Deferral defer_;
    MemoryRelease releaseMemory_;
    bool detachable_;
    bool transient_ = true;
    std::optional<Presentation> presentation_;
    bool didPresentPopover_ = false;
    QPointer<DetachedPopoverWindow> detachedWindow_;
    // Windows on their way out: deleted by the loop, or here if the loop never got to them.
    std::vector<QPointer<QWidget>> retired_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelorix::views
