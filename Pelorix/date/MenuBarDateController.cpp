#include "Pelorix/date/MenuBarDateController.h"

#include <chrono>
#include <ctime>

namespace pelorix {

namespace {

std::tm localTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// How long until the next local midnight, at least one second so a clock that lands exactly
// on midnight does not spin.
std::chrono::seconds untilNextMidnight(std::chrono::system_clock::time_point now) {
    std::tm local = localTime(now);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_mday += 1;
    local.tm_isdst = -1;
    const auto midnight = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(midnight - now);
    return std::max(left, std::chrono::seconds(1));
}

}  // namespace

MenuBarDateController::MenuBarDateController(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

MenuBarDateController::~MenuBarDateController() { removeStatusItem(); }

CalendarDay MenuBarDateController::today(const platform::Clock& clock) {
    const std::tm local = localTime(clock.wallNow());
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void MenuBarDateController::start() {
    if (visibilityObserver_) return;
    visibilityObserver_ = std::make_unique<ModuleVisibilityObserver>(
        ModuleIdentity::date, dependencies_.placements, [this](bool visible) { setVisible(visible); });
    visibilityObserver_->start();
}

void MenuBarDateController::stop() {
    if (visibilityObserver_) {
        visibilityObserver_->stop();
        visibilityObserver_.reset();
    }
    removeStatusItem();
}

void MenuBarDateController::runOpenSettings() const {
    if (dependencies_.openSettings) dependencies_.openSettings();
}

void MenuBarDateController::setVisible(bool visible) {
    if (visible) {
        installStatusItem();
    } else {
        removeStatusItem();
    }
}

void MenuBarDateController::installStatusItem() {
    if (statusItem_) return;
    auto view = dependencies_.makeView ? dependencies_.makeView() : nullptr;
    view_ = view.get();
    statusItem_ = dependencies_.statusBar.makeItem(autosaveName, view_ ? view_->preferredWidth() : 0);
    statusItem_->setToolTip(std::string(statusItemTooltip));
    statusItem_->setClickHandler([this](const platform::StatusItemClick& click) { handleClick(click); });
    if (view) statusItem_->setContent(std::move(view));
    refresh();
}

void MenuBarDateController::removeStatusItem() {
    if (refreshTimer_) {
        dependencies_.mainQueue.cancel(*refreshTimer_);
        refreshTimer_.reset();
    }
    view_ = nullptr;
    statusItem_.reset();
}

void MenuBarDateController::refresh() {
    if (!statusItem_) return;
    const CalendarDay day = today(dependencies_.mainQueue.clock());
    if (view_) {
        view_->showDay(day);
        statusItem_->setLength(view_->preferredWidth());
    }
    statusItem_->setAccessibilityLabel(std::to_string(day.year) + "-" + std::to_string(day.month) + "-" +
                                       std::to_string(day.day));
    scheduleRefreshAtMidnight();
}

void MenuBarDateController::scheduleRefreshAtMidnight() {
    auto& queue = dependencies_.mainQueue;
    if (refreshTimer_) queue.cancel(*refreshTimer_);
    const auto wait = untilNextMidnight(queue.clock().wallNow());
    refreshTimer_ = queue.schedule(queue.clock().now() + wait, [this] {
        refreshTimer_.reset();
        refresh();
    });
}

void MenuBarDateController::handleClick(const platform::StatusItemClick& click) {
    if (!statusItem_ || !click.isSecondary() || !dependencies_.contextMenu) return;
    statusItem_->popUpMenu(dependencies_.contextMenu->makeMenu(), {0, statusItem_->height() + 4});
}

}  // namespace pelorix
