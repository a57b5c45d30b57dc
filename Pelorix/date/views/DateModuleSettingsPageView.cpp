/*
 * Builds the Date settings page as Qt widgets over a DateModuleSettingsPage, which holds the
 * expanded clock, the drag state and the actions. User input goes to that page or its preferences;
 * changed preferences come back through subscriptions that queue one refresh() for a later turn of
 * the event loop, and refresh() writes the stored values into the widgets. World Clock rows are
 * kept by clock id from one refresh to the next, while the calendar list is rebuilt from nothing.
 * A drag runs from a row's handle to the page, with the row frames measured before each pointer
 * position is passed on. A timer redraws the clock rows alone so their times stay current.
 */
#include "Pelorix/date/views/DateModuleSettingsPageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/TomorrowEventDisplayMode.h"
#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/settings/views/SettingsSection.h"
#include "Pelorix/settings/views/SettingsSectionHeader.h"
#include "Pelorix/world-clocks/WorldClockPresentation.h"
#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "platform/views/CheckBoxActions.h"
#include "platform/qt/QtApplicationLauncher.h"

namespace pelorix::views {

namespace {

constexpr int kSummaryHeight = 44;
// Applied to the summary line only, so an open editor beneath it keeps its full strength during a
// drag.
constexpr double kDraggedOpacity = 0.62;
// The timer is not aligned to the minute, so a shown time can trail the wall clock by up to about
// half a minute.
constexpr int kClockRefreshMilliseconds = 30'000;
// Keeps the short states of the calendar section, such as loading or empty, from shrinking to the
// height of their one line of text.
constexpr int kStateBlockMinimumHeight = 72;

// Decodes the string as UTF-8; toStdString() on the way back encodes it the same, so names with
// accents survive the round trip.
QString text(const std::string& value) { return QString::fromStdString(value); }

// Colours the text through a palette role rather than a fixed colour, so the label follows a
// change of theme.
QLabel* secondaryLabel(const QString& content, QWidget* parent = nullptr) {
    auto* label = new QLabel(content, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* footerLabel(const QString& content) {
    auto* label = secondaryLabel(content);
    label->setWordWrap(true);
    label->setFont(captionFont(label->font()));
    return label;
}

// Works on the size in points: 10 becomes 9. A font sized in pixels reports pointSizeF() as -1, so
// captionFont() has to return one sized in points.
QFont captionTwoFont(const QFont& base) {
    QFont font = captionFont(base);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

// A section: its header, a framed body and an optional footer; returns the body's layout.
QVBoxLayout* addSection(QVBoxLayout* page, const QString& title, QWidget** body = nullptr) {
    // The header and the frame are made without a parent; the widget that owns the page layout
    // adopts them as they are added.
    page->addWidget(new SettingsSectionHeader(title));
    auto* frame = makeSettingsGroupFrame(nullptr);
    auto* layout = new QVBoxLayout(frame);
    page->addWidget(frame);
    if (body) *body = frame;
    return layout;
}

// The system clock, because the rows show a time of day; a steady clock has no fixed relation to
// it.
Instant wallNow() { return std::chrono::system_clock::now(); }

// The small rectangle-in-a-bar mark of a clock shown beside the menu-bar date.
QPixmap menuBarMark(const QColor& color) {
    // 28 by 20 pixels at ratio 2 make 14 by 10 logical units. The ratio is set before the painter
    // opens, so the coordinates below are logical: the outline runs from 1 to 13 across and from 1
    // to 9 down.
    QPixmap pixmap(14 * 2, 10 * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.2));
    painter.drawRoundedRect(QRectF(1, 1, 12, 8), 2, 2);
    painter.fillRect(QRectF(1, 1, 12, 2.4), color);
    return pixmap;
}

}  // namespace

// The drag handle.

WorldClockDragHandle::WorldClockDragHandle(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setFixedSize(side, side);
    setCursor(Qt::OpenHandCursor);
    // Reordering for assistive tools goes through the row's own actions.
    setAccessibleName(QString());
}

void WorldClockDragHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Three strokes 14 units wide, centred in the square: 7 to each side of the middle, at 4.5
    // above it, on it and 4.5 below it.
    const double left = side / 2.0 - 7;
    for (int line = -1; line <= 1; ++line) {
        const double y = side / 2.0 + line * 4.5;
        painter.drawLine(QPointF(left, y), QPointF(left + 14, y));
    }
}

// Only a left press arms the handle. Other buttons go to QWidget, which ignores them, so they rise
// to the summary line and the row.
void WorldClockDragHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressedAt_ = event->position();
    event->accept();
}

void WorldClockDragHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    if (!dragging_) {
        // Straight-line distance from the press point: 3 across and 4 down count as 5. Once the
        // threshold is passed dragging_ stays set, so moving back near the start does not suspend
        // the drag.
        const QPointF moved = event->position() - pressedAt_;
        if (std::hypot(moved.x(), moved.y()) < minimumDistance) return;
        dragging_ = true;
    }
    // Given relative to the window; position() is relative to the handle and could not be compared
    // with the row frames.
    if (callbacks_.changed) callbacks_.changed(event->scenePosition());
}

