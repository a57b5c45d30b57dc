/*
 * Shows an agenda presentation in one of four states and keeps it current. A call to present()
 * does nothing when nothing differs, refills the rows in place when the list around them is the
 * same, and otherwise has build() empty the layout and make the widgets anew. Both ways of filling
 * a list meet in fillGroup(), which keeps rows by event equality, and in fitListHeight(), which
 * sizes the scroll area. The shown members record what is on screen and must change with it, since
 * the next present() compares against them.
 */
#include "Pelorix/date/views/CalendarAgendaView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "Pelorix/date/views/AgendaRowParts.h"
#include "Pelorix/date/views/EventRowButton.h"
#include "Pelorix/date/views/TimedAgendaEventRow.h"
#include "Pelorix/modules/views/PopoverSections.h"

namespace pelorix::views {

namespace {

constexpr int messageMinimumHeight = 52;
constexpr int guidanceMinimumHeight = 86;
constexpr double allDayBackgroundOpacity = 0.14;

QLabel* messageLabel(const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setFont(calloutFont(label->font()));
    useSecondaryText(*label);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(messageMinimumHeight);
    return label;
}

// The all-day row's label: dot and texts on a rounded patch of the calendar's colour.
class AllDayRowContent final : public QWidget {
public:
    explicit AllDayRowContent(const CalendarViewModel::DayAgendaEvent& event) : color_(calendarColor(event.connectedCalendarColor)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(8);
        layout->addWidget(CalendarColorMark::dot(event.connectedCalendarColor), 0, Qt::AlignVCenter);
        layout->addLayout(agendaTextColumn(event, AgendaTextStyle::allDay), 1);
        // The patch's opacity multiplies the colour's own alpha.
        color_.setAlphaF(color_.alphaF() * float(allDayBackgroundOpacity));
    }
    QColor background() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath patch;
        patch.addRoundedRect(QRectF(rect()), EventRowPresentation::allDayRowCornerRadius,
                             EventRowPresentation::allDayRowCornerRadius);
        painter.fillPath(patch, color_);
    }

private:
    QColor color_;
};

// Called twice for one preview, for the header in the list and for its pinned copy, so that the
// two match.
QWidget* tomorrowHeaderWidget(const CalendarViewModel::TomorrowPreview& preview) {
    auto* header = new QWidget;
    // Rows scroll beneath the pinned copy and would show through it without a filled background.
    header->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto* title = new ElidedLabel(QString::fromStdString(preview.title));
    title->setFont(headlineFont(title->font()));
    // Gives the title its text width as a wish in place of the label's ignored width; the zero
    // minimum width still lets it shrink and be cut beside the count.
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(title, 1);
    if (preview.truncationText) {
        auto* count = new QLabel(QString::fromStdString(*preview.truncationText));
        QFont font = captionFont(count->font());
        font.setWeight(QFont::DemiBold);
        count->setFont(font);
        useSecondaryText(*count);
        layout->addWidget(count);
    }
    // One heading element for assistive technologies.
    header->setAccessibleName(QString::fromStdString(preview.accessibilityLabel));
    header->setObjectName(QStringLiteral("Tomorrow Preview Header"));
    return header;
}

// Takes a widget out of the view at once; it is deleted later, as it may be the one whose click
// led here.
void retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

CalendarAgendaView::CalendarAgendaView(const CalendarViewModel::AgendaPresentation& presentation,
                                       const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled,
                                       Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    build(presentation, eventLoadMessage, isRevealEnabled);
}

void CalendarAgendaView::present(const CalendarViewModel::AgendaPresentation& presentation,
                                 const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled) {
    if (presentation == shownPresentation_ && eventLoadMessage == shownLoadMessage_ &&
        isRevealEnabled == shownRevealEnabled_) {
        return;
    }
    // A presentation for the emptyDay state cannot pass here: it has an empty message and no
    // preview, and sameListLayout() would need the shown one to be the same, which build() would
    // not have made a list.
    const bool listStays = state_ == State::list && !eventLoadMessage && !presentation.dayAgenda.guidance &&
                           sameListLayout(presentation, shownPresentation_);
    if (!listStays) {
        // Read before build(), as its clear() lets go of the old scroll area; 0 when no list was
        // shown.
        const int scrolled = scrollArea_ ? scrollArea_->verticalScrollBar()->value() : 0;
        build(presentation, eventLoadMessage, isRevealEnabled);
        if (scrollArea_) scrollArea_->verticalScrollBar()->setValue(scrolled);
        return;
    }
    const auto events = groupEvents(presentation);
    for (std::size_t index = 0; index < groups_.size(); ++index)
        fillGroup(groups_[index], *events[index], isRevealEnabled);
    // The shown load message needs no update: build() makes a list only without one, and this path
    // requires that there is none now.
    shownPresentation_ = presentation;
    shownRevealEnabled_ = isRevealEnabled;
    // The scroll area's height is fixed, so it does not follow rows that came or went by itself.
    fitListHeight();
}

// The result points into the presentation and must not outlive it. Its order is that of groups_,
// index for index, and an absent run points to a shared empty vector, so callers need no null
// check.
std::array<const std::vector<CalendarViewModel::DayAgendaEvent>*, 4> CalendarAgendaView::groupEvents(
    const CalendarViewModel::AgendaPresentation& presentation) {
    static const std::vector<CalendarViewModel::DayAgendaEvent> none;
    const auto& day = presentation.dayAgenda;
    const auto& tomorrow = presentation.tomorrowPreview;
    // A day that says it is empty lists no rows, whatever it holds.
    const bool dayRows = !day.emptyMessage;
    return {dayRows ? &day.allDayEvents : &none, dayRows ? &day.timedEvents : &none,
            tomorrow ? &tomorrow->allDayEvents : &none, tomorrow ? &tomorrow->timedEvents : &none};
}

// Whether the list around the rows stays as it is: the day's empty text and the tomorrow header.
bool CalendarAgendaView::sameListLayout(const CalendarViewModel::AgendaPresentation& a,
                                        const CalendarViewModel::AgendaPresentation& b) {
    // Covers the preview fields that tomorrowHeaderWidget() uses. One used there but not compared
    // here would go stale in both headers, as the in-place path leaves them alone. A preview that
    // comes or goes also differs, because the divider and header must then be added or removed.
    const auto header = [](const CalendarViewModel::AgendaPresentation& presentation) {
        const auto& preview = presentation.tomorrowPreview;
        return preview ? std::optional(std::tuple(preview->title, preview->accessibilityLabel, preview->truncationText))
                       : std::nullopt;
    };
    return a.dayAgenda.emptyMessage == b.dayAgenda.emptyMessage && header(a) == header(b);
}

void CalendarAgendaView::clear() {
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately;
    // the stretch is an item without a widget.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) retire(widget);
        delete item;
    }
    // These widgets live inside the scroll area just retired. Clearing the pointers now keeps the
    // scroll and resize handlers off them until the deferred deletion.
    listContent_ = nullptr;
    scrollArea_ = nullptr;
    tomorrowHeader_ = nullptr;
    pinnedHeader_ = nullptr;
    // Only forgets the rows and layouts; they are deleted with the list content that owns them.
    groups_ = {};
    // Undoes the minimum that the guidance state sets, which would otherwise hold for the next
    // state too.
    setMinimumHeight(0);
}

