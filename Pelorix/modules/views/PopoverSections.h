#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace pelorix::views {

// The pieces every module popover is built from.

// A one-point separator line between two sections.
QFrame* popoverDivider(QWidget* parent);
// A section's title, announced as a heading.
QLabel* popoverHeadingLabel(const QString& text, QWidget* parent);
// A small secondary line: captions, guidance, row labels.
QLabel* popoverSecondaryLabel(const QString& text, QWidget* parent);

}  // namespace pelorix::views
