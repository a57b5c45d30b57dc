/*
 * Stands in for a real status bar by keeping state in plain fields: what a caller sets through the
 * StatusItem interface can be read back, and the pointer position and screen frame are whatever
 * the test puts there. The bar creates items and lists them without owning them; each item holds a
 * reference to its bar for its thickness and for leaving the list. The bar therefore has to
 * outlive its items.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/StatusBar.h"

namespace pelorix::platform {

class InMemoryStatusBar;

// A status item that only records what it is asked; tests click it through click().
class InMemoryStatusItem final : public StatusItem {
public:
    InMemoryStatusItem(InMemoryStatusBar& bar, std::string autosaveName, double length);
    ~InMemoryStatusItem() override;
    // The bar knows an item by its address, so a copy would be missing from the bar's list.
    InMemoryStatusItem(const InMemoryStatusItem&) = delete;
    InMemoryStatusItem& operator=(const InMemoryStatusItem&) = delete;

    const std::string& autosaveName() const override { return autosaveName_; }
    double length() const override { return length_; }
    void setLength(double length) override { length_ = length; }
    double height() const override;
    void setContent(std::unique_ptr<StatusItemContent> content) override { content_ = std::move(content); }
    // The item keeps ownership; the pointer is dead once setContent replaces the content or the
    // item is destroyed.
    StatusItemContent* content() const override { return content_.get(); }
    void setToolTip(std::optional<std::string> text) override { toolTip_ = std::move(text); }
    std::optional<std::string> toolTip() const override { return toolTip_; }
    void setAccessibilityLabel(std::string label) override { accessibilityLabel_ = std::move(label); }
    void setHighlighted(bool highlighted) override { highlighted_ = highlighted; }
    bool isHighlighted() const override { return highlighted_; }
    void setClickHandler(std::function<void(const StatusItemClick&)> handler) override {
        clickHandler_ = std::move(handler);
    }
    void popUpMenu(const Menu& menu, Point location) override;
    Rect screenFrame() const override { return screenFrame_; }
    Point pointerLocation() const override { return pointerLocation_; }

    // Test side.
    void click(const StatusItemClick& click) const;
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    // Empty until the first popUpMenu; later calls overwrite it, so menusShown tells one call from
    // several.
    const std::optional<Menu>& lastMenu() const { return lastMenu_; }
    std::optional<Point> lastMenuLocation() const { return lastMenuLocation_; }
    int menusShown() const { return menusShown_; }
    void setScreenFrame(Rect frame) { screenFrame_ = frame; }
    void setPointerLocation(Point location) { pointerLocation_ = location; }

private:
    InMemoryStatusBar& bar_;
    std::string autosaveName_;
    double length_;
    std::unique_ptr<StatusItemContent> content_;
    std::optional<std::string> toolTip_;
    std::string accessibilityLabel_;
    bool highlighted_ = false;
    std::function<void(const StatusItemClick&)> clickHandler_;
    std::optional<Menu> lastMenu_;
    std::optional<Point> lastMenuLocation_;
    int menusShown_ = 0;
    Rect screenFrame_;
    // Starts left of and above a frame at the origin, so Rect::contains is false for it until a
    // test moves the pointer or gives the frame a negative origin.
    Point pointerLocation_{-1, -1};
};

// A status bar for tests: keeps its items in bar order (leftmost first) without any window.
class InMemoryStatusBar final : public StatusBar {
public:
    explicit InMemoryStatusBar(double thickness = 24) : thickness_(thickness) {}

    std::unique_ptr<StatusItem> makeItem(const std::string& autosaveName, double length) override;
    double thickness() const override { return thickness_; }

    // The items shown now, leftmost first.
    const std::vector<InMemoryStatusItem*>& items() const { return items_; }
    InMemoryStatusItem* item(const std::string& autosaveName) const;
    std::vector<std::string> autosaveNames() const;
    int itemsMade() const { return itemsMade_; }

private:
    friend class InMemoryStatusItem;
    void forget(InMemoryStatusItem* item);

    double thickness_;
    // Not owned: an entry is valid until its item is destroyed, which also erases it here.
    std::vector<InMemoryStatusItem*> items_;
    // Not lowered by forget: after two items are made and one destroyed, it is 2 while items_
    // holds one.
    int itemsMade_ = 0;
};

}  // namespace pelorix::platform
