#include "Pelorix/modules/views/ModuleSymbolView.h"

#include <QPainter>
#include <algorithm>

#include "Pelorix/modules/views/ModuleSymbols.h"

namespace pelorix::views {

ModuleSymbolView::ModuleSymbolView(double pointSize, bool bold, QWidget* parent)
    : QWidget(parent), pointSize_(pointSize), bold_(bold) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool ModuleSymbolView::hasImage() const { return symbolName_ && isKnownModuleSymbol(*symbolName_); }

void ModuleSymbolView::setSymbolName(std::optional<std::string> name) {
    if (name == symbolName_) return;
    symbolName_ = std::move(name);
    update();
}

void ModuleSymbolView::paintEvent(QPaintEvent*) {
    if (!hasImage() || width() <= 0 || height() <= 0) return;
    // The symbol's natural box at its point size, scaled down (never up) to the bounds.
    const double aspect = moduleSymbolAspectRatio(*symbolName_);
    double boxHeight = pointSize_;
    double boxWidth = boxHeight * aspect;
    const double scale = std::min({1.0, width() / boxWidth, height() / boxHeight});
    boxWidth *= scale;
    boxHeight *= scale;
    const QRectF box((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
    QPainter painter(this);
    paintModuleSymbol(painter, *symbolName_, box, palette().color(QPalette::WindowText), bold_);
}

}  // namespace pelorix::views
