/*
 * Implements a sidebar entry as a button that paints its own selection fill and focus ring beneath
 * a child icon and title. The row doesn't select itself when clicked: its owner listens for the
 * click and calls setSelected().
 */
#include "Pelorix/settings/views/SettingsSidebarRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsPageIcon.h"
#include "platform/views/FocusRing.h"

namespace pelorix::views {

namespace {
constexpr double cornerRadius = 7;
}  // namespace

SettingsSidebarRow::SettingsSidebarRow(SettingsPage page, QWidget* parent) : QAbstractButton(parent), page_(page) {
    const auto title = page_.title();
    setText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    setAccessibleName(text());
    // The row can be reached with Tab, but a mouse click doesn't move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(8, 6, 8, 6);
    layout_->setSpacing(8);
    layout_->addWidget(new SettingsPageIcon(page_, SettingsPageIconStyle::Size::sidebar, this), 0, Qt::AlignVCenter);
    title_ = new QLabel(text(), this);
    // Without this the label, not the button, would be the widget under the mouse over the title.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout_->addWidget(title_, 0, Qt::AlignVCenter);
    layout_->addStretch(1);
    // Keeps a gap after the title. A trailing control is appended behind it, so the stretch pushes
    // the control to the right margin.
    layout_->addSpacing(44);
}

void SettingsSidebarRow::setSelected(bool selected) {
    // The sidebar calls this on each of its rows at every page change; rows whose state stays the
    // same stop here.
    if (selected == isSelected_) return;
    isSelected_ = selected;
    // Starts from the label's current font, so that the weight changes and the size and family
    // stay.
    QFont font = title_->font();
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    title_->setFont(font);
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    update();
}

// The control must not be null. The row becomes its parent and so deletes it.
void SettingsSidebarRow::setTrailingControl(QWidget* control) {
    control->setParent(this);
    layout_->addWidget(control, 0, Qt::AlignVCenter);
}

QSize SettingsSidebarRow::sizeHint() const { return layout_->sizeHint(); }

void SettingsSidebarRow::paintEvent(QPaintEvent*) {
    // A row neither selected nor focused paints nothing, and whatever lies behind it shows.
    if (!isSelected_ && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, sRGBColor(settingsSidebarSelectionFill(isDarkAppearance(palette()))));
    }
    // Comes after the fill, so the ring stays visible on a row that is both selected and focused.
    if (hasFocus()) platform::views::paintFocusRing(painter, rect(), cornerRadius, palette().color(QPalette::Highlight));
}

void SettingsSidebarRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The fill and ring colours are derived from the palette while painting, so a repaint is all
    // they need.
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace pelorix::views
