/*
 * Supplies the building blocks of a settings section: a header, an outlined box for the rows and a
 * footer paragraph. makeSettingsSection() assembles the header and box and returns two empty
 * layouts, which the caller fills with rows and, if wanted, a footer label.
 */
#include "Pelorix/settings/views/SettingsSection.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsSectionHeader.h"

namespace pelorix::views {

namespace {

// Qt's styles outline a panel in a shade darker than the window, which a dark page swallows.
class SettingsGroupFrame final : public QFrame {
public:
    explicit SettingsGroupFrame(QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("SettingsGroup"));
        // The style's frame width still sets the rows' inset.
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    // Replaces QFrame's painting altogether, so the style's own outline isn't drawn as well.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(groupOutlineColor(palette()));
        // A one-pixel outline from drawRect() covers one pixel more than the rectangle's width and
        // height. In a box 100 wide the right edge would fall on x = 100, outside 0 to 99, and be
        // clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

QFrame* makeSettingsGroupFrame(QWidget* parent) { return new SettingsGroupFrame(parent); }

SettingsSection makeSettingsSection(const QString& title, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SettingsSectionHeader(title, widget));
    auto* group = makeSettingsGroupFrame(widget);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(8);
    column->addWidget(group);
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    column->addLayout(footer);
    // The widget owns both layouts through its own, so the pointers in the result are valid as
    // long as the widget lives.
    return {widget, rows, footer};
}

QLabel* makeSettingsFooter(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(settingsFont(label->font(), SettingsTextStyle::caption));
    QPalette palette = label->palette();
    // Sets this one role on a copy of the label's palette; the shade is computed once, from the
    // palette the label has now.
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    label->setPalette(palette);
    return label;
}

}  // namespace pelorix::views