// The event is left accepted, so the release stops here. Were it to rise to the summary line, the
// row's event filter would toggle the editor at the end of a drag. A press that never became a
// drag ends without a callback.
void WorldClockDragHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (!dragging_) return;
    // Cleared before the callback runs, so the handle is already idle whatever the callback sets
    // off.
    dragging_ = false;
    if (callbacks_.ended) callbacks_.ended();
}

// One row.

namespace {

// The summary line, which also draws the keyboard's focus ring, the drop highlight and the
// insertion line.
class WorldClockSummary final : public QWidget {
public:
    // Keeps a reference to the page, which therefore has to outlive the line, and a copy of the id
    // to tell whether the drop target is this clock.
    WorldClockSummary(DateModuleSettingsPage& page, platform::Uuid id, QWidget* parent)
        : QWidget(parent), page_(page), id_(id) {
        // Strong focus takes both Tab and a click, which is what lets Space and Return reach the
        // row's event filter.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            // A pen 2 wide straddles its path, so the rectangle is drawn in by 1 on each side to
            // keep the ring from being clipped.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        }
        // Read from the page at paint time and not stored here, so a changed target needs an
        // update() on the line; refreshDragFeedback() asks for one.
        const auto& target = page_.worldClockDropTarget;
        if (!target || target->clockID != id_) return;
        QColor accent = palette().color(QPalette::Highlight);
        QColor tint = accent;
        tint.setAlphaF(0.08);
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(highlight, tint);
        // The line is 2 thick and lies inside the row: at 0 for an insertion before, otherwise at
        // height minus 2, which is 42 for a 44-high summary, flush with its lower edge.
        const double y = target->insertionEdge == WorldClockInsertionEdge::before ? 0 : height() - 2;
        QPainterPath line;
        line.addRoundedRect(QRectF(2, y, width() - 4, 2), 1, 1);
        painter.fillPath(line, accent);
    }

private:
    DateModuleSettingsPage& page_;
    platform::Uuid id_;
};

// The summary line as assistive tools see it: a button that expands its row, with the row's
// moves, reset and removal offered beside pressing it and opening its menu.
class WorldClockSummaryAccessible final : public QAccessibleWidget {
public:
    explicit WorldClockSummaryAccessible(QWidget* summary) : QAccessibleWidget(summary, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Asked of the row at each call, so the reported state follows the page without being
        // stored twice.
        state.expanded = row() && row()->isExpanded();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names{pressAction(), showMenuAction()};
        if (const auto* owner = row()) names += owner->accessibilityActionNames();
        // The base class may offer actions of its own, such as setting focus; they follow the
        // row's, and names already listed are left out so none is announced twice.
        for (const QString& name : QAccessibleWidget::actionNames()) {
            if (!names.contains(name)) names << name;
        }
        return names;
    }
    // The row's names are looked up again at the time of the call, so one that is no longer
    // offered falls through to the base class, as does everything when there is no row.
    void doAction(const QString& name) override {
        WorldClockRowView* owner = row();
        if (!owner) return QAccessibleWidget::doAction(name);
        if (name == pressAction()) {
            owner->toggleExpanded();
        } else if (name == showMenuAction()) {
            // exec() blocks until the menu closes, and the temporary pointer keeps the menu alive
            // until this statement ends. There is no pointer position to use, so the menu opens at
            // the middle of the line.
            owner->makeContextMenu()->exec(widget()->mapToGlobal(widget()->rect().center()));
        } else if (owner->accessibilityActionNames().contains(name)) {
            owner->performAccessibilityAction(name);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    // Relies on the summary being a direct child of its row. Under another parent this is null,
    // which the callers check.
    WorldClockRowView* row() const { return qobject_cast<WorldClockRowView*>(widget()->parentWidget()); }
};

// WorldClockSummary has no Q_OBJECT, so the class name Qt passes in cannot single it out and the
// cast does. Returning null lets Qt try its other factories.
QAccessibleInterface* worldClockSummaryAccessible(const QString&, QObject* object) {
    if (auto* summary = dynamic_cast<WorldClockSummary*>(object)) return new WorldClockSummaryAccessible(summary);
    return nullptr;
}

}  // namespace

WorldClockRowView::WorldClockRowView(DateModuleSettingsPageView& page, const platform::Uuid& id, QWidget* parent)
    : QFrame(parent), page_(page), id_(id) {
    // Qt asks every factory for every widget; one registration serves all rows.
    static const bool accessibleSummaries = [] {
        QAccessible::installFactory(&worldClockSummaryAccessible);
        return true;
    }();
    (void)accessibleSummaries;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(0);

    summary_ = new WorldClockSummary(page.page(), id, this);
    summary_->setFixedHeight(kSummaryHeight);
    // Clicks and keys on the summary are handled in the row's eventFilter(); the summary itself
    // only paints.
    summary_->installEventFilter(this);
    auto* line = new QHBoxLayout(summary_);
    line->setContentsMargins(6, 0, 0, 0);
    line->setSpacing(8);
    auto* texts = new QHBoxLayout;
    texts->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    label_ = new QLabel;
    subtitle_ = secondaryLabel(QString());
    subtitle_->setFont(captionTwoFont(subtitle_->font()));
    names->addStretch(1);
    names->addWidget(label_);
    names->addWidget(subtitle_);
    names->addStretch(1);
    texts->addLayout(names);
    texts->addStretch(1);
    texts->addSpacing(16);
    auto* times = new QVBoxLayout;
    times->setSpacing(1);
    time_ = new QLabel;
    // Digits of equal width keep a right-aligned time from shifting as it changes and line up the
    // times of neighbouring rows.
    time_->setFont(withMonospacedDigits(time_->font()));
    time_->setAlignment(Qt::AlignRight);
    dayOffset_ = secondaryLabel(QString());
    dayOffset_->setFont(captionTwoFont(dayOffset_->font()));
    dayOffset_->setAlignment(Qt::AlignRight);
    times->addStretch(1);
    times->addWidget(time_);
    times->addWidget(dayOffset_);
    times->addStretch(1);
    texts->addLayout(times);
    menuBarMark_ = new QLabel;
    // The width is held even when the pixmap is empty, so the times of marked and unmarked clocks
    // end at the same place.
    menuBarMark_->setFixedWidth(18);
    menuBarMark_->setAlignment(Qt::AlignCenter);
    menuBarMark_->setToolTip(QStringLiteral("Shown beside the Menu Bar Date"));
    texts->addWidget(menuBarMark_);
    line->addLayout(texts, 1);

    // The drag callbacks outlive this constructor, so they hold a copy of the id and not the
    // reference passed in.
    DateModuleSettingsPageView* pageView = &page;
    const platform::Uuid clockID = id;
    handle_ = new WorldClockDragHandle(
        {.changed =
             [pageView, clockID](QPointF location) {
                 // Frames are measured anew on each move, so dragChanged() meets current ones even
                 // if the list has scrolled or a row has changed height since the last move. The
                 // feedback comes last because it draws the state dragChanged() leaves behind.
                 pageView->reportRowFrames();
                 pageView->page().dragChanged(clockID, {location.x(), location.y()});
                 pageView->refreshDragFeedback();
             },
         .ended =
             [pageView, clockID] {
                 pageView->page().dragEnded(clockID);
                 // The move redraws the list through the preferences, on a later turn.
                 pageView->refreshDragFeedback();
             }},
        summary_);
    line->addWidget(handle_);
    column->addWidget(summary_);

    editor_ = new QWidget(this);
    auto* editorColumn = new QVBoxLayout(editor_);
    editorColumn->setContentsMargins(30, 4, 0, 0);
    editorColumn->setSpacing(8);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(new QLabel(QStringLiteral("Display Name")));
    nameField_ = new QLineEdit;
    nameField_->setAccessibleName(QStringLiteral("Display Name"));
    nameField_->setFixedWidth(180);
    controls->addWidget(nameField_);
    controls->addStretch(1);
    controls->addSpacing(12);
    auto* menuBarText = new QLabel(QStringLiteral("Menu Bar"));
    menuBarText->setAccessibleName(QString());
    controls->addWidget(menuBarText);
    menuBarSwitch_ = new QCheckBox;
    menuBarSwitch_->setAccessibleName(QStringLiteral("Show beside the Menu Bar Date"));
    menuBarSwitch_->setToolTip(QStringLiteral("Show beside the Menu Bar Date"));
    controls->addWidget(menuBarSwitch_);
    editorColumn->addLayout(controls);
    hiddenExplanation_ = footerLabel(QStringLiteral("Turn on Show Date to place a World Clock in the menu bar."));
    editorColumn->addWidget(hiddenExplanation_);
    column->addWidget(editor_);
    // Starts closed; refresh() opens it when the page names this clock as the expanded one.
    editor_->setVisible(false);

    // textEdited comes from the user's typing only, not from setText(), so refresh() can fill the
    // field without writing the value back to the preferences.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Every keystroke is kept as typed; no undo step, no usage signal.
        page_.page().preferences().updateWorldClock(id_, typed.toStdString());
    });
    platform::views::onUserToggled(*menuBarSwitch_, this, [this](bool shows) {
        page_.page().featureSettingActions().setWorldClock(id_, shows);
    });

