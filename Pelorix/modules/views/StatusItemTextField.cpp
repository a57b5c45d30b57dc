#include "Pelorix/modules/views/StatusItemTextField.h"

#include <QPainter>

namespace pelorix::views {

StatusItemTextField::StatusItemTextField(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::WindowText)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusItemTextField::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void StatusItemTextField::setTextFont(const QFont& font) {
    font_ = font;
    update();
}

void StatusItemTextField::setTextColor(const QColor& color) {
    color_ = color;
    update();
}

void StatusItemTextField::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void StatusItemTextField::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0 || text_.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    painter.setClipRect(rect());
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::TextSingleLine), text_);
}

}  // namespace pelorix::views
