/*
 * Builds the fonts, labels and progress indicator shared by the fan-control views, with sizes and
 * colours derived from the application font and the inherited palette instead of fixed values.
 */
#include "Pelorix/fan-control/views/FanControlStyle.h"

#include <QApplication>
#include <QPalette>
#include <QProgressBar>

#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

// Reads the application font at the time of the call: at 10 points, a factor of 1.5 gives 15. A
// font already handed out does not follow later changes.
QFont scaled(double factor) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

}  // namespace

QFont titleFont() {
    QFont font = scaled(1.5);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont calloutFont() {
    return scaled(0.95);
}

QFont fanControlCaptionFont() {
    return captionFont(QApplication::font());
}

QString qText(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void setSecondaryStyle(QLabel& label) {
    platform::views::deriveColor(label, QPalette::WindowText, [](const QPalette& inherited) {
        QColor secondary = inherited.color(QPalette::WindowText);
        secondary.setAlphaF(0.55);
        return secondary;
    });
}

QLabel* secondaryLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    setSecondaryStyle(*label);
    return label;
}

QProgressBar* smallProgressIndicator(QWidget* parent) {
    auto* progress = new QProgressBar(parent);
    // Equal minimum and maximum of 0 put a QProgressBar into its busy state, without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(16, 16);
    return progress;
}

void showText(QLabel& label, const QString& text) {
    if (label.text() != text) label.setText(text);
    label.setVisible(!text.isEmpty());
}

}  // namespace pelorix::views
