#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/modules/PopoverAnchor.h"
#include "platform/Geometry.h"

namespace pelorix {

// Presents one module's popovers: a popup anchored under the module's item that the user can
// drag off into a floating window (detaching). One presentation goes closed → attached →
// (detached) → closed. Main thread only; the views layer supplies it.
class ModulePopoverHosting {
public:
    // Told to the owner; they may arrive after the owner's own call returned.
    struct Callbacks {
        std::function<void()> didDetach;
        std::function<void()> didStyleDetachedWindow;
        // May be reported twice for one presentation; the owner's handling is idempotent.
        std::function<void()> presentationDidEnd;
    };

    virtual ~ModulePopoverHosting() = default;

    // A popover is presented through this host (attached or detached).
    virtual bool hasPresentedPopover() const = 0;
    // The presented popover was shown.
    virtual bool didPresentPopover() const = 0;
    virtual bool hasDetachedWindow() const = 0;

    // Builds a transient popover around the content with the given content size and shows it
    // under the anchor, then places it inside the screen. Answers whether it is shown; when
    // not, nothing is left presented.
    virtual bool present(std::unique_ptr<ModuleViewContent> content, const std::string& title,
                         platform::Size contentSize, const PopoverAnchor& anchor) = 0;
    // Closes whatever is presented (a floating window too) and reports the end.
    virtual void dismiss() = 0;
    virtual void bringDetachedWindowToFront() = 0;
    // Keeps the attached popover centred under its anchor and inside the screen.
    virtual void placePopoverWindow(const PopoverAnchor& anchor) = 0;
    virtual void resizeDetachedWindow(platform::Size contentSize) = 0;
    virtual std::optional<platform::Size> presentedContentSize() const = 0;
    virtual void setPresentedContentSize(platform::Size contentSize) = 0;

    // The usable area of the screen that shows this on-screen rectangle (screen coordinates,
    // y down); none without any screen.
    virtual std::optional<platform::Rect> visibleScreenFrame(platform::Rect onScreen) const = 0;
    // The floating window's frame and its title-bar height; none while not detached.
    virtual std::optional<platform::Rect> detachedWindowFrame() const = 0;
    virtual double detachedWindowChromeHeight() const = 0;
    // Hides any tooltip window on screen, so none shows over an open popover.
    virtual void hideToolTipWindows() = 0;
    // A transient popover (the default) closes on a click outside it, and on an Escape its
    // content leaves alone; otherwise only its owner closes it. Holds for the popover shown now
    // and the ones after it.
    virtual void setTransient(bool transient) = 0;
};

using ModulePopoverHostFactory = std::function<std::unique_ptr<ModulePopoverHosting>(ModulePopoverHosting::Callbacks)>;

}  // namespace pelorix
