#pragma once

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace pelorix::views {

// A titled section of a settings page, as every page draws it: the section header, the section's
// rows grouped in a framed box, and a place for a footer under the box.
struct SettingsSection {
    QWidget* widget;
    QVBoxLayout* rows;
    QVBoxLayout* footer;
};

SettingsSection makeSettingsSection(const QString& title, QWidget* parent);

// The framed box a section groups its rows in, on any settings page.
QFrame* makeSettingsGroupFrame(QWidget* parent);

// A footer paragraph: caption size, secondary text colour, wrapped.
QLabel* makeSettingsFooter(const QString& text, QWidget* parent);

}  // namespace pelorix::views
