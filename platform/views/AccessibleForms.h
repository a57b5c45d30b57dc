#pragma once

#include <QAccessible>
#include <QComboBox>
#include <QLabel>

namespace pelorix::platform::views {

// Forms that assistive tools should see where Qt's own reading of a widget says too little or too
// much. Each is given before anything asks for the widget's accessibility.

// The heading of the section below it: the heading role, named by its text, so that a screen reader
// can list the sections and jump between them.
void markAsHeading(QLabel& label);

// A row that is one thing to the user (a world clock, a sensor): read as one element of `role`,
// named by its accessible name, with the labels it is drawn with kept out of the tree. A button
// keeps its press.
void presentAsOneElement(QWidget& row, QAccessible::Role role);

// A picker named by what it picks (its accessible name) and valued by its current choice; Qt on
// Linux names a combo box by its current text and drops the name it was given.
void presentAsLabelledPicker(QComboBox& picker);

// A cell of a grid that can be the selected one (a day of the month): selectable, and selected
// while `selected`. Tells assistive tools when that changes.
void setAccessiblySelected(QWidget& cell, bool selected);

}  // namespace pelorix::platform::views
