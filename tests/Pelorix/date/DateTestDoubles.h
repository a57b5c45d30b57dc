/*
 * Replaces the menu bar view and the popover host of the date with fakes that store what they are
 * told, so a controller can run without a toolkit. The controller owns the host, but the host's
 * state lives in a shared record that the test also holds, which lets a test read it, steer it or
 * close the popover from outside. A close reaches the controller through the callbacks kept in
 * that record. A small builder makes world clocks with fixed ids.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/modules/ModulePopoverHosting.h"
#include "Pelorix/world-clocks/WorldClock.h"

namespace pelorix::testing {

class FakeDateView final : public MenuBarDateDisplaying {
public:
    void show(const MenuBarDateDisplay& display) override { shown = display; }
    // Width follows the title's length at 10 a character, so "Fri Jan" measures 70 and no font is
    // involved.
    double preferredWidth() const override { return 10.0 * static_cast<double>(shown.title.size()); }
    MenuBarDateDisplay shown;
};

// Shows popovers in memory; a test closes one as the toolkit would with userDismiss().
class FakePopoverHost final : public ModulePopoverHosting {
public:
    // One record can serve several hosts in turn. The counters go on adding up, while size, anchor
    // and callbacks hold the latest values.
    struct Record {
        int presented = 0;
        int dismissed = 0;
        int placed = 0;
        int tooltipsHidden = 0;
        bool refuse = false;
        std::optional<platform::Size> size;
        std::optional<PopoverAnchor> anchor;
        Callbacks callbacks;
        bool open = false;
        bool transient = true;
    };
    explicit FakePopoverHost(std::shared_ptr<Record> record, Callbacks callbacks) : record_(std::move(record)) {
        record_->callbacks = std::move(callbacks);
    }

    bool hasPresentedPopover() const override { return record_->open; }
    bool didPresentPopover() const override { return record_->open; }
    bool hasDetachedWindow() const override { return false; }
    bool present(std::unique_ptr<ModuleViewContent>, const std::string&, platform::Size contentSize,
                 const PopoverAnchor& anchor) override {
        // A refusal leaves before anything is counted or stored, so the record looks as if no
        // attempt had been made.
        if (record_->refuse) return false;
        ++record_->presented;
        record_->open = true;
        record_->size = contentSize;
        record_->anchor = anchor;
        return true;
    }
    void dismiss() override {
        // Dismissing a closed popover does nothing, which keeps the end callback from running
        // twice for one presentation.
        if (!record_->open) return;
        ++record_->dismissed;
        userDismiss(*record_);
    }
    // The flag is cleared before the callback, so code run by the callback already finds the
    // popover closed. A close made directly through here is not counted in `dismissed`, which
    // counts the controller's own.
    static void userDismiss(Record& record) {
        record.open = false;
        if (record.callbacks.presentationDidEnd) record.callbacks.presentationDidEnd();
    }
    void bringDetachedWindowToFront() override {}
    void placePopoverWindow(const PopoverAnchor& anchor) override {
        ++record_->placed;
        record_->anchor = anchor;
    }
    void resizeDetachedWindow(platform::Size) override {}
    // The size is not cleared on closing, so after a close this still gives the last one.
    std::optional<platform::Size> presentedContentSize() const override { return record_->size; }
    void setPresentedContentSize(platform::Size size) override { record_->size = size; }
    std::optional<platform::Rect> visibleScreenFrame(platform::Rect) const override { return std::nullopt; }
    std::optional<platform::Rect> detachedWindowFrame() const override { return std::nullopt; }
    double detachedWindowChromeHeight() const override { return 0; }
    void hideToolTipWindows() override { ++record_->tooltipsHidden; }
    void setTransient(bool transient) override { record_->transient = transient; }

private:
    std::shared_ptr<Record> record_;
};

inline WorldClock worldClock(const char* name, const char* zone, bool inMenuBar, const char* id) {
    WorldClock clock;
    // The parsed id is dereferenced unchecked, so callers must pass valid UUID text. Country and
    // coordinates are fixed, whatever the name and zone.
    clock.id = *platform::Uuid::fromString(id);
    clock.city = WorldClockCity{name, zone, "JP", 35.68, 139.69};
    clock.showsInMenuBar = inMenuBar;
    return clock;
}

}  // namespace pelorix::testing
