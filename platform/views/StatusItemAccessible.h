#pragma once

#include <QAccessibleWidget>
#include <vector>

namespace pelorix::platform::views {

class StatusItemWidget;

// A status item as assistive tools see it: a push button with the item's label whose press does
// what a left click does. What the item shows is drawing for the eye and stays out of the tree;
// only controls inside it (The Ambrel's segments) are its children. An item that holds controls
// is a group of them rather than a button, since a click on it goes to the control under the
// pointer; it takes its content's name when it has no label of its own.
class StatusItemAccessible final : public QAccessibleWidget {
public:
    explicit StatusItemAccessible(StatusItemWidget* item);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    StatusItemWidget* item() const;
    std::vector<QWidget*> controls() const;
};

// A control drawn inside a status item: a push button whose press is a left click on the item at
// the control's centre, which the item routes as it routes the pointer's. Its drawing stays out
// of the tree, and its parent is the item itself, whatever containers lie in between.
class StatusItemControlAccessible final : public QAccessibleWidget {
public:
    explicit StatusItemControlAccessible(QWidget* control);

    QAccessibleInterface* parent() const override;
    QAccessible::State state() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    StatusItemWidget* item() const;
};

// Lets Qt answer status items with the interface above; once per process, repeated calls do
// nothing.
void installStatusItemAccessibility();

}  // namespace pelorix::platform::views