    // Set on the whole row, so a right-click on a label rises to it; the name field keeps its own
    // edit menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto menu = makeContextMenu();
        menu->exec(mapToGlobal(at));
    });
}

// Returning true ends an event here; whatever is passed to QFrame goes on to the summary as usual.
bool WorldClockRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != summary_) return QFrame::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                toggleExpanded();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool activates =
                key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter on the numeric keypad carries the keypad modifier, so that one is masked out
            // and the key still counts as plain. Ctrl+Return, for one, does not expand the row.
            if (activates && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                toggleExpanded();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        // The focus ring is part of the summary's own painting, so it has to be redrawn as focus
        // comes and goes; the event itself still reaches the line.
        case QEvent::FocusOut: summary_->update(); break;
        default: break;
    }
    return QFrame::eventFilter(watched, event);
}

// The page holds a single expanded id, so at most one editor is open. With none or another clock
// expanded the comparison gives true and this row opens; with this one expanded it gives false and
// closes. The whole page is refreshed because the row that was open before has to hide its editor.
void WorldClockRowView::toggleExpanded() {
    auto& page = page_.page();
    page.setExpanded(id_, page.expandedWorldClockID != id_);
    page_.refresh();
}

bool WorldClockRowView::isExpanded() const {
    return page_.page().expandedWorldClockID == id_;
}

