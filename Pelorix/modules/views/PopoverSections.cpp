#include "Pelorix/modules/views/PopoverSections.h"

#include <QFrame>
#include <QLabel>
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

QLabel* addPopoverSectionHeading(QVBoxLayout& section, const QString& heading, int minimumHeight, QWidget* parent) {
    section.addWidget(popoverHeadingLabel(heading, parent));
    auto* guidance = popoverSecondaryLabel(QString(), parent);
    guidance->setMinimumHeight(minimumHeight);
    guidance->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    section.addWidget(guidance);
    return guidance;
}

}  // namespace pelorix::views
