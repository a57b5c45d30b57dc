#pragma once

#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace pelorix::views {

// The pieces every module popover is built from.

// A one-point separator line between two sections.
QFrame* popoverDivider(QWidget* parent);
// A section's title, announced as a heading.
QLabel* popoverHeadingLabel(const QString& text, QWidget* parent);
// A small secondary line: captions, guidance, row labels.
QLabel* popoverSecondaryLabel(const QString& text, QWidget* parent);

// The popover's column of sections, 12 from every edge and 10 apart; the popover takes the
// keyboard focus so that Escape reaches it.
QVBoxLayout* popoverColumn(QWidget& popover);
// Turns the column's even spacing, and its bottom margin, into gaps that give way: with room
// they stay as they were; when the rows' text is set in a taller family or at a larger size than
// the popover's fixed size allows for, they shrink (to nothing at worst) before any row is
// squeezed onto another. Called once every row is in the column; rows never hidden later.
void letPopoverGapsGiveWay(QBoxLayout& column);
// A section's heading and, under it, the line that says why the section is empty. The line keeps
// at least `minimumHeight`, so the popover does not jump as it comes and goes; it starts empty.
QLabel* addPopoverSectionHeading(QVBoxLayout& section, const QString& heading, int minimumHeight, QWidget* parent);

}  // namespace pelorix::views