QStringList WorldClockRowView::accessibilityActionNames() const {
    QStringList names;
    for (const auto& name : page_.page().worldClockAccessibilityActions(id_)) names << text(name);
    return names;
}

// The name has to be one from accessibilityActionNames(), since it is turned back into the page's
// own string. The redraw happens only if the page reports that it did something.
void WorldClockRowView::performAccessibilityAction(const QString& name) {
    if (page_.page().performWorldClockAccessibilityAction(id_, name.toStdString())) page_.refresh();
}

// Builds a fresh menu from the clock as stored now. If the clock is gone from the preferences the
// menu is empty but not null, so callers can use it without a check.
std::unique_ptr<QMenu> WorldClockRowView::makeContextMenu() {
    auto menu = std::make_unique<QMenu>();
    const auto& clocks = page_.page().preferences().worldClocks.value();
    const auto index = indexOfWorldClock(clocks, id_);
    if (!index) return menu;
    // A reference into the stored list, read only while the menu is being built; the actions below
    // capture none of it.
    const WorldClock& clock = clocks[*index];
    // The actions hold the page view and a copy of the id instead of this row, so they do not
    // depend on the row lasting as long as the open menu.
    DateModuleSettingsPageView* pageView = &page_;
    const platform::Uuid id = id_;
    // Resetting stores an empty custom label, after which the field shows the city's name as its
    // placeholder. The redraw comes through the worldClocks subscription.
    if (DateModuleSettingsPage::hasCustomLabel(clock)) {
        menu->addAction(QIcon::fromTheme(QStringLiteral("edit-undo")), QStringLiteral("Reset Display Name"),
                        [pageView, id] { pageView->page().preferences().updateWorldClock(id, ""); });
        menu->addSeparator();
    }
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")),
                    QStringLiteral("Remove ") + text(worldClockDisplayLabel(clock)), [pageView, id] {
                        pageView->page().removeWorldClock(id);
                        pageView->refresh();
                    });
    return menu;
}

// Writes the stored clock into the widgets and sends nothing back. Called for each row on a
// change, on a timer tick and after an expansion.
void WorldClockRowView::refresh(const WorldClock& clock, Instant now) {
    auto& page = page_.page();
    // The calendar and locale settings are fetched on each call, so a change in them shows at the
    // next refresh without a subscription.
    const WorldClockSettingsPresentation presentation(clock, now, CalendarSettings::current(), LocaleSettings::current());
    const QString displayLabel = text(worldClockDisplayLabel(clock));
    label_->setText(displayLabel);
    subtitle_->setText(text(DateModuleSettingsPage::worldClockSubtitle(clock, presentation.timeZoneText)));
    time_->setText(text(presentation.timeText));
    // With no offset the label is hidden and not just blank, so the stretches around it centre the
    // time alone in the row.
    dayOffset_->setVisible(presentation.relativeDayOffsetText.has_value());
    dayOffset_->setText(text(presentation.relativeDayOffsetText.value_or("")));
    menuBarMark_->setPixmap(clock.showsInMenuBar ? menuBarMark(palette().color(QPalette::PlaceholderText)) : QPixmap());
    summary_->setAccessibleName(text(presentation.accessibilityLabel) +
                                (clock.showsInMenuBar ? QStringLiteral(" Shown beside the Menu Bar Date.")
                                                      : QStringLiteral(" Not shown beside the Menu Bar Date.")));
    handle_->setToolTip(QStringLiteral("Drag ") + displayLabel + QStringLiteral(" to reorder"));

    const bool expanded = page.expandedWorldClockID == clock.id;
    editor_->setVisible(expanded);
    nameField_->setPlaceholderText(text(clock.city.name));
    // Never rewrite the field under the user's cursor with what they just typed.
    if (nameField_->text() != text(clock.customLabel)) nameField_->setText(text(clock.customLabel));
    platform::views::setCheckedQuietly(*menuBarSwitch_, clock.showsInMenuBar);
    // While the date is hidden the switch is disabled but still shows the stored choice, and the
    // explanation under it says how to bring it back.
    const bool dateHidden = page.isDateModuleHidden();
    menuBarSwitch_->setEnabled(!dateHidden);
    menuBarSwitch_->setAccessibleDescription(dateHidden ? QStringLiteral("Turn on Show Date to use this option.")
                                                        : QStringLiteral("Shows this clock beside the Menu Bar Date."));
    hiddenExplanation_->setVisible(dateHidden);
    refreshDragFeedback();
}

