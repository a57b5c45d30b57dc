#include "Pelorix/modules/views/TopProcessesSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbolView.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

namespace {

QFont headlineFont(const QWidget& widget) {
    QFont font = widget.font();
    font.setBold(true);
    return font;
}

// A one-line text that gives up its middle, not its end, when space runs short: process names
// often differ only at the end ("Web Content 1", "Web Content 2").
class MiddleElidedLabel final : public QWidget {
public:
    MiddleElidedLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
    }

private:
    QString text_;
};

QLabel* valueLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);  // never compressed below its text
    // Figures of equal digit count line up from row to row and do not jitter as they change.
    label->setFont(withMonospacedDigits(parent->font()));
    return label;
}

// An arrow symbol and a rate in one direction's colour.
QWidget* directionGroup(const char* objectName, const char* symbol, const std::string& text, const PaletteColor& color,
                        QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(objectName);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    QPalette palette = group->palette();
    palette.setColor(QPalette::WindowText, resolvedColor(color, isDarkAppearance(*parent)));
    group->setPalette(palette);
    auto* arrow = new ModuleSymbolView(parent->font().pointSizeF(), false, group);
    arrow->setObjectName("symbol");
    arrow->setSymbolName(symbol);
    layout->addWidget(arrow);
    layout->addWidget(valueLabel(text, group));
    return group;
}

QWidget* rowWidget(const TopProcessRowPresentation& row, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAccessibleName(QString::fromStdString(row.accessibilityLabel));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* name = new MiddleElidedLabel(QString::fromStdString(row.name), widget);
    name->setObjectName("name");
    layout->addWidget(name, 1);
    if (const auto* single = std::get_if<TopProcessRowValue::Single>(&row.value.value)) {
        auto* value = valueLabel(single->text, widget);
        value->setObjectName("value");
        layout->addWidget(value);
    } else {
        const auto& both = std::get<TopProcessRowValue::ThroughputDirections>(row.value.value);
        auto* directions = new QWidget(widget);
        auto* directionsLayout = new QHBoxLayout(directions);
        directionsLayout->setContentsMargins(0, 0, 0, 0);
        directionsLayout->setSpacing(8);
        directionsLayout->addWidget(
            directionGroup("download", "arrow.down", both.download, DirectionPalette::downloadInk(), widget));
        directionsLayout->addWidget(
            directionGroup("upload", "arrow.up", both.upload, DirectionPalette::uploadInk(), widget));
        layout->addWidget(directions);
    }
    return widget;
}

}  // namespace

TopProcessesSection::TopProcessesSection(TopProcessesPresentation presentation, QWidget* parent)
    : QWidget(parent), presentation_(std::move(presentation)) {
    setFixedWidth(sectionWidth);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    auto* header = new QLabel(tr("Top Processes"), this);
    header->setObjectName("header");
    header->setFont(headlineFont(*this));
    header->setAccessibleName(header->text());
    platform::views::markAsHeading(*header);
    layout_->addWidget(header);
    rebuildContent();
}

void TopProcessesSection::setPresentation(TopProcessesPresentation presentation) {
    if (presentation == presentation_) return;
    presentation_ = std::move(presentation);
    rebuildContent();
}

void TopProcessesSection::changeEvent(QEvent* event) {
    // Direction colours depend on the light or dark appearance.
    if (event->type() == QEvent::PaletteChange) rebuildContent();
    QWidget::changeEvent(event);
}

void TopProcessesSection::rebuildContent() {
    // Replaced at once, so nothing of the old rows lingers among the children; a palette change
    // reaches the children only after this widget has handled it.
    delete content_;
    content_ = new QWidget(this);
    content_->setObjectName("content");
    content_->setMinimumHeight(contentMinimumHeight);
    content_->setFont(captionFont(font()));
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    // Top only: the guidance and the rows take the section's whole width.
    layout->setAlignment(Qt::AlignTop);
    if (presentation_.guidance) {
        auto* guidance = new QLabel(QString::fromStdString(*presentation_.guidance), content_);
        guidance->setObjectName("guidance");
        guidance->setWordWrap(true);
        guidance->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        guidance->setTextFormat(Qt::PlainText);
        QPalette palette = guidance->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        guidance->setPalette(palette);
        layout->addWidget(guidance);
    } else {
        layout->setSpacing(3);
        for (const auto& row : presentation_.rows) layout->addWidget(rowWidget(row, content_));
    }
    layout_->addWidget(content_);
    content_->show();
}

}  // namespace pelorix::views
