/*
 * An item and its bar stay in step through raw pointers: makeItem gives ownership to the caller
 * and lists the item's address, and the item's destructor takes that address out again through
 * forget. Nothing is drawn: popUpMenu stores what it was given, and click runs the stored handler
 * before it returns.
 */
#include "platform/InMemoryStatusBar.h"

#include <algorithm>

namespace pelorix::platform {

InMemoryStatusItem::InMemoryStatusItem(InMemoryStatusBar& bar, std::string autosaveName, double length)
    : bar_(bar), autosaveName_(std::move(autosaveName)), length_(length) {}

InMemoryStatusItem::~InMemoryStatusItem() { bar_.forget(this); }

double InMemoryStatusItem::height() const { return bar_.thickness(); }

void InMemoryStatusItem::popUpMenu(const Menu& menu, Point location) {
    lastMenu_ = menu;
    lastMenuLocation_ = location;
    ++menusShown_;
}

void InMemoryStatusItem::click(const StatusItemClick& click) const {
    if (clickHandler_) clickHandler_(click);
}

std::unique_ptr<StatusItem> InMemoryStatusBar::makeItem(const std::string& autosaveName, double length) {
    auto item = std::make_unique<InMemoryStatusItem>(*this, autosaveName, length);
    // A new item goes in at the left end: making "a" and then "b" leaves items_ as {b, a}.
    items_.insert(items_.begin(), item.get());
    ++itemsMade_;
    return item;
}

// Searches from the left, so of two items with the same name the newer is returned.
InMemoryStatusItem* InMemoryStatusBar::item(const std::string& autosaveName) const {
    auto found = std::find_if(items_.begin(), items_.end(),
                              [&](const InMemoryStatusItem* item) { return item->autosaveName() == autosaveName; });
    return found == items_.end() ? nullptr : *found;
}

std::vector<std::string> InMemoryStatusBar::autosaveNames() const {
    std::vector<std::string> names;
    for (const auto* item : items_) names.push_back(item->autosaveName());
    return names;
}

void InMemoryStatusBar::forget(InMemoryStatusItem* item) { std::erase(items_, item); }

}  // namespace pelorix::platform