// Runs for each row on a pointer move. Making a new effect each time does not pile them up:
// setGraphicsEffect() takes ownership and deletes the one before it.
void WorldClockRowView::refreshDragFeedback() {
    const bool dragged = page_.page().draggedWorldClockID == id_;
    if (dragged) {
        auto* effect = new QGraphicsOpacityEffect(summary_);
        effect->setOpacity(kDraggedOpacity);
        summary_->setGraphicsEffect(effect);
    } else if (summary_->graphicsEffect()) {
        summary_->setGraphicsEffect(nullptr);
    }
    // Needed even when the opacity is unchanged, because the drop highlight and insertion line are
    // read from the page as the summary paints.
    summary_->update();
}

// The page.

DateModuleSettingsPageView::DateModuleSettingsPageView(std::unique_ptr<DateModuleSettingsPage> page, QWidget* parent)
    : QWidget(parent), page_(std::move(page)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Date"));  // it takes the keyboard to scroll
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 16, 20, 16);
    form->setSpacing(6);

    auto* menuBar = addSection(form, QStringLiteral("Menu Bar"));
    placementRow_ = new ModulePlacementRow(ModuleIdentity::date, page_->moduleLayoutActions());
    menuBar->addWidget(placementRow_);
    form->addSpacing(10);

    auto* clocks = addSection(form, QStringLiteral("World Clocks"));
    worldClocksEmpty_ = secondaryLabel(QStringLiteral("Add a city to see its local time in the Calendar Popover."));
    clocks->addWidget(worldClocksEmpty_);
    // A layout of its own that holds nothing but rows, so a position in it equals the clock's
    // index in the preferences. refreshWorldClocks() compares the two directly.
    worldClockList_ = new QVBoxLayout;
    worldClockList_->setSpacing(0);
    clocks->addLayout(worldClockList_);
    addButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QString::fromUtf8(DateModuleSettingsPage::addWorldClockTitle));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addButton_);
    addRow->addStretch(1);
    clocks->addLayout(addRow);
    form->addWidget(footerLabel(QStringLiteral(
        "Expand a clock to customize it. Drag the handle to reorder; right-click for more options. Times and city "
        "data stay on this computer.")));
    form->addSpacing(10);

    auto* popover = addSection(form, QStringLiteral("Calendar Popover"));
    tomorrowToggle_ = new QCheckBox(QStringLiteral("Show Tomorrow\u2019s Events"));
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(tomorrowToggle_);
    toggleRow->addStretch(1);
    popover->addLayout(toggleRow);
    auto* pickerRow = new QHBoxLayout;
    auto* pickerLabel = new QLabel(QStringLiteral("Tomorrow Events"));
    tomorrowPicker_ = new QComboBox;
    // The order is fixed by use: index 0 is the first two events and index 1 is all of them, both
    // where a choice is stored below and in refreshCalendarPopover().
    tomorrowPicker_->addItem(QStringLiteral("First 2"));
    tomorrowPicker_->addItem(QStringLiteral("All"));
    tomorrowPicker_->setAccessibleName(QStringLiteral("Tomorrow Events"));
    pickerLabel->setBuddy(tomorrowPicker_);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addStretch(1);
    pickerRow->addWidget(tomorrowPicker_);
    popover->addLayout(pickerRow);
    form->addWidget(footerLabel(QStringLiteral("When today is selected, preview tomorrow\u2019s events beneath today\u2019s agenda.")));
    form->addSpacing(10);

    // A container for the one part of the page that is thrown away and rebuilt, so that its place
    // in the form stays the same.
    calendarVisibility_ = new QWidget;
    calendarVisibilityLayout_ = new QVBoxLayout(calendarVisibility_);
    calendarVisibilityLayout_->setContentsMargins(0, 0, 0, 0);
    form->addWidget(calendarVisibility_);
    form->addStretch(1);

    connect(addButton_, &QPushButton::clicked, this, [this] { presentCityPicker(); });
    platform::views::onUserToggled(*tomorrowToggle_, this,
                                   [this](bool shows) { page_->featureSettingActions().setShowsTomorrowEvents(shows); });
    // activated follows a choice by the user and not setCurrentIndex(), so refreshing the picker
    // does not store its value again.
    connect(tomorrowPicker_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        page_->featureSettingActions().setTomorrowEventDisplayMode(index == 1 ? TomorrowEventDisplayMode::all
                                                                              : TomorrowEventDisplayMode::firstTwo);
    });

    // The preferences and the model tell before they store: redraw once the change has landed.
    auto& preferences = page_->preferences();
    subscriptions_.push_back(preferences.worldClocks.subscribe([this](const auto&) { scheduleRefresh(); }));
    // Each row asks isDateModuleHidden() as it refreshes, so a change of placement has to reach
    // the clock rows too.
    subscriptions_.push_back(preferences.modulePlacements.subscribe([this](const auto&) { scheduleRefresh(); }));
    subscriptions_.push_back(preferences.showsTomorrowEvents.subscribe([this](const auto&) { scheduleRefresh(); }));
    subscriptions_.push_back(preferences.tomorrowEventDisplayMode.subscribe([this](const auto&) { scheduleRefresh(); }));
    subscriptions_.push_back(preferences.hiddenCalendarIDs.subscribe([this](const auto&) { scheduleRefresh(); }));
    auto& calendars = page_->connectedCalendarsModel();
    subscriptions_.push_back(calendars.state.subscribe([this](const auto&) { scheduleRefresh(); }));
    subscriptions_.push_back(calendars.calendars.subscribe([this](const auto&) { scheduleRefresh(); }));

    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(kClockRefreshMilliseconds);
    // Only the clocks depend on the time. A full refresh here would also replace the calendar
    // check boxes twice a minute and take the keyboard focus from them.
    connect(clockTimer_, &QTimer::timeout, this, [this] { refreshWorldClocks(); });
    clockTimer_->start();
    // The first fill is done directly, so the page is complete before the event loop runs.
    refresh();
}

