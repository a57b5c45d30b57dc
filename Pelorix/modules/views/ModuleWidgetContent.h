#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "Pelorix/modules/ModuleViewContent.h"

namespace pelorix::views {

// A module's popover or settings view backed by a widget. The content owns the widget until
// someone takes it (to parent it into a popover or a settings page).
class ModuleWidgetContent final : public ModuleViewContent {
public:
    explicit ModuleWidgetContent(QWidget* widget) : widget_(widget) {}
    ~ModuleWidgetContent() override {
        if (widget_ && !widget_->parent()) delete widget_.data();
    }
    ModuleWidgetContent(const ModuleWidgetContent&) = delete;
    ModuleWidgetContent& operator=(const ModuleWidgetContent&) = delete;

    QWidget* widget() const { return widget_.data(); }

    static std::unique_ptr<ModuleViewContent> wrap(QWidget* widget) {
        return std::make_unique<ModuleWidgetContent>(widget);
    }

    // The widget of a content built by a views target; none for any other content.
    static QWidget* widgetOf(const ModuleViewContent* content) {
        auto* widgetContent = dynamic_cast<const ModuleWidgetContent*>(content);
        return widgetContent ? widgetContent->widget() : nullptr;
    }

private:
    QPointer<QWidget> widget_;
};

}  // namespace pelorix::views
