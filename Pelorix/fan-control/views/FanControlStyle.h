#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <string_view>

class QProgressBar;

namespace pelorix::views {

// The text styles of the fan-control views, relative to the application font.
QFont titleFont();    // title-2 size, semibold
QFont calloutFont();  // a little below body size
QFont fanControlCaptionFont();

QString qText(std::string_view text);

// A label in the secondary style that wraps instead of truncating.
QLabel* secondaryLabel(const QFont& font, QWidget* parent = nullptr);
void setSecondaryStyle(QLabel& label);

// A small indeterminate progress indicator, hidden from assistive technologies unless labelled.
QProgressBar* smallProgressIndicator(QWidget* parent = nullptr);

// Sets the label's text only when it changed, and hides it when the text is empty.
void showText(QLabel& label, const QString& text);

}  // namespace pelorix::views
