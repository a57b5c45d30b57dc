#include "Pelorix/modules/views/PopoverSections.h"

#include <QFrame>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

QFrame* popoverDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

QLabel* popoverHeadingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    platform::views::markAsHeading(*label);
    return label;
}

QLabel* popoverSecondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QVBoxLayout* popoverColumn(QWidget& popover) {
    popover.setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(&popover);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    return column;
}

namespace {

// Keeps `height` while there is room, down to nothing when there is not; never grows.
QSpacerItem* givingGap(int height) {
    return new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Maximum);
}

}  // namespace

void letPopoverGapsGiveWay(QBoxLayout& column) {
    const int gap = column.spacing();
    column.setSpacing(0);
    // A spacer takes no spacing of a box layout's, so none goes next to one.
    for (int index = column.count() - 1; index > 0; --index) {
        if (column.itemAt(index)->spacerItem() || column.itemAt(index - 1)->spacerItem()) continue;
        column.insertItem(index, givingGap(gap));
    }
    QMargins margins = column.contentsMargins();
    column.addItem(givingGap(margins.bottom()));
    margins.setBottom(0);
    column.setContentsMargins(margins);
}

QLabel* addPopoverSectionHeading(QVBoxLayout& section, const QString& heading, int minimumHeight, QWidget* parent) {
    section.addWidget(popoverHeadingLabel(heading, parent));
    auto* guidance = popoverSecondaryLabel(QString(), parent);
    guidance->setMinimumHeight(minimumHeight);
    guidance->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    section.addWidget(guidance);
    return guidance;
}

}  // namespace pelorix::views
