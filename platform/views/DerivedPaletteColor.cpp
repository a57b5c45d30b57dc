/*
 * Keeps one palette role of a widget computed from the palette around it. deriveColor attaches a
 * filter object that recomputes the colour after a palette or parent change; being the widget's
 * child, it is deleted with it.
 */
#include "platform/views/DerivedPaletteColor.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pelorix::platform::views {

namespace {

// Watches its widget, whose child it is.
class DerivedColor final : public QObject {
public:
    DerivedColor(QWidget& widget, QPalette::ColorRole role, std::function<QColor(const QPalette&)> derive)
        : QObject(&widget), widget_(widget), role_(role), derive_(std::move(derive)) {
        widget.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)) {
            apply();
        }
        return false;
    }

private:
    // Setting the colour sends one more palette change, which then finds it in place.
    void apply() {
        // Derives from the parent's palette, because the widget's own already holds the derived
        // colour and a second pass would derive from the result.
        const QWidget* parent = widget_.parentWidget();
        const QPalette inherited = parent != nullptr ? parent->palette() : QApplication::palette(&widget_);
        const QColor color = derive_(inherited);
        // The colour must be set on the widget itself: an inherited one that happens to match
        // could change later with the parent.
        if (widget_.palette().isBrushSet(QPalette::Active, role_) && widget_.palette().color(role_) == color) return;
        QPalette palette = widget_.palette();
        palette.setColor(role_, color);
        widget_.setPalette(palette);
    }

    QWidget& widget_;
    QPalette::ColorRole role_;
    std::function<QColor(const QPalette&)> derive_;
};

}  // namespace

void deriveColor(QWidget& widget, QPalette::ColorRole role, std::function<QColor(const QPalette& inherited)> derive) {
    new DerivedColor(widget, role, std::move(derive));
}

}  // namespace pelorix::platform::views
