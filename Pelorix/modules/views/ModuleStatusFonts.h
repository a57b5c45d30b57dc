#pragma once

#include <QFont>

namespace pelorix::views {

// The strip's sizes are in points of the original layout, which are the widgets' logical pixels
// here; fonts are sized so that their pixel size equals those points on any screen.

// The text rows: the system's fixed-pitch font at 9, semibold; one shared font object.
const QFont& statusRowFont();
// The vertical label: the system font, semibold, at the given size.
QFont statusLabelFont(double points);
// The centred nothing-to-report text: the system font at 12, regular.
const QFont& nothingToReportFont();

// The caption size of captions and footers under controls: 0.85 of the given font.
QFont captionFont(QFont font);

// Figures that change every second must not shift sideways: the font itself when its digits all
// advance alike (most sans fonts), else the system's fixed-pitch font at the same size and weight.
QFont withMonospacedDigits(const QFont& font);

}  // namespace pelorix::views