void CalendarAgendaView::build(const CalendarViewModel::AgendaPresentation& presentation,
                               const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled) {
    clear();
    shownPresentation_ = presentation;
    shownLoadMessage_ = eventLoadMessage;
    shownRevealEnabled_ = isRevealEnabled;
    const auto& day = presentation.dayAgenda;
    // The order of the tests sets what wins: a load failure hides guidance, and guidance hides the
    // day. An empty day with a tomorrow preview falls through to the list, which puts the message
    // above tomorrow's rows.
    if (eventLoadMessage) {
        state_ = State::loadFailure;
        layout_->addWidget(messageLabel(*eventLoadMessage));
    } else if (day.guidance) {
        state_ = State::guidance;
        auto* title = new QLabel(QString::fromStdString(day.guidance->title));
        QFont font = calloutFont(title->font());
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        title->setWordWrap(true);
        // Caps the wrapped title at two lines; a line spacing of 16 gives 34.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        auto* message = new QLabel(QString::fromStdString(day.guidance->message));
        message->setFont(captionFont(message->font()));
        useSecondaryText(*message);
        message->setWordWrap(true);
        auto* button = new QPushButton(QString::fromStdString(day.guidance->actionTitle));
        // Copied for the click handler, which runs after the presentation passed in may be gone.
        const auto destination = day.guidance->systemSettingsDestination;
        connect(button, &QPushButton::clicked, this, [this, destination] {
            if (actions_.openSystemSettings) actions_.openSystemSettings(destination);
        });
        layout_->addWidget(title);
        layout_->addWidget(message);
        layout_->addWidget(button, 0, Qt::AlignLeft);
        setMinimumHeight(guidanceMinimumHeight);
    } else if (day.emptyMessage && !presentation.tomorrowPreview) {
        state_ = State::emptyDay;
        layout_->addWidget(messageLabel(*day.emptyMessage));
    } else {
        state_ = State::list;
        layout_->addWidget(buildList(presentation, isRevealEnabled));
    }
    // Takes up spare height below, so the content stays at the top of a taller view.
    layout_->addStretch(1);
    // Added to a shown view, the new widgets appear only on a later turn; the height the popover
    // reports now must already count them.
    if (isVisible()) {
        for (int index = 0; index < layout_->count(); ++index) {
            if (QWidget* widget = layout_->itemAt(index)->widget()) widget->show();
        }
    }
}

