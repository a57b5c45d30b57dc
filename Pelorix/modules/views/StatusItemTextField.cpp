#include "Pelorix/modules/views/StatusItemTextField.h"

#include <QPainter>

namespace pelorix::views {

StatusItemTextField::StatusItemTextField(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusItemTextField::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void StatusItemTextField::setTextFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    update();
}

void StatusItemTextField::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    update();
}

void StatusItemTextField::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0 || text_.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font_);
    // Read when painting, so a light or dark palette switch reaches texts already shown.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(rect());
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::TextSingleLine), text_);
}

}  // namespace pelorix::views
