#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <string>

namespace pelorix::views {

// Pieces the processor and graphics popovers share.

inline QFrame* popoverDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

inline QLabel* secondaryLabel(const QString& text, QWidget* parent, int pixelSize = 11) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

inline QLabel* headingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAccessibleDescription("heading");
    return label;
}

// "Peak", the peak value, a gap, then the window caption; silent for screen readers, as the hero
// stage already speaks the peak.
inline QWidget* peakRow(QLabel*& peakValue, const std::string& windowCaption, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(secondaryLabel("Peak", row, 10));
    peakValue = new QLabel(row);
    QFont mono = peakValue->font();
    mono.setPixelSize(10);
    mono.setStyleHint(QFont::Monospace);
    peakValue->setFont(mono);
    layout->addWidget(peakValue);
    layout->addStretch(1);
    layout->addSpacing(4);
    layout->addWidget(secondaryLabel(QString::fromStdString(windowCaption), row, 10));
    row->setAccessibleName(QString());
    return row;
}

}  // namespace pelorix::views
