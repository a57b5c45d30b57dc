// Before any Qt header: Qt's "signals" keyword would rename the recording telemetry's member.
#include "tests/Pelorix/date/CalendarPopoverTestDoubles.h"

namespace pelorix::testing {
// Tests below count signals through this function, because after the Qt headers the member's name
// would be replaced by the macro.
inline std::size_t recordedSignalCount(const RecordingProductTelemetry& telemetry) { return telemetry.signals.size(); }
}  // namespace pelorix::testing

#include "Pelorix/date/views/CalendarPopoverView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "Pelorix/calendar/MeetingLink.h"
#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/date/views/CalendarAgendaView.h"
#include "Pelorix/date/views/CalendarMonthGridView.h"
#include "Pelorix/date/views/CalendarWorldClocksView.h"
#include "Pelorix/date/views/EventRowButton.h"
#include "Pelorix/date/views/TimedAgendaEventRow.h"
#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "Pelorix/modules/views/PopoverWindow.h"
#include "platform/InMemoryStatusBar.h"
#include "tests/Pelorix/date/DateTestDoubles.h"
#include "tests/support/FocusGrab.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using namespace pelorix::testing;

// GoogleTest takes ownership of the environment. The variable exists so that the registration runs
// during static initialization, before any test creates a widget.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

class CalendarPopoverViewTest : public ::testing::Test, public CalendarPopoverBench {
protected:
    CalendarPopoverViewTest() {
        // Set in the constructor, ahead of any model, so that the height reported by the first
        // layout is not lost.
        reportHeight = [this](double height) { reportedHeights.push_back(height); };
    }

    // On return the first event fetch has started but is unanswered. Tests answer it as fetch 0
    // and settle again before they look at the agenda.
    std::unique_ptr<CalendarPopoverView> shownView() {
        auto view = std::make_unique<CalendarPopoverView>(makeModel());
        view->show();
        settle(*view);
        return view;
    }
    // The order matters: queued model work runs first, then Qt delivers its events, then the view
    // draws what has changed, and a last round handles the layout and deletion events caused by
    // that drawing.
    void settle(CalendarPopoverView& view) {
        queue.runUntilIdle();
        QApplication::processEvents();
        view.renderNow();
        QApplication::processEvents();
    }
    template <typename T>
    static std::vector<T*> all(QWidget& root) {
        // The row classes carry no meta-object, so the match is by dynamic type.
        std::vector<T*> found;
        // The search covers all descendants and follows Qt's object tree, which need not match the
        // order on screen once rows have been replaced.
        for (QWidget* child : root.findChildren<QWidget*>()) {
            if (auto* match = dynamic_cast<T*>(child)) found.push_back(match);
        }
        return found;
    }

    std::vector<double> reportedHeights;
};

Event withLink(Event event, MeetingProvider provider) {
    event.meetingLink = MeetingLink{"https://example.test/meeting", provider};
    return event;
}

