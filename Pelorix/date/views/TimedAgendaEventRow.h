#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

#include "Pelorix/date/AgendaRowPresentation.h"

namespace pelorix::views {

class EventRowButton;

// The small native "Join" push button beside a timed row: joins with a click or, while focused,
// with space or return (shift allowed); refuses the focus while disabled.
class MeetingJoinButtonControl final : public QPushButton {
public:
    explicit MeetingJoinButtonControl(QWidget* parent = nullptr);

    // Every update re-applies the texts and the action, so the button always joins the meeting of
    // the row it currently shows.
    void configure(const JoinMeetingPresentation& presentation, std::function<void()> action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> performJoin_ = [] {};
};

// One timed event of the agenda or the tomorrow preview: a calendar-coloured bar, the title and
// the time range in a row button that reveals the event, and a "Join" button for an event with a
// meeting link where joining is offered.
class TimedAgendaEventRow final : public QWidget {
public:
    static constexpr int minimumRowHeight = 40;

    TimedAgendaEventRow(const CalendarViewModel::DayAgendaEvent& event, bool isRevealEnabled, bool showsJoinAction,
                        std::function<void(const CalendarViewModel::DayAgendaEvent&)> reveal,
                        std::function<void(const MeetingLink&)> join, QWidget* parent = nullptr);

    EventRowButton* rowButton() const { return rowButton_; }
    // None when the row offers no joining.
    MeetingJoinButtonControl* joinButton() const { return joinButton_; }

private:
    EventRowButton* rowButton_ = nullptr;
    MeetingJoinButtonControl* joinButton_ = nullptr;
};

}  // namespace pelorix::views