// The subscriptions go first, as their callbacks use this view. Deleting the picker emits
// destroyed, whose handler writes to page_, so it is done here while page_ still exists; left to
// the QWidget base as a child, the picker would go after the members.
DateModuleSettingsPageView::~DateModuleSettingsPageView() {
    subscriptions_.clear();
    if (cityPicker_) delete cityPicker_.data();
}

WorldClockCityPicker* DateModuleSettingsPageView::cityPicker() const { return cityPicker_.data(); }

// Walks the layout and not rows_, because the map is sorted by id while the layout has the order
// shown on screen.
std::vector<WorldClockRowView*> DateModuleSettingsPageView::worldClockRows() const {
    std::vector<WorldClockRowView*> rows;
    for (int i = 0; i < worldClockList_->count(); ++i) {
        if (auto* row = qobject_cast<WorldClockRowView*>(worldClockList_->itemAt(i)->widget())) rows.push_back(row);
    }
    return rows;
}

// Null for an id that has no row.
WorldClockRowView* DateModuleSettingsPageView::worldClockRow(const platform::Uuid& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

// Refreshes at once instead of waiting for the queued refresh, so the widgets match the
// preferences when this returns.
void DateModuleSettingsPageView::undo() {
    page_->undoManager()->undo();
    refresh();
}

void DateModuleSettingsPageView::redo() {
    page_->undoManager()->redo();
    refresh();
}

// Qt can also send show and hide events when a window is restored or minimized, so the page may be
// told of appearing and disappearing many times in its life.
void DateModuleSettingsPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    page_->pageDidAppear();
}

void DateModuleSettingsPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    page_->pageDidDisappear();
}

// Folds a burst of changes into one redraw: three preferences changed in the same turn queue a
// single refresh. The flag is cleared before refresh() runs, so a change made during it queues
// another, and the timer's context object drops the call if the view is destroyed first.
void DateModuleSettingsPageView::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshScheduled_ = false;
        refresh();
    });
}

void DateModuleSettingsPageView::refresh() {
    refreshWorldClocks();
    refreshCalendarPopover();
    refreshCalendarVisibility();
}

// Matches the rows to the stored clocks, reusing a row where one exists. Relies on ids being
// unique in the list, since both maps hold one row for an id.
void DateModuleSettingsPageView::refreshWorldClocks() {
    const auto& clocks = page_->preferences().worldClocks.value();
    worldClocksEmpty_->setVisible(clocks.empty());
    // Rows are kept by clock, so an edit in a row's field survives the redraw it causes.
    std::map<platform::Uuid, WorldClockRowView*> kept;
    // Rows still in use move from rows_ to kept, which leaves the stale ones behind. With rows A,
    // B, C and clocks C, A, D, the rows for C and A are kept, D gets a new one and B is left over
    // for removal.
    for (const WorldClock& clock : clocks) {
        auto found = rows_.find(clock.id);
        WorldClockRowView* row = found != rows_.end() ? found->second : new WorldClockRowView(*this, clock.id);
        if (found != rows_.end()) rows_.erase(found);
        kept[clock.id] = row;
    }
    for (auto& [id, stale] : rows_) {
        worldClockList_->removeWidget(stale);
        // Deferred because the refresh may have been started from the row itself, as when its
        // accessibility action removes the clock; the row's method is then still running.
        stale->deleteLater();
    }
    rows_ = std::move(kept);
    for (std::size_t index = 0; index < clocks.size(); ++index) {
        WorldClockRowView* row = rows_[clocks[index].id];
        // A new row gives -1 and so is inserted too, which also gives it its parent. Going from A,
        // B, C to C, A, B, only C moves: once it is at 0, the others already stand at 1 and 2.
        if (worldClockList_->indexOf(row) != static_cast<int>(index)) {
            worldClockList_->removeWidget(row);
            worldClockList_->insertWidget(static_cast<int>(index), row);
        }
        row->refresh(clocks[index], wallNow());
    }
    // Checked after rows_ holds the current clocks. Without the reset, a clock that came back
    // under the same id would open by itself.
    if (page_->expandedWorldClockID && !rows_.contains(*page_->expandedWorldClockID)) {
        page_->expandedWorldClockID.reset();
    }
    addButton_->setEnabled(page_->canAddWorldClock());
    addButton_->setToolTip(text(page_->addWorldClockTooltip()));
}

