#include "Pelorix/cpu-gpu/views/PeakRowView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

namespace {

constexpr int rowPixelSize = 10;
constexpr double spacing = 4;

}  // namespace

PeakRowView::PeakRowView(QString windowCaption, QWidget* parent)
    : QWidget(parent), windowCaption_(std::move(windowCaption)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QFont PeakRowView::rowFont() const {
    QFont font = this->font();
    font.setPixelSize(rowPixelSize);
    return font;
}

QSize PeakRowView::sizeHint() const {
    return {0, static_cast<int>(std::ceil(QFontMetricsF(rowFont()).height()))};
}

void PeakRowView::setPeakText(const QString& text) {
    if (text == peakText_) return;
    peakText_ = text;
    update();
}

void PeakRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = rowFont();
    const QFont digits = withMonospacedDigits(font);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QRectF line = rect();

    painter.setFont(font);
    painter.setPen(secondary);
    const QString label = QStringLiteral("Peak");
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, label);
    const double valueX = QFontMetricsF(font).horizontalAdvance(label) + spacing;

    painter.setFont(digits);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(line.adjusted(valueX, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, peakText_);

    painter.setFont(font);
    painter.setPen(secondary);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, windowCaption_);
}

}  // namespace pelorix::views
