#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/StatusBar.h"

namespace pelorix::platform::views {

// Content that a status item can host: it hands over its widget. A content type that also
// speaks another interface (a date display, say) derives from this and from that interface.
class WidgetHosting {
public:
    virtual ~WidgetHosting() = default;
    virtual QWidget* widget() const = 0;
};

// A status item's content backed by a widget. The status item re-parents the widget into itself
// and sizes it to fill the item; the widget never takes mouse events, so clicks reach the item.
class WidgetContent final : public StatusItemContent, public WidgetHosting {
public:
    explicit WidgetContent(QWidget* widget) : widget_(widget) {}
    ~WidgetContent() override { delete widget_.data(); }
    WidgetContent(const WidgetContent&) = delete;
    WidgetContent& operator=(const WidgetContent&) = delete;

    QWidget* widget() const override { return widget_.data(); }

    static std::unique_ptr<StatusItemContent> wrap(QWidget* widget) { return std::make_unique<WidgetContent>(widget); }

private:
    QPointer<QWidget> widget_;
};

}  // namespace pelorix::platform::views
