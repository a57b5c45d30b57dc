#include "Pelorix/modules/views/ModuleLabelColumnView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

ModuleLabelColumnView::ModuleLabelColumnView(std::vector<std::string> letters, QWidget* parent)
    : QWidget(parent),
      letters_(std::move(letters)),
      font_(statusLabelFont(labelLetterPointSize(static_cast<int>(letters_.size())))) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModuleLabelColumnView::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0 || letters_.empty()) return;
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font_);
    const int count = static_cast<int>(letters_.size());
    for (int index = 0; index < count; ++index) {
        const QString letter = QString::fromStdString(letters_[static_cast<std::size_t>(index)]);
        const platform::Size textSize{metrics.horizontalAdvance(letter), metrics.height()};
        const platform::Point origin =
            labelLetterOrigin({static_cast<double>(width()), static_cast<double>(height())}, count, index, textSize);
        // The origin is the text box's lower-left corner, y up; the baseline lies the descent above it.
        const double baseline = height() - origin.y - metrics.descent();
        painter.drawText(QPointF(origin.x, baseline), letter);
    }
}

}  // namespace pelorix::views
