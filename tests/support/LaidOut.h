#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace pelorix::testing {

namespace detail {

inline std::string describe(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) name += " '" + label->text().toStdString() + "'";
    if (!widget.objectName().isEmpty()) name += " " + widget.objectName().toStdString();
    return name;
}

inline bool insideScrolledContent(const QWidget& widget, const QWidget& view) {
    for (const QWidget* up = widget.parentWidget(); up && up != &view; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up)) return true;
    }
    return false;
}

}  // namespace detail

// What is wrong with how a fixed-size view is laid out: a visible widget that reaches outside the
// view, two visible widgets of one parent that overlap, or a widget given less than the smallest
// size it can show itself in (a label less than its text). Contents that scroll, and a scrolling
// area's own height, are left alone.
inline std::vector<std::string> layoutFaults(const QWidget& view) {
    std::vector<std::string> faults;
    const QRect bounds = view.rect();
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view) || widget->isWindow() || detail::insideScrolledContent(*widget, view)) continue;
        const QRect area(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        if (!bounds.contains(area)) faults.push_back(detail::describe(*widget) + " reaches outside the view");
        const QSize needed = widget->minimumSizeHint();
        const bool scrolls = qobject_cast<const QAbstractScrollArea*>(widget) != nullptr;
        if (needed.isValid() && !scrolls && widget->sizePolicy().verticalPolicy() != QSizePolicy::Ignored &&
            widget->height() < needed.height()) {
            faults.push_back(detail::describe(*widget) + " is " + std::to_string(widget->height()) + " high of the " +
                             std::to_string(needed.height()) + " it needs");
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label && !label->wordWrap() && widget->width() < needed.width()) {
            faults.push_back(detail::describe(*widget) + " is " + std::to_string(widget->width()) + " wide of the " +
                             std::to_string(needed.width()) + " its text needs");
        }
        for (const QObject* sibling : widget->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(sibling);
            if (!other || !std::less<const QWidget*>{}(widget, other) || !other->isVisibleTo(&view) || other->isWindow()) {
                continue;
            }
            if (widget->geometry().intersects(other->geometry())) {
                faults.push_back(detail::describe(*widget) + " overlaps " + detail::describe(*other));
            }
        }
    }
    return faults;
}

}  // namespace pelorix::testing