void DateModuleSettingsPageView::refreshCalendarPopover() {
    const auto& preferences = page_->preferences();
    platform::views::setCheckedQuietly(*tomorrowToggle_, preferences.showsTomorrowEvents.value());
    tomorrowPicker_->setCurrentIndex(preferences.tomorrowEventDisplayMode.value() == TomorrowEventDisplayMode::all ? 1 : 0);
    // With tomorrow's events turned off the picker is disabled but goes on showing the stored
    // mode.
    tomorrowPicker_->setEnabled(preferences.showsTomorrowEvents.value());
}

// Rebuilds the section for the model's present state: one group per account once loaded, otherwise
// a single framed block with a message, and a button where access is needed.
void DateModuleSettingsPageView::refreshCalendarVisibility() {
    // takeAt() hands over the layout item, which must be deleted here; deleting the item does not
    // delete its widget, so that is scheduled separately. Null ends the loop when the layout is
    // empty.
    while (QLayoutItem* item = calendarVisibilityLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    auto& model = page_->connectedCalendarsModel();
    using LoadState = ConnectedCalendarsModel::LoadState;
    const LoadState state = model.state.value();
    if (state == LoadState::loaded) {
        const auto hidden = page_->preferences().hiddenCalendarIDs.value();
        for (const CalendarAccountGroup& group : calendarAccountGroups(model.calendars.value())) {
            auto* section = new QWidget;
            auto* column = new QVBoxLayout(section);
            column->setContentsMargins(0, 0, 0, 10);
            QWidget* frame = nullptr;
            auto* rows = addSection(column, text(group.title), &frame);
            for (const ConnectedCalendar& calendar : group.calendars) {
                auto* row = new QHBoxLayout;
                row->setContentsMargins(0, 1, 0, 1);
                row->setSpacing(8);
                auto* dot = new QLabel;
                // 16 pixels at ratio 2 are 8 logical units, which the circle below fills from edge
                // to edge.
                QPixmap pixmap(16, 16);
                pixmap.setDevicePixelRatio(2);
                pixmap.fill(Qt::transparent);
                {
                    // Painting has to end before the pixmap is handed to the label, so the painter
                    // lives in a block of its own.
                    QPainter painter(&pixmap);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor::fromRgbF(static_cast<float>(calendar.color.red), static_cast<float>(calendar.color.green),
                                                      static_cast<float>(calendar.color.blue), static_cast<float>(calendar.color.alpha)));
                    painter.drawEllipse(QRectF(0, 0, 8, 8));
                }
                dot->setPixmap(pixmap);
                row->addWidget(dot);
                row->addWidget(new QLabel(text(calendar.title)));
                row->addStretch(1);
                auto* visible = new QCheckBox;
                visible->setAccessibleName(text(calendar.title));
                // The preference lists the hidden calendars, so one it does not name, such as a
                // newly connected one, appears checked.
                visible->setChecked(!hidden.contains(calendar.id));
                // The check box outlives the groups, which last only as long as the loop, so its
                // handler takes a copy of the id.
                const std::string id = calendar.id;
                platform::views::onUserToggled(
                    *visible, this, [this, id](bool shown) { page_->featureSettingActions().setCalendar(id, shown); });
                row->addWidget(visible);
                rows->addLayout(row);
            }
            calendarVisibilityLayout_->addWidget(section);
        }
        return;
    }

    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* frame = nullptr;
    auto* body = addSection(column, QStringLiteral("Calendar Visibility"), &frame);
    frame->setMinimumHeight(kStateBlockMinimumHeight);
    // Equal stretches above and below and to the left and right put the widget in the middle of
    // the block. It captures by reference, so it is for use within this method only.
    auto centred = [&](QWidget* widget) {
        body->addStretch(1);
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(widget);
        line->addStretch(1);
        body->addLayout(line);
        body->addStretch(1);
    };
    switch (state) {
        case LoadState::loading: {
            auto* busy = new QWidget;
            auto* line = new QHBoxLayout(busy);
            line->setSpacing(8);
            auto* spinner = new QProgressBar;
            // An empty range makes the bar a busy indicator with no percentage, as nothing here
            // tells how far the loading has come.
            spinner->setRange(0, 0);
            spinner->setMaximumSize(60, 8);
            spinner->setTextVisible(false);
            line->addWidget(spinner);
            line->addWidget(secondaryLabel(QStringLiteral("Loading calendars...")));
            centred(busy);
            break;
        }
        case LoadState::accessNotRequested:
        case LoadState::accessDenied: {
            auto* heading = new QLabel(QStringLiteral("Calendar access needed"));
            QFont font = heading->font();
            font.setWeight(QFont::DemiBold);
            heading->setFont(font);
            body->setSpacing(8);
            body->addWidget(heading);
            // The two states share a heading but differ in the way out: after a denial the button
            // opens the privacy settings, while before any request it explains the need and starts
            // the request itself.
            const bool denied = state == LoadState::accessDenied;
            if (!denied) {
                body->addWidget(footerLabel(
                    QStringLiteral("Pelorix needs calendar access to show your events in the Calendar Popover.")));
            }
            auto* button = new QPushButton(denied ? QStringLiteral("Open Calendar Privacy Settings")
                                                  : QStringLiteral("Allow Calendar Access\u2026"));
            auto* line = new QHBoxLayout;
            line->addWidget(button);
            line->addStretch(1);
            body->addLayout(line);
            if (denied) {
                connect(button, &QPushButton::clicked, this, [this] { page_->openCalendarPrivacySettings(); });
            } else {
                connect(button, &QPushButton::clicked, this, [this] { page_->connectedCalendarsModel().startAccessRequest(); });
            }
            break;
        }
        case LoadState::empty: centred(secondaryLabel(QStringLiteral("No Connected Calendars"))); break;
        case LoadState::failed: centred(secondaryLabel(QStringLiteral("Calendars could not be loaded."))); break;
        // Already dealt with by the early return above; listed so the switch can do without a
        // default.
        case LoadState::loaded: break;
    }
    calendarVisibilityLayout_->addWidget(section);
}

