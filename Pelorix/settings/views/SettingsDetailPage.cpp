/*
 * Builds the frame around a settings page: a header of fixed height, a hairline and the content,
 * stacked without gaps. The page takes the content widget as its child, clears the backgrounds of
 * its scroll areas and gives it the remaining height. The texts and the icon both come from the
 * SettingsPage value passed in.
 */
#include "Pelorix/settings/views/SettingsDetailPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsPageIcon.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A hairline in a faint shade of the text colour, light or dark.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is read from the palette at each paint, so the line follows a palette change
        // without being told.
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12F);
        QPainter(this).fillRect(rect(), line);
    }
};

}  // namespace

SettingsPageHeader::SettingsPageHeader(SettingsPage page, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(14);
    row->addWidget(new SettingsPageIcon(page, SettingsPageIconStyle::Size::header, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    title_ = new QLabel(qstring(page.title()), this);
    title_->setFont(settingsFont(font(), SettingsTextStyle::title2, QFont::DemiBold));
    subtitle_ = new QLabel(qstring(page.subtitle()), this);
    subtitle_->setFont(settingsFont(font(), SettingsTextStyle::callout));
    subtitle_->setWordWrap(true);
    // Hands over the function rather than a finished colour, so the shade is defined in one place,
    // secondaryTextColor().
    platform::views::deriveColor(*subtitle_, QPalette::WindowText, secondaryTextColor);
    // Equal stretches above and below keep title and subtitle centred vertically, whether the
    // subtitle takes one line or more.
    column->addStretch(1);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addStretch(1);
    row->addLayout(column, 1);

    // One element for assistive tools: the heading and what the page is for.
    setAccessibleName(title_->text());
    // Both are copied from the labels once, here; code that changes a label's text later has to
    // update these too.
    setAccessibleDescription(subtitle_->text());
}

SettingsDetailPage::SettingsDetailPage(SettingsPage page, QWidget* content, QWidget* parent)
    : QWidget(parent), page_(page), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new SettingsPageHeader(page, this);
    column->addWidget(header_);
    column->addWidget(new Divider(this));
    if (content_) {
        // setParent() hides a widget, hence the show() once it is in the layout.
        content_->setParent(this);
        clearScrollBackgrounds(*content_);
        column->addWidget(content_, 1);
        content_->show();
    } else {
        // Without content the stretch takes up the free height, which keeps header and divider at
        // the top.
        column->addStretch(1);
    }
}

// Works on the scroll areas that exist at the time of the call; one added to the content later
// keeps its own background.
void clearScrollBackgrounds(QWidget& content) {
    auto areas = content.findChildren<QScrollArea*>();
    // findChildren() returns descendants but not the widget itself, and a page's content may
    // itself be a scroll area, as the About page's is.
    if (auto* itself = qobject_cast<QScrollArea*>(&content)) areas.append(itself);
    for (auto* area : areas) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget() turns the widget's background fill on, so this has to run after
        // the widget is set. An area may also have no widget yet.
        if (area->widget()) area->widget()->setAutoFillBackground(false);
    }
}

}  // namespace pelorix::views