TEST_F(CalendarPopoverViewTest, LaysOutHeaderGridAndAgendaAt320PointsAndReportsItsHeight) {
    struct Case {
        const char* name;
        int clocks;
        int clockAreaHeight;  // 0: no section
    };
    // A clock takes 72 points and the area stops growing at two of them, so three clocks give 144
    // and a list that scrolls.
    const Case cases[] = {{"no world clocks", 0, 0}, {"one clock", 1, 72}, {"three clocks", 3, 144}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& clock : preferences->worldClocks.value()) preferences->removeWorldClock(clock.id);
        const WorldClockCity cities[] = {testing::tokyo(), {"Paris", "Europe/Paris", "FR", 48.85, 2.35},
                                         {"Lima", "America/Lima", "PE", -12.05, -77.04}};
        for (int index = 0; index < c.clocks; ++index) preferences->addWorldClock(cities[index]);
        auto view = shownView();
        EXPECT_EQ(view->width(), CalendarPopoverView::contentWidth);
        EXPECT_EQ(view->monthTitleLabel()->accessibleName(), QStringLiteral("January 2025"));
        // January 2025 has 31 days and begins on a Wednesday, which fills five weeks whether they
        // start on Sunday or Monday.
        EXPECT_EQ(view->monthGrid()->weekCount(), 5);
        if (c.clocks == 0) {
            EXPECT_EQ(view->worldClocks(), nullptr);
        } else {
            ASSERT_NE(view->worldClocks(), nullptr);
            EXPECT_EQ(view->worldClocks()->scrollArea()->height(), c.clockAreaHeight);
            EXPECT_EQ(int(view->worldClocks()->rows().size()), c.clocks);
        }
        // The popover is sized from the reported height, insets included.
        ASSERT_FALSE(reportedHeights.empty());
        // Layout may report more than once, so the last report is the one that must match.
        EXPECT_EQ(reportedHeights.back(), view->height());
        EXPECT_GT(view->agenda()->geometry().bottom(), view->monthGrid()->geometry().bottom());
        // QRect's bottom is the last row inside the rectangle, one less than top plus height; the
        // extra 1 makes up for that.
        EXPECT_EQ(view->height() - view->agenda()->geometry().bottom() - 1, CalendarPopoverView::inset);
        EXPECT_TRUE(hasInk(renderedInk(*view)));
    }
}

// A day that holds the keyboard draws a ring, the selected day's filled square too.
TEST_F(CalendarPopoverViewTest, TheFocusedDayDrawsARing) {
    auto view = shownView();
    // The number picks the fetch in the order of the requests, and the answer pairs the events
    // with the calendars. Here there are no events.
    provider->finish(0, {{}, {work}});
    settle(*view);
    for (auto* cell : view->monthGrid()->cells()) {
        // Two kinds of cell are examined, the selected day with its filled square and 9 January as
        // a plain one, since the ring has to stand out on both.
        if (!cell->day().isSelected && cell->day().date != at(2025, 1, 9)) continue;
        EXPECT_GT(testing::pixelsChangedByFocus(*cell), 20) << cell->accessibleName().toStdString();
    }
}

TEST_F(CalendarPopoverViewTest, GridCellsShowTodaySelectionAndDotsAndSelectOnClick) {
    auto view = shownView();
    provider->finish(0, {{meeting("Stand-up", at(2025, 1, 9, 9))}, {work}});
    settle(*view);
    const auto cells = view->monthGrid()->cells();
    ASSERT_EQ(cells.size(), 35u);
    // The date has to lie within the month's grid, because the search result is dereferenced
    // without a check.
    auto cellOf = [&](CalendarInstant date) {
        return *std::find_if(cells.begin(), cells.end(), [&](auto* cell) { return cell->day().date == date; });
    };
    EXPECT_TRUE(cellOf(at(2025, 1, 7))->day().isSelected);
    EXPECT_EQ(cellOf(at(2025, 1, 9))->day().eventDotColors.size(), 1u);
    EXPECT_EQ(cellOf(at(2025, 1, 9))->accessibleName(), QStringLiteral("Thursday, January 9, 2025"));
    EXPECT_GE(cellOf(at(2025, 1, 9))->height(), MiniCalendarDayCell::minimumCellHeight);

    cellOf(at(2025, 1, 9))->click();
    settle(*view);
    EXPECT_EQ(view->model().viewModel().selectedDay(), at(2025, 1, 9));
    EXPECT_EQ(provider->fetches.size(), 2u);
    // The second fetch is still unanswered here. The list comes from the events already loaded, so
    // choosing a day does not blank the agenda while it waits.
    EXPECT_EQ(view->agenda()->state(), CalendarAgendaView::State::list);
}

TEST_F(CalendarPopoverViewTest, HeaderButtonsNavigate) {
    auto view = shownView();
    view->nextMonthButton()->click();
    settle(*view);
    EXPECT_EQ(view->monthTitleLabel()->accessibleName(), QStringLiteral("February 2025"));
    view->todayButton()->click();
    settle(*view);
    EXPECT_EQ(view->monthTitleLabel()->accessibleName(), QStringLiteral("January 2025"));
    // One signal for the next month and one for returning to today.
    EXPECT_EQ(recordedSignalCount(*telemetry), 2u);
    EXPECT_EQ(view->previousMonthButton()->accessibleName(), QStringLiteral("Previous month"));
}

