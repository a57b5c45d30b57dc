#pragma once

#include <QWidget>

#include <memory>

#include "Pelorix/date/CalendarPopoverServices.h"
#include "Pelorix/date/CalendarViewModel.h"
#include "Pelorix/date/DatePopoverHooks.h"
#include "platform/Subscription.h"

class QAbstractButton;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace pelorix {
class CalendarPopoverModel;
}

namespace pelorix::views {

class CalendarAgendaView;
class CalendarMonthGridView;
class CalendarWorldClocksView;
class OpenCalendarButton;

// The date's popover: month header with navigation, the month grid, the world clocks when there
// are any, and the selected day's agenda with the tomorrow preview. Always 320 points wide; it
// reports its own height whenever it changes. Built afresh for every presentation; appearing
// starts its work and disappearing ends it. A change redraws only the parts it touches, in
// place: the minute rewrites the clock texts, an event load the rows it changes, so scrolled
// lists keep their place and the keyboard stays where it was.
class CalendarPopoverView final : public QWidget {
public:
    static constexpr int contentWidth = 320;
    static constexpr int inset = 14;

    CalendarPopoverView(std::shared_ptr<CalendarPopoverModel> model, QWidget* parent = nullptr);
    ~CalendarPopoverView() override;

    CalendarPopoverModel& model() const { return *model_; }
    // Applies a pending re-render at once (it otherwise runs on the next event-loop turn).
    void renderNow();

    QAbstractButton* previousMonthButton() const { return previousMonth_; }
    QAbstractButton* nextMonthButton() const { return nextMonth_; }
    QPushButton* todayButton() const { return today_; }
    OpenCalendarButton* openCalendarButton() const { return openCalendar_; }
    QLabel* monthTitleLabel() const { return monthTitle_; }
    CalendarMonthGridView* monthGrid() const { return grid_; }
    // None while there are no world clocks.
    CalendarWorldClocksView* worldClocks() const { return worldClocks_; }
    CalendarAgendaView* agenda() const { return agenda_; }
    QMessageBox* revealAlert() const { return alert_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    void scheduleRender();
    void render();
    void renderGrid(const CalendarViewModel::MiniCalendar& calendar);
    void renderWorldClocks();
    void renderAgenda();
    void updateMonthTitle(const QString& title);
    void insertSection(int index, QWidget* section);
    void reportHeight();
    void showAlertIfNeeded();

    std::shared_ptr<CalendarPopoverModel> model_;
    QVBoxLayout* layout_ = nullptr;
    QAbstractButton* previousMonth_ = nullptr;
    QAbstractButton* nextMonth_ = nullptr;
    QPushButton* today_ = nullptr;
    OpenCalendarButton* openCalendar_ = nullptr;
    QLabel* monthTitle_ = nullptr;
    CalendarMonthGridView* grid_ = nullptr;
    CalendarWorldClocksView* worldClocks_ = nullptr;
    QWidget* worldClocksDivider_ = nullptr;
    QWidget* agendaDivider_ = nullptr;
    CalendarAgendaView* agenda_ = nullptr;
    QMessageBox* alert_ = nullptr;
    bool renderPending_ = false;
    bool appeared_ = false;
    int reportedHeight_ = 0;
    platform::Subscription alertObservation_;
};

// The popover content for one presentation, as the date controller asks for it.
std::unique_ptr<ModuleViewContent> makeCalendarPopover(CalendarPopoverServices services, DatePopoverHooks hooks);

}  // namespace pelorix::views
