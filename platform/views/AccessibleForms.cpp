/*
 * Gives chosen widgets a simpler shape for screen readers: a heading, one element without
 * children, or a picker with a value. Marking a widget stores its form and role as dynamic
 * properties; a factory installed with Qt reads them when Qt asks for the widget's accessible
 * interface and builds a FormAccessible. Selection also travels as a property, which state() reads
 * each time it is asked, and an event tells readers that it changed.
 */
#include "platform/views/AccessibleForms.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <mutex>

namespace pelorix::platform::views {

namespace {

// Starts at 1 because a missing property reads as 0, which must match no form.
enum class Form { heading = 1, oneElement, labelledPicker };

constexpr const char* formProperty = "pelorixAccessibleForm";
constexpr const char* roleProperty = "pelorixAccessibleRole";
constexpr const char* selectedProperty = "pelorixAccessiblySelected";

class FormAccessible final : public QAccessibleWidget {
public:
    FormAccessible(QWidget* widget, Form form, QAccessible::Role role)
        : QAccessibleWidget(widget, role), form_(form) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        // An accessible name set on the label wins; its visible text is the fallback.
        if (t == QAccessible::Name && text.isEmpty() && form_ == Form::heading) {
            if (const auto* label = qobject_cast<const QLabel*>(object())) return label->text();
        }
        if (t == QAccessible::Value && form_ == Form::labelledPicker) {
            if (const auto* picker = qobject_cast<const QComboBox*>(object())) return picker->currentText();
        }
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant selected = object()->property(selectedProperty);
        // A widget that was never given a selection keeps its normal state. One set to false is
        // reported as selectable but not selected.
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        if (form_ == Form::labelledPicker) state.hasPopup = true;
        return state;
    }

    // Whatever the widget is drawn with stays out of the tree.
    int childCount() const override { return 0; }
    // Must agree with childCount(): with no children, no index has a child and nothing has an
    // index.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // The names offered here are the ones doAction() carries out, so the two must change together.
    QStringList actionNames() const override {
        if (form_ == Form::labelledPicker) return {showMenuAction()};
        if (qobject_cast<const QAbstractButton*>(object())) return {pressAction()};
        return {};
    }

    void doAction(const QString& action) override {
        // A screen reader can ask for an action on a disabled widget, which a user could not
        // operate by mouse or keyboard.
        if (!widget()->isEnabled()) return;
        if (auto* picker = qobject_cast<QComboBox*>(object()); picker && action == showMenuAction()) {
            picker->showPopup();
        } else if (auto* button = qobject_cast<QAbstractButton*>(object()); button && action == pressAction()) {
            button->click();
        }
    }

private:
    Form form_;
};

// The factory is asked about objects of all kinds, so it returns null for anything that is not a
// marked widget and Qt goes on to its other ways of finding an interface. The stored role counts
// for `oneElement` alone; the other forms fix their own.
QAccessibleInterface* formAccessibility(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    const int form = widget->property(formProperty).toInt();
    const auto role = static_cast<QAccessible::Role>(widget->property(roleProperty).toInt());
    switch (static_cast<Form>(form)) {
        case Form::heading: return new FormAccessible(widget, Form::heading, QAccessible::Heading);
        case Form::oneElement: return new FormAccessible(widget, Form::oneElement, role);
        case Form::labelledPicker: return new FormAccessible(widget, Form::labelledPicker, QAccessible::ComboBox);
    }
    return nullptr;
}

void setForm(QWidget& widget, Form form, QAccessible::Role role = QAccessible::NoRole) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(formAccessibility); });
    // Both properties are set before the query below, because that query may itself run the
    // factory.
    widget.setProperty(formProperty, static_cast<int>(form));
    widget.setProperty(roleProperty, static_cast<int>(role));
    // Qt may have read the widget already, as it was built for a screen reader that runs: it is
    // read again, in its form.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&widget);
    if (read != nullptr && dynamic_cast<FormAccessible*>(read) == nullptr) {
        // Qt owns and caches the interface, so it is removed through Qt by its id; the next query
        // then builds a new one through the factory.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(read));
    }
}

}  // namespace

void markAsHeading(QLabel& label) { setForm(label, Form::heading); }

void presentAsOneElement(QWidget& row, QAccessible::Role role) { setForm(row, Form::oneElement, role); }

void presentAsLabelledPicker(QComboBox& picker) { setForm(picker, Form::labelledPicker); }

void setAccessiblySelected(QWidget& cell, bool selected) {
    const QVariant before = cell.property(selectedProperty);
    // Stored before the event goes out, so a reader that asks for the state in response gets the
    // new value.
    cell.setProperty(selectedProperty, selected);
    // The first call has no earlier value and is announced whichever way it goes; after that, only
    // a real change is.
    if (before.isValid() && before.toBool() == selected) return;
    QAccessible::State changed;
    // Marks which flag changed, not its new value, so it is true for a deselection as well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(&cell, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace pelorix::platform::views