TEST_F(CalendarPopoverViewTest, AgendaRowsRevealAndOfferJoiningOnlyForTheSelectedDay) {
    auto view = shownView();
    provider->finish(0, {{withLink(meeting("Weekly sync", at(2025, 1, 7, 11)), MeetingProvider::microsoftTeams),
                          withLink(meeting("Tomorrow sync", at(2025, 1, 8, 11)), MeetingProvider::zoom),
                          Event{"holiday", "Holiday", at(2025, 1, 7), at(2025, 1, 8), true, work, std::nullopt}},
                         {work}});
    settle(*view);
    const auto rows = all<TimedAgendaEventRow>(*view);
    // The all-day holiday is shown by another kind of row, so two timed rows remain of the three
    // events.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_NE(rows[0]->joinButton(), nullptr);
    EXPECT_EQ(rows[0]->joinButton()->text(), QStringLiteral("Join"));
    EXPECT_EQ(rows[0]->joinButton()->toolTip(), QStringLiteral("Join Microsoft Teams meeting"));
    EXPECT_EQ(rows[1]->joinButton(), nullptr);  // tomorrow's rows never join
    // The accessible name joins title and time range, so a screen reader gets in one phrase what
    // the row shows in separate labels.
    EXPECT_EQ(rows[0]->rowButton()->accessibleName(), QStringLiteral("Weekly sync, 11:00 AM-12:00 PM"));
    EXPECT_EQ(rows[0]->rowButton()->toolTip(), QStringLiteral("Show in Calendar"));
    EXPECT_GE(rows[0]->height(), TimedAgendaEventRow::minimumRowHeight);
    ASSERT_NE(view->agenda()->tomorrowHeader(), nullptr);
    EXPECT_EQ(view->agenda()->tomorrowHeader()->accessibleName(),
              QStringLiteral("Tomorrow, Wednesday, January 8, 2025"));

    // Return on the focused join button joins once; Command-Return is left alone.
    QKeyEvent commandReturn(QEvent::KeyPress, Qt::Key_Return, Qt::MetaModifier, QStringLiteral("\r"));
    QApplication::sendEvent(rows[0]->joinButton(), &commandReturn);
    EXPECT_EQ(closes, 0);
    QKeyEvent shiftReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    QApplication::sendEvent(rows[0]->joinButton(), &shiftReturn);
    EXPECT_EQ(closes, 1);  // joined: the popover closes
    // One entry after two key presses: the press with the modifier joined nothing, and the one
    // with Shift joined once.
    EXPECT_EQ(joiner->joined, (std::vector<std::string>{"https://example.test/meeting"}));

    // A reveal disables every row until it ends; a second reveal does nothing.
    rows[0]->rowButton()->click();
    settle(*view);
    // The count carries on from the join above, so the finished reveal accounts for the second
    // close.
    EXPECT_EQ(closes, 2);
}

TEST_F(CalendarPopoverViewTest, AgendaStates) {
    auto view = shownView();
    provider->fail(0, ScriptedEventProvider::Fetch::Outcome::failed);
    settle(*view);
    EXPECT_EQ(view->agenda()->state(), CalendarAgendaView::State::loadFailure);
    EXPECT_FALSE(all<QLabel>(*view->agenda()).empty());
    EXPECT_EQ(all<QLabel>(*view->agenda()).front()->text(), QStringLiteral("Events could not be loaded."));

    view->model().requestEventRefresh();
    settle(*view);
    // Each refresh request starts a fetch with the next number. Being denied is kept apart from a
    // failed load: the user can act on it, so the agenda offers a button to the privacy settings.
    provider->fail(1, ScriptedEventProvider::Fetch::Outcome::denied);
    settle(*view);
    EXPECT_EQ(view->agenda()->state(), CalendarAgendaView::State::guidance);
    const auto buttons = all<QPushButton>(*view->agenda());
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Open Calendar Privacy Settings"));

    view->model().requestEventRefresh();
    settle(*view);
    provider->finish(2, {{}, {work}});
    settle(*view);
    // An answer without events clears the earlier guidance, so a denied load is not a final state.
    EXPECT_EQ(view->agenda()->state(), CalendarAgendaView::State::emptyDay);
}

