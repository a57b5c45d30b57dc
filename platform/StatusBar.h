#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/Menu.h"

namespace pelorix::platform {

enum class MouseButton { left, right, other };

// Modifier keys held during a click, as bit flags. Control is the Ctrl key; command is the
// Super/Meta key, which plays the role of the other desktop's Command key.
enum KeyModifier : unsigned { noModifier = 0, shiftModifier = 1, controlModifier = 2, optionModifier = 4, commandModifier = 8 };
using KeyModifiers = unsigned;

// One click on a status item, reported when the button is released.
struct StatusItemClick {
    MouseButton button = MouseButton::left;
    KeyModifiers modifiers = noModifier;
    // Where the pointer was, in the item's own coordinates (top-left origin).
    Point location;

    bool hasModifier(KeyModifier m) const { return (modifiers & m) != 0; }
    // A right click or a Control-click asks for the context menu.
    bool isSecondary() const { return button == MouseButton::right || hasModifier(controlModifier); }
};

// What a status item shows: a custom-drawn view supplied by the views layer (a QWidget there,
// see platform/views/WidgetContent.h). Code outside the views layer only passes it along.
class StatusItemContent {
public:
    virtual ~StatusItemContent() = default;
};

// One item in the status bar. Destroying it removes it from the bar.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // Identifies the item across removals: an item added again under the same name returns to
    // the position it had.
    virtual const std::string& autosaveName() const = 0;

    virtual double length() const = 0;
    virtual void setLength(double length) = 0;
    virtual double height() const = 0;

    // Takes ownership of the content; it fills the item and never takes clicks itself.
    virtual void setContent(std::unique_ptr<StatusItemContent> content) = 0;
    virtual StatusItemContent* content() const = 0;

    // No tooltip for none.
    virtual void setToolTip(std::optional<std::string> text) = 0;
    virtual std::optional<std::string> toolTip() const = 0;
    virtual void setAccessibilityLabel(std::string label) = 0;

    virtual void setHighlighted(bool highlighted) = 0;
    virtual bool isHighlighted() const = 0;

    // Called on the main thread for every left or right click (on release), Control-clicks
    // included. One handler; a new one replaces the old.
    virtual void setClickHandler(std::function<void(const StatusItemClick&)> handler) = 0;

    // Shows the menu without blocking, with its top-left at `location` (item coordinates). The
    // item is highlighted while the menu is open.
    virtual void popUpMenu(const Menu& menu, Point location) = 0;

    // The item's frame on the screen; empty while the bar is not shown.
    virtual Rect screenFrame() const = 0;
    // The pointer's location in the item's coordinates, read outside the event stream.
    virtual Point pointerLocation() const = 0;
};

// The bar that hosts status items, right-aligned. The application has one.
class StatusBar {
public:
    virtual ~StatusBar() = default;

    // A new item of the given width, shown at once. A name not seen before is placed to the left
    // of every existing item, as a menu bar places new items.
    virtual std::unique_ptr<StatusItem> makeItem(const std::string& autosaveName, double length) = 0;
    // The bar's height; every item is this tall.
    virtual double thickness() const = 0;
};

}  // namespace pelorix::platform
