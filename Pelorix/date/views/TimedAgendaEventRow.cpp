/*
 * Builds an agenda row from a wide button that reveals the event and, when joining is offered, a
 * small join button beside it. The row copies the event and the link into the buttons' callbacks,
 * so they do not depend on the constructor's arguments staying alive. Clicks and activation keys
 * on the join button both end in the action last given to configure.
 */
#include "Pelorix/date/views/TimedAgendaEventRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Pelorix/calendar/MeetingLink.h"
#include "Pelorix/date/views/AgendaRowParts.h"
#include "Pelorix/date/views/EventRowButton.h"

namespace pelorix::views {

MeetingJoinButtonControl::MeetingJoinButtonControl(QWidget* parent) : QPushButton(parent) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setWeight(QFont::Medium);
    setFont(small);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps a surrounding dialog from treating this button as its automatic default for Return.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { performJoin_(); });
}

void MeetingJoinButtonControl::configure(const JoinMeetingPresentation& presentation, std::function<void()> action) {
    setText(QString::fromStdString(presentation.title));
    setToolTip(QString::fromStdString(presentation.helpText));
    setAccessibleName(QString::fromStdString(presentation.accessibilityLabel));
    setAccessibleDescription(QString::fromStdString(presentation.accessibilityHint));
    // An empty action becomes a no-op, so the clicked handler can call performJoin_ without
    // checking it.
    performJoin_ = action ? std::move(action) : [] {};
}

// A disabled button leaves the Tab order and regains its place once it is enabled again.
void MeetingJoinButtonControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    QPushButton::changeEvent(event);
}

void MeetingJoinButtonControl::keyPressEvent(QKeyEvent* event) {
    const QByteArray characters = event->text().toUtf8();
    const auto modifiers = event->modifiers();
    const AgendaKeyPress key{(modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::AltModifier) != 0,
                             (modifiers & Qt::MetaModifier) != 0,
                             std::string_view(characters.constData(), std::size_t(characters.size()))};
    // Goes through click(), so a key press takes the same path as the mouse, including the clicked
    // signal. The key holds a view into characters, which therefore has to stay in scope until
    // this check is done.
    if (isEnabled() && isRowActivationKey(key)) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TimedAgendaEventRow::TimedAgendaEventRow(const CalendarViewModel::DayAgendaEvent& event, bool isRevealEnabled,
                                         bool showsJoinAction,
                                         std::function<void(const CalendarViewModel::DayAgendaEvent&)> reveal,
                                         std::function<void(const MeetingLink&)> join, QWidget* parent)
    : QWidget(parent) {
    // Created without a parent; the row button's layout adopts it.
    auto* content = new QWidget;
    content->setMinimumHeight(minimumRowHeight);
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 2, 0, 2);
    contentLayout->setSpacing(8);
    contentLayout->addWidget(CalendarColorMark::bar(event.connectedCalendarColor));
    contentLayout->addLayout(agendaTextColumn(event, AgendaTextStyle::timed), 1);

    rowButton_ = new EventRowButton(EventRowPresentation::forEvent(event, EventRowPresentation::timedRowCornerRadius),
                                    [reveal, event] {
                                        if (reveal) reveal(event);
                                    },
                                    content);
    // Disables only the reveal button. The join button is its sibling, not its child, so joining
    // still works in a row that cannot be revealed.
    rowButton_->setEnabled(isRevealEnabled);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(rowButton_, 1);
    setMinimumHeight(minimumRowHeight);

    const auto presentation = JoinMeetingPresentation::forEvent(event);
    // All three conditions are needed: the caller offers joining, the event has a link, and there
    // is a presentation to label the button. Otherwise joinButton_ stays null and the row button
    // takes the full width.
    if (showsJoinAction && event.meetingLink && presentation) {
        joinButton_ = new MeetingJoinButtonControl(this);
        joinButton_->setMinimumHeight(24);
        const MeetingLink link = *event.meetingLink;
        joinButton_->configure(*presentation, [join, link] {
            if (join) join(link);
        });
        layout->addWidget(joinButton_, 0, Qt::AlignVCenter);
    }
}

}  // namespace pelorix::views