TEST_F(CalendarPopoverViewTest, LongListsScrollUnderAPinnedTomorrowHeader) {
    auto view = shownView();
    std::vector<Event> events;
    for (int hour = 8; hour < 20; ++hour) events.push_back(meeting("Today " + std::to_string(hour), at(2025, 1, 7, hour)));
    for (int hour = 8; hour < 20; ++hour) events.push_back(meeting("Tomorrow " + std::to_string(hour), at(2025, 1, 8, hour)));
    // Changing the mode starts a new fetch, so it is fetch 1 that gets answered below while fetch
    // 0 is left open.
    preferences->tomorrowEventDisplayMode.set(TomorrowEventDisplayMode::all);
    settle(*view);
    provider->finish(1, {events, {work}});
    settle(*view);
    auto* agenda = view->agenda();
    ASSERT_EQ(agenda->state(), CalendarAgendaView::State::list);
    // Hours 8 to 19 on two days make 24 events, enough to reach the height limit.
    EXPECT_EQ(agenda->scrollArea()->height(), CalendarAgendaView::maximumListHeight);
    ASSERT_NE(agenda->pinnedTomorrowHeader(), nullptr);
    // At the top of the list tomorrow's own header is still further down, so the pinned copy would
    // be a duplicate.
    EXPECT_FALSE(agenda->pinnedTomorrowHeader()->isVisible());
    auto* bar = agenda->scrollArea()->verticalScrollBar();
    // Scrolls 40 points past the header in the list, which takes it out of sight and calls for the
    // pinned one.
    bar->setValue(agenda->tomorrowHeader()->y() + 40);
    QApplication::processEvents();
    EXPECT_TRUE(agenda->pinnedTomorrowHeader()->isVisible());
    EXPECT_EQ(agenda->pinnedTomorrowHeader()->y(), 0);
}