QWidget* CalendarAgendaView::buildList(const CalendarViewModel::AgendaPresentation& presentation, bool isRevealEnabled) {
    listContent_ = new QWidget;
    auto* stack = new QVBoxLayout(listContent_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    // Each side's two runs, in a column 8 points apart; a run without rows takes no room.
    const auto addRuns = [&](std::size_t first, bool offersJoin) {
        auto* rows = new QVBoxLayout;
        rows->setSpacing(8);
        for (std::size_t index = first; index < first + 2; ++index) {
            RowGroup& group = groups_[index];
            group.layout = new QVBoxLayout;
            group.layout->setSpacing(6);
            // Runs 0 and 2 are all-day, 1 and 3 timed, as in groupEvents(). The flag also decides
            // the type of widget that makeRow() creates and setRowEnabled() casts to.
            group.timed = index % 2 == 1;
            group.offersJoin = offersJoin;
            rows->addLayout(group.layout);
        }
        stack->addLayout(rows);
    };

    const auto& day = presentation.dayAgenda;
    if (day.emptyMessage) stack->addWidget(messageLabel(*day.emptyMessage));
    addRuns(0, true);
    if (const auto& preview = presentation.tomorrowPreview) {
        stack->addWidget(popoverDivider(listContent_));
        tomorrowHeader_ = tomorrowHeaderWidget(*preview);
        stack->addWidget(tomorrowHeader_);
    }
    // Made without a preview as well, so that each of the four groups has a layout; they then stay
    // empty.
    addRuns(2, false);
    stack->addStretch(1);
    const auto events = groupEvents(presentation);
    for (std::size_t index = 0; index < groups_.size(); ++index)
        fillGroup(groups_[index], *events[index], isRevealEnabled);

    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeps the content as wide as the viewport, so long titles are cut instead of running out of
    // sight.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(listContent_);
    fitListHeight();

    if (tomorrowHeader_ && presentation.tomorrowPreview) {
        pinnedHeader_ = tomorrowHeaderWidget(*presentation.tomorrowPreview);
        pinnedHeader_->setObjectName(QStringLiteral("Pinned Tomorrow Preview Header"));
        // As a child of the viewport and not of the scrolled content, the copy stays put while the
        // rows move.
        pinnedHeader_->setParent(scrollArea_->viewport());
        pinnedHeader_->hide();
        connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePinnedHeader(); });
        // A resize changes the width the copy must cover without moving the scroll bar, so the
        // signal above is not enough.
        scrollArea_->viewport()->installEventFilter(this);
    }
    return scrollArea_;
}