// Goes to every row and not just the dragged one, because when the target moves to another row the
// former one has to lose its highlight.
void DateModuleSettingsPageView::refreshDragFeedback() {
    for (auto& [id, row] : rows_) row->refreshDragFeedback();
}

void DateModuleSettingsPageView::reportRowFrames() {
    for (auto& [id, row] : rows_) {
        // Rows and the pointer share the window's coordinates.
        const QPoint origin = row->summary()->mapTo(window(), QPoint(0, 0));
        // Stored as left, top, width and height. Only the summary is measured, so an open editor
        // does not enlarge its row as a place to drop.
        page_->worldClockSummaryFrames[id] = {static_cast<double>(origin.x()), static_cast<double>(origin.y()),
                                              static_cast<double>(row->summary()->width()),
                                              static_cast<double>(row->summary()->height())};
    }
}

void DateModuleSettingsPageView::presentCityPicker() {
    // One picker at a time, and none when the page cannot take another clock, whatever the
    // button's state was at the click.
    if (cityPicker_ || !page_->canAddWorldClock()) return;
    page_->isPresentingWorldClockPicker = true;
    auto* picker = new WorldClockCityPicker(
        page_->availableWorldClockCities(),
        [this](const WorldClockCity& city) {
            // The clock is added first and the picker dismissed after; the list redraws through
            // the worldClocks subscription.
            page_->addWorldClock(city);
            if (cityPicker_) cityPicker_->dismiss();
        },
        [this] {
            page_->isPresentingWorldClockPicker = false;
            if (cityPicker_) cityPicker_->dismiss();
        },
        this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    // Set before open(), because both callbacks find the picker through this member.
    cityPicker_ = picker;
    // Covers closings that do not go through the cancel callback, such as after a city is added,
    // so the flag does not stay set once the picker is gone.
    connect(picker, &QObject::destroyed, this, [this] { page_->isPresentingWorldClockPicker = false; });
    // Returns at once, unlike exec(); the picker then lives on its own until it closes and deletes
    // itself.
    picker->open();
}

}  // namespace pelorix::views

namespace pelorix::views {

// The view takes ownership of the page, so the page lasts exactly as long as the widget that is
// wrapped here.
std::shared_ptr<ModuleViewContent> makeDateSettingsContent(std::unique_ptr<DateModuleSettingsPage> page) {
    return ModuleWidgetContent::wrap(new DateModuleSettingsPageView(std::move(page)));
}

void openFirstSystemSettingsPanel(SystemSettingsDestination destination) {
    const std::string panel = firstCandidatePanel(destination);
    // With no panel for the destination nothing is launched, instead of opening the settings
    // application at an unrelated place.
    if (panel.empty()) return;
    platform::QtApplicationLauncher().launch({"gnome-control-center", panel});
}

}  // namespace pelorix::views
