#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelorix/date/CalendarViewModel.h"

class QScrollArea;
class QVBoxLayout;

namespace pelorix::views {

// The lower part of the calendar popover: a load failure, guidance, the empty day, or the
// selected day's rows with the tomorrow preview under a header that stays at the top while its
// rows scroll. A new presentation changes only what differs: the rows of events that changed
// are replaced and the others kept, so the list keeps its scrolled place and the row with the
// keyboard keeps it.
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

    // Shows a new presentation, in place where the layout of the list allows it.
    void present(const CalendarViewModel::AgendaPresentation& presentation,
                 const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled);

    State state() const { return state_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    // The tomorrow header as laid out in the list, and the copy pinned over the list's top.
    QWidget* tomorrowHeader() const { return tomorrowHeader_; }
    QWidget* pinnedTomorrowHeader() const { return pinnedHeader_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One run of rows: the all-day or the timed events of the day or of tomorrow.
    struct RowGroup {
        QVBoxLayout* layout = nullptr;
        bool timed = false;
        bool offersJoin = false;
        std::vector<std::pair<CalendarViewModel::DayAgendaEvent, QWidget*>> rows;
    };
    // The four runs in list order: today's all-day and timed events, then tomorrow's.
    static std::array<const std::vector<CalendarViewModel::DayAgendaEvent>*, 4> groupEvents(
        const CalendarViewModel::AgendaPresentation& presentation);
    static bool sameListLayout(const CalendarViewModel::AgendaPresentation& a,
                               const CalendarViewModel::AgendaPresentation& b);

    void build(const CalendarViewModel::AgendaPresentation& presentation,
               const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled);
    void clear();
    QWidget* buildList(const CalendarViewModel::AgendaPresentation& presentation, bool isRevealEnabled);
    void fillGroup(RowGroup& group, const std::vector<CalendarViewModel::DayAgendaEvent>& events, bool isRevealEnabled);
    QWidget* makeRow(const RowGroup& group, const CalendarViewModel::DayAgendaEvent& event, bool isRevealEnabled);
    static void setRowEnabled(const RowGroup& group, QWidget* row, bool enabled);
    void fitListHeight();
    void updatePinnedHeader();

    State state_ = State::emptyDay;
    Actions actions_;
    CalendarViewModel::AgendaPresentation shownPresentation_;
    std::optional<std::string> shownLoadMessage_;
    bool shownRevealEnabled_ = true;
    QVBoxLayout* layout_ = nullptr;
    QWidget* listContent_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* tomorrowHeader_ = nullptr;
    QWidget* pinnedHeader_ = nullptr;
    std::array<RowGroup, 4> groups_;
};

}  // namespace pelorix::views