// A minute only rewrites the clocks' texts and an event load replaces only the rows it changes:
// both scrolled lists keep their places and the row with the keyboard keeps it.
TEST_F(CalendarPopoverViewTest, TheMinuteAndEventLoadsRedrawInPlace) {
    for (const auto& city : {testing::tokyo(), testing::paris(), testing::lima()}) preferences->addWorldClock(city);
    auto view = shownView();
    std::vector<Event> events;
    for (int hour = 8; hour < 20; ++hour)
        events.push_back(meeting("Today " + std::to_string(hour), at(2025, 1, 7, hour)));
    provider->finish(0, {events, {work}});
    settle(*view);
    // A widget has keyboard focus only while its window is the active one, so the focus checks
    // below depend on these two lines.
    view->activateWindow();
    QApplication::setActiveWindow(view.get());

    auto* clocks = view->worldClocks();
    ASSERT_NE(clocks, nullptr);
    auto* clocksBar = clocks->scrollArea()->verticalScrollBar();
    // Three clocks in an area two high leave something to scroll. Without that, keeping the
    // position would prove nothing.
    ASSERT_GT(clocksBar->maximum(), 0);
    clocksBar->setValue(clocksBar->maximum());
    auto* agenda = view->agenda();
    auto* agendaBar = agenda->scrollArea()->verticalScrollBar();
    ASSERT_GT(agendaBar->maximum(), 80);
    agendaBar->setValue(80);
    auto rows = all<TimedAgendaEventRow>(*agenda);
    ASSERT_EQ(rows.size(), 12u);
    rows[4]->rowButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(rows[4]->rowButton()->hasFocus());
    const auto clockTexts = [&] {
        QStringList texts;
        for (auto* label : clocks->findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    const QStringList before = clockTexts();
    // Both positions are read after focus was set, so any scrolling caused by the focus is already
    // part of the expected value.
    const auto agendaAt = agendaBar->value();
    const auto clocksAt = clocksBar->value();

    queue.advance(std::chrono::minutes(1));
    settle(*view);
    // Confirms that the minute had an effect, since the checks that follow would also pass if
    // nothing had been redrawn.
    EXPECT_NE(clockTexts(), before) << "the clocks moved on a minute";
    EXPECT_EQ(view->worldClocks(), clocks);
    EXPECT_EQ(clocksBar->value(), clocksAt) << "the clocks list kept its place";
    EXPECT_EQ(view->agenda(), agenda);
    EXPECT_EQ(agendaBar->value(), agendaAt) << "the agenda kept its place";
    // Compares pointers, so this holds only if the same twelve widgets are still in place.
    EXPECT_EQ(all<TimedAgendaEventRow>(*agenda), rows) << "no row was rebuilt";
    EXPECT_TRUE(rows[4]->rowButton()->hasFocus());

    // The store reports a change: one event was renamed, the others are as they were.
    events[9].title = "Renamed";
    provider->signalChange();
    settle(*view);
    // Two fetches in all: the minute alone asked for no events, and the change notice asked once.
    ASSERT_EQ(provider->fetches.size(), 2u);
    provider->finish(1, {events, {work}});
    settle(*view);
    // The rebuilt row was created last and may come last in the object tree, so the rows are put
    // in visual order before they are compared by index.
    auto after = all<TimedAgendaEventRow>(*agenda);
    ASSERT_EQ(after.size(), 12u);
    // In the order the list shows them.
    std::sort(after.begin(), after.end(), [agenda](QWidget* a, QWidget* b) {
        // Positions are taken relative to the agenda, so rows are comparable even if they do not
        // share a parent.
        return a->mapTo(agenda, QPoint()).y() < b->mapTo(agenda, QPoint()).y();
    });
    for (std::size_t index = 0; index < after.size(); ++index) {
        if (index == 9) {
            // The old row may be deleted by now, so its pointer is compared and never followed.
            EXPECT_NE(after[index], rows[index]) << "the changed event has a new row";
            EXPECT_EQ(after[index]->rowButton()->accessibleName().left(7), QStringLiteral("Renamed"));
        } else {
            EXPECT_EQ(after[index], rows[index]) << index;
        }
    }
    EXPECT_EQ(agendaBar->value(), agendaAt);
    EXPECT_TRUE(rows[4]->rowButton()->hasFocus());
}

// Reveals that wait for the test's answer: an outcome, or a failure.
class HeldRevealer final : public EventRevealing {
public:
    // Finishes at once, because holding is needed for event reveals alone.
    platform::Task<void> openCalendar(CalendarInstant) override { co_return; }
    PreparedEventReveal prepareReveal(const EventRevealRequest&) override {
        // The two ends are split: the test keeps the sender and decides the outcome, while the
        // reply goes into the prepared reveal, which waits on it.
        auto [sender, reply] = platform::makeReply<EventRevealOutcome>();
        pending.emplace(std::move(sender));
        return PreparedEventReveal{[reply = std::move(reply)] { return await(reply); }};
    }
    // Empty until a reveal has been prepared, so a test can tell from it whether a click got that
    // far. A later reveal replaces the sender.
    std::optional<platform::ReplySender<EventRevealOutcome>> pending;

private:
    // Takes the reply by value so that it lives in the coroutine's own frame. A coroutine lambda
    // would keep it in the closure, which may be gone before the answer arrives.
    static platform::Task<EventRevealOutcome> await(platform::Reply<EventRevealOutcome> reply) {
        co_return co_await reply;
    }
};

// The date's popover as the program shows it, through its controller and the real popup: it never
// detaches, and while a reveal holds it open neither a click outside nor Escape closes it; the
// reveal's end does (or, when it fails, its alert shows in the popover still there).
TEST_F(CalendarPopoverViewTest, WhileARevealHoldsTheDatePopoverOnlyTheRevealsEndClosesIt) {
    auto held = std::make_shared<HeldRevealer>();
    platform::InMemoryStatusBar bar{24};
    MenuBarDateController controller(MenuBarDateController::Dependencies{
        .statusBar = bar,
        .mainQueue = queue,
        .preferences = *preferences,
        .telemetry = *telemetry,
        .contextMenu = nullptr,
        .makeView = [] { return std::make_unique<testing::FakeDateView>(); },
        .settingsAvailability = std::make_shared<ModuleSettingsAvailability>(),
        .openSettings = {},
        .makeSettingsPage = {},
        .makePopover =
            [&](DatePopoverHooks hooks) {
                // Uses the bench's services with one replacement, the revealer that the test
                // holds, so the rest of the popover behaves as in the other tests.
                CalendarPopoverServices services = makeServices();
                services.eventRevealer = held;
                return makeCalendarPopover(std::move(services), std::move(hooks));
            },
        .makePopoverHost = DetachablePopoverHost::factory(false),
        .systemTime = &timeNotifier,
        .calendar = [] { return berlin; },
        .locale = [] { return LocaleSettings{"en_US"}; },
    });
    controller.start();
    auto* item = bar.item(MenuBarDateController::autosaveName);
    ASSERT_NE(item, nullptr);
    // The popover is anchored to the item, so the item needs a place on the screen before it is
    // clicked.
    item->setScreenFrame({1000, 0, 80, 24});
    item->click({platform::MouseButton::left, platform::noModifier, {3, 3}});
    QApplication::processEvents();
    auto* popover = qobject_cast<QWidget*>(QApplication::activePopupWidget());
    ASSERT_NE(popover, nullptr) << "the item opened the popover";
    auto* view = popover->findChild<CalendarPopoverView*>();
    ASSERT_NE(view, nullptr);
    settle(*view);
    provider->finish(0, {{meeting("Stand-up", at(2025, 1, 7, 11))}, {work}});
    queue.runUntilIdle();
    settle(*view);

    // Follows Qt's convention: a move names no button but reports the left one as held, while a
    // release names the button and reports none as held. Events go straight to the popover, in its
    // own coordinates.
    const auto mouse = [&](QEvent::Type type, QPoint at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), popover->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(popover, &event);
    };
    // Dragged by a part its content leaves alone, the date's popover stays where it is.
    mouse(QEvent::MouseButtonPress, {160, 4});
    mouse(QEvent::MouseMove, {160, 80});
    mouse(QEvent::MouseButtonRelease, {160, 80});
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), popover) << "never detached into a window";
    EXPECT_TRUE(controller.hasPresentedPopover());

    auto rows = all<TimedAgendaEventRow>(*view);
    ASSERT_EQ(rows.size(), 1u);
    QTest::mouseClick(rows[0]->rowButton(), Qt::LeftButton);
    queue.runUntilIdle();
    settle(*view);
    // Asserted because the pending sender is dereferenced further down.
    ASSERT_TRUE(held->pending.has_value()) << "the reveal started";
    ASSERT_TRUE(controller.isPopoverDismissalSuppressed());

    // A popup also receives clicks outside itself, with coordinates beyond its edges; x -40 lies
    // to its left.
    mouse(QEvent::MouseButtonPress, {-40, 10});  // a click outside the popover
    // Sent to the native window instead of a widget, so the key takes the route of a real key
    // press through the popup.
    QTest::keyClick(popover->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(popover->isVisible()) << "held open";
    EXPECT_TRUE(controller.hasPresentedPopover());

    held->pending->fail(std::make_exception_ptr(EventRevealFailure{EventRevealError::calendarUnavailable}));
    queue.runUntilIdle();
    settle(*view);
    // A failure ends the hold without closing the popover, since the alert needs it as a parent to
    // be seen. Success would have closed it.
    EXPECT_FALSE(controller.isPopoverDismissalSuppressed());
    ASSERT_TRUE(controller.hasPresentedPopover()) << "the failure's alert has its popover";
    ASSERT_NE(view->revealAlert(), nullptr);
    EXPECT_TRUE(view->revealAlert()->isVisible());
    view->revealAlert()->buttons().back()->click();  // OK
    settle(*view);

    // No longer held: Escape goes through the popover's own dismissal and closes it.
    QTest::keyClick(popover->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(controller.hasPresentedPopover());
    // Stopped while the bar, the queue and the services used by its callbacks still exist.
    controller.stop();
}

// A region format with long weekday names (Persian, Arabic) keeps every header of the month grid
// inside its column at the popover's width, instead of cutting the first and the last at the
// popover's edges: the compact names stand in where the short ones would not fit.
TEST(CalendarMonthGridView, WeekdayNamesOfEveryRegionFitTheirColumns) {
    // Text widths depend on the installed fonts, so without them the measurements would mean
    // nothing and the test is skipped.
    if (const auto& missing = QtTestApplication::missingFont()) GTEST_SKIP() << *missing;
    // With 7 as first weekday the week starts on Saturday, which is why the first header is
    // expected to read "Sat" below.
    const CalendarSettings gregorian{"gregorian", "Europe/Berlin", 7};
    const CalendarInstant now = std::chrono::sys_days{std::chrono::year{2025} / 1 / 7} + std::chrono::hours(10);
    for (const char* region : {"en_US", "fa_IR", "ar_EG", "de_DE"}) {
        SCOPED_TRACE(region);
        CalendarViewModel model(now, gregorian, LocaleSettings{region}, {});
        CalendarMonthGridView grid(model.miniCalendar(), {}, {});
        // The popover's 320 points less 12 on both sides leave 296, or about 42 for each of seven
        // columns when shared evenly.
        grid.resize(320 - 2 * 12, grid.sizeHint().height());
        grid.show();
        QApplication::processEvents();
        ASSERT_EQ(grid.weekdayHeaders().size(), 7u);
        for (const QLabel* header : grid.weekdayHeaders()) {
            EXPECT_FALSE(header->text().isEmpty());
            // The text is measured in the header's own font; a name wider than its label would be
            // cut off.
            EXPECT_LE(header->fontMetrics().horizontalAdvance(header->text()), header->width()) << header->text().toStdString();
            EXPECT_TRUE(grid.rect().contains(header->geometry())) << header->text().toStdString();
        }
    }
    CalendarViewModel english(now, gregorian, LocaleSettings{"en_US"}, {});
    CalendarMonthGridView grid(english.miniCalendar(), {}, {});
    grid.resize(320 - 2 * 12, grid.sizeHint().height());
    grid.show();
    QApplication::processEvents();
    // Compact names everywhere would pass the width checks too, so this makes sure that the
    // fallback is not used where it isn't needed.
    EXPECT_EQ(grid.weekdayHeaders().front()->text(), "Sat") << "short names where they fit";
}

TEST(EventRowButton, DisabledRowsNeitherActNorShowStateAndKeysActivateOnce) {
    int activations = 0;
    EventRowButton row(EventRowPresentation{"Stand-up, 9:00 AM-9:15 AM", "Show in Calendar", "Show in Calendar", 6},
                       [&] { ++activations; }, new QLabel(QStringLiteral("Stand-up")));
    row.resize(200, 40);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&row, &space);
    EXPECT_EQ(activations, 1);
    // An accepted key is not passed on to the parent, where the same press could act a second
    // time.
    EXPECT_TRUE(space.isAccepted());
    QKeyEvent optionSpace(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
    QApplication::sendEvent(&row, &optionSpace);
    // With Option held, Space is left alone and the count stays at one.
    EXPECT_EQ(activations, 1);

    row.setDown(true);
    EXPECT_DOUBLE_EQ(row.backgroundOpacity(), 0.12);
    row.setDown(false);
    row.setEnabled(false);
    row.setDown(true);
    // The button is marked as down but disabled, and being disabled wins: no pressed background,
    // no focus ring and, below, no activation by a click from code.
    EXPECT_DOUBLE_EQ(row.backgroundOpacity(), 0);
    EXPECT_FALSE(row.showsFocusRing());
    row.click();
    EXPECT_EQ(activations, 1);
}

}  // namespace
}  // namespace pelorix::views