// Puts the run's rows in the events' order: a row whose event is unchanged stays (with its
// keyboard focus), a changed or new event gets a new row, and the rows of events gone go.
void CalendarAgendaView::fillGroup(RowGroup& group, const std::vector<CalendarViewModel::DayAgendaEvent>& events,
                                   bool isRevealEnabled) {
    auto old = std::move(group.rows);
    group.rows.clear();
    // Going from A, B to B, C, row B is taken out and added again, C is made new, and A, left over
    // in the old rows, is retired at the end.
    for (const auto& event : events) {
        const auto kept =
            std::find_if(old.begin(), old.end(), [&](const auto& row) { return row.second && row.first == event; });
        QWidget* row = nullptr;
        if (kept != old.end()) {
            // Nulling the old entry marks the row as kept; the last loop would otherwise retire
            // it.
            row = std::exchange(kept->second, nullptr);
            group.layout->removeWidget(row);
            // Whether reveal is enabled can change while the event stays equal, so a kept row
            // needs it set again.
            setRowEnabled(group, row, isRevealEnabled);
        } else {
            row = makeRow(group, event, isRevealEnabled);
        }
        group.layout->addWidget(row);
        // A row added to a list already on screen stays hidden until shown. During buildList() the
        // content is not visible yet, and the rows appear along with it.
        if (listContent_ && listContent_->isVisible()) row->show();
        group.rows.emplace_back(event, row);
    }
    for (auto& [event, row] : old) {
        if (!row) continue;
        group.layout->removeWidget(row);
        retire(row);
    }
}

QWidget* CalendarAgendaView::makeRow(const RowGroup& group, const CalendarViewModel::DayAgendaEvent& event,
                                     bool isRevealEnabled) {
    if (group.timed) {
        return new TimedAgendaEventRow(event, isRevealEnabled, group.offersJoin, actions_.reveal, actions_.join,
                                       listContent_);
    }
    auto* row = new EventRowButton(
        EventRowPresentation::forEvent(event, EventRowPresentation::allDayRowCornerRadius),
        [this, event] {
            if (actions_.reveal) actions_.reveal(event);
        },
        new AllDayRowContent(event), listContent_);
    row->setEnabled(isRevealEnabled);
    return row;
}

// In a timed row only the row button is switched, because disabling the whole widget would disable
// everything else in it as well.
void CalendarAgendaView::setRowEnabled(const RowGroup& group, QWidget* row, bool enabled) {
    if (group.timed) {
        static_cast<TimedAgendaEventRow*>(row)->rowButton()->setEnabled(enabled);
    } else {
        row->setEnabled(enabled);
    }
}

// As tall as the rows, up to the cap; beyond it the rows scroll.
void CalendarAgendaView::fitListHeight() {
    if (!scrollArea_ || !listContent_) return;
    // Brings the layout up to date first, so the size hint counts the rows just added or removed.
    // Content 150 high gives an area of 150; at 400 the area stays at 224 and scrolls.
    listContent_->layout()->activate();
    scrollArea_->setFixedHeight(std::min(listContent_->sizeHint().height(), maximumListHeight));
}

bool CalendarAgendaView::eventFilter(QObject* watched, QEvent* event) {
    if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize) updatePinnedHeader();
    // The resize is only observed and still reaches the viewport.
    return QWidget::eventFilter(watched, event);
}

void CalendarAgendaView::updatePinnedHeader() {
    if (!pinnedHeader_ || !tomorrowHeader_) return;
    const int scrolled = scrollArea_->verticalScrollBar()->value();
    // With the header at 120, a scroll of 120 has it exactly at the top and the copy stays hidden;
    // from 121 on it is partly cut off and the copy covers it.
    const bool pinned = scrolled > tomorrowHeader_->y();
    // Set while hidden too, so the copy has the right size from the moment it appears.
    pinnedHeader_->setGeometry(0, 0, scrollArea_->viewport()->width(), tomorrowHeader_->sizeHint().height());
    pinnedHeader_->setVisible(pinned);
    if (pinned) pinnedHeader_->raise();
}

}  // namespace pelorix::views
