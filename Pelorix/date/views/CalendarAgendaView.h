#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "Pelorix/date/CalendarViewModel.h"

class QScrollArea;

namespace pelorix::views {

// The lower part of the calendar popover: a load failure, guidance, the empty day, or the
// selected day's rows with the tomorrow preview under a header that stays at the top while its
// rows scroll.
class CalendarAgendaView final : public QWidget {
public:
    enum class State { loadFailure, guidance, emptyDay, list };
    static constexpr int maximumListHeight = 224;

    struct Actions {
        std::function<void(const CalendarViewModel::DayAgendaEvent&)> reveal;
        std::function<void(const MeetingLink&)> join;
        std::function<void(SystemSettingsDestination)> openSystemSettings;
    };

    CalendarAgendaView(const CalendarViewModel::AgendaPresentation& presentation,
                       const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled, Actions actions,
                       QWidget* parent = nullptr);

    State state() const { return state_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    // The tomorrow header as laid out in the list, and the copy pinned over the list's top.
    QWidget* tomorrowHeader() const { return tomorrowHeader_; }
    QWidget* pinnedTomorrowHeader() const { return pinnedHeader_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildList(const CalendarViewModel::AgendaPresentation& presentation, bool isRevealEnabled);
    void updatePinnedHeader();

    State state_ = State::emptyDay;
    Actions actions_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* tomorrowHeader_ = nullptr;
    QWidget* pinnedHeader_ = nullptr;
};

}  // namespace pelorix::views
