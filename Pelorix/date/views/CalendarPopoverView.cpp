/*
 * Assembles the date popover as a column of header, month grid, optional world clocks and agenda,
 * and keeps it in step with a shared model. User input calls the model; the model answers through
 * onChange, which queues a single render for the next event-loop turn. A render updates sections
 * in place where it can, replaces or inserts the others, and finally measures the column and
 * reports a changed height. Showing and hiding are passed to the model as a matched pair. Alerts
 * from the reveal action take their own path, through a subscription and a message box that is
 * created once and reused.
 */
#include "Pelorix/date/views/CalendarPopoverView.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/calendar/RevealInCalendarAction.h"
#include "Pelorix/calendar/views/OpenCalendarButton.h"
#include "Pelorix/date/CalendarFormatting.h"
#include "Pelorix/date/CalendarPopoverModel.h"
#include "Pelorix/date/views/AgendaRowParts.h"
#include "Pelorix/date/views/CalendarAgendaView.h"
#include "Pelorix/date/views/CalendarMonthGridView.h"
#include "Pelorix/date/views/CalendarWorldClocksView.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/modules/views/PopoverSections.h"

namespace pelorix::views {

namespace {

constexpr int headerButtonSide = 24;
constexpr double smallestTitleScale = 0.8;

// A chevron pointing left or right in a 24 × 24 plain button.
class ChevronButton final : public QAbstractButton {
public:
    ChevronButton(bool pointsLeft, const QString& accessibleName) : pointsLeft_(pointsLeft) {
        setFixedSize(headerButtonSide, headerButtonSide);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(accessibleName);
        setToolTip(accessibleName);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::ButtonText);
        if (isDown()) ink.setAlphaF(0.6f);
        QPen pen(ink, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // The x positions of the point and the open ends in the 24-wide button. Pointing left, the
        // stroke runs from x 14 to 9 and back; pointing right, from 10 to 15 and back. The point
        // sits at y 12, halfway down.
        const double tip = pointsLeft_ ? 9 : 15;
        const double back = pointsLeft_ ? 14 : 10;
        painter.drawPolyline(QPolygonF({QPointF(back, 7), QPointF(tip, 12), QPointF(back, 17)}));
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
    }

private:
    bool pointsLeft_;
};

// Takes the pointer by reference so the caller's member is cleared too. Dropping the parent takes
// the widget out of its layout at once, so the next height leaves it out, while the deletion
// itself waits for the event loop.
void removeAndDelete(QWidget*& widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

}  // namespace

CalendarPopoverView::CalendarPopoverView(std::shared_ptr<CalendarPopoverModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setFixedWidth(contentWidth);
    setFocusPolicy(Qt::StrongFocus);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(inset, inset, inset, inset);
    layout_->setSpacing(12);
    layout_->addWidget(buildHeader());
    // The model holds a plain callback to this view and is shared, so it may live longer; the
    // destructor has to clear the callback.
    model_->onChange = [this] { scheduleRender(); };
    alertObservation_ = model_->revealAction().alert.subscribe([this](const std::optional<EventRevealAlert>&) {
        // The new value is stored after this call returns.
        QTimer::singleShot(0, this, [this] { showAlertIfNeeded(); });
    });
    // Rendering here gives the popover all its sections and its height before it is first shown.
    render();
}

// A view destroyed while still shown must end the model's work here, because once this destructor
// has run a hide event no longer reaches hideEvent() below. If it was hidden before, appeared_ is
// already false and the model is not told twice.
CalendarPopoverView::~CalendarPopoverView() {
    model_->onChange = nullptr;
    if (appeared_) model_->handleDisappear();
}

QWidget* CalendarPopoverView::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    previousMonth_ = new ChevronButton(true, QStringLiteral("Previous month"));
    nextMonth_ = new ChevronButton(false, QStringLiteral("Next month"));
    monthTitle_ = new QLabel;
    monthTitle_->setAlignment(Qt::AlignCenter);
    // The title's own width is ignored, so a long month name cannot push the buttons out of the
    // fixed-width row. The stretch of 1 gives it whatever they leave.
    monthTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    monthTitle_->setFont(headlineFont(monthTitle_->font()));
    today_ = new QPushButton(QStringLiteral("Today"));
    today_->setAutoDefault(false);
    openCalendar_ = new OpenCalendarButton;
    openCalendar_->setAction([this] { model_->openCalendarAtSelectedDay(); });
    connect(previousMonth_, &QAbstractButton::clicked, this, [this] { model_->showAdjacentMonth(-1); });
    connect(nextMonth_, &QAbstractButton::clicked, this, [this] { model_->showAdjacentMonth(+1); });
    connect(today_, &QPushButton::clicked, this, [this] { model_->showToday(); });
    row->addWidget(previousMonth_);
    row->addWidget(monthTitle_, 1);
    row->addWidget(nextMonth_);
    row->addWidget(today_);
    row->addWidget(openCalendar_);
    return header;
}

void CalendarPopoverView::scheduleRender() {
    // Later, never inside the click or task that changed the model: the clicked cell or row may
    // be among the widgets a render replaces.
    if (renderPending_) return;
    renderPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // renderNow() may have drawn the change already, in which case the flag is clear and this
        // timer does nothing.
        if (renderPending_) render();
    });
}

void CalendarPopoverView::renderNow() {
    if (renderPending_) render();
}

void CalendarPopoverView::updateMonthTitle(const QString& title) {
    // One line; the headline shrinks down to 0.8 of its size before the text is cut.
    const QFont headline = headlineFont(font());
    // What the header leaves for the title: the margins, two chevrons, the two other buttons and
    // four gaps of 8 come off. That is 320 − 28 − 48 − 32 = 212, less the widths of Today and the
    // calendar button.
    const int available = contentWidth - 2 * inset - 2 * headerButtonSide - today_->sizeHint().width() -
                          OpenCalendarButton::side - 4 * 8;
    QFont fitted = headline;
    const double full = headline.pointSizeF();
    // Tries 1.0, 0.95, 0.9, 0.85 and 0.8. The small tolerance keeps the last step, since repeated
    // subtraction of 0.05 can land just under 0.8. If nothing fits, the smallest size stays and
    // the text is elided.
    for (double scale = 1.0; scale >= smallestTitleScale - 1e-9; scale -= 0.05) {
        fitted.setPointSizeF(full * scale);
        if (QFontMetrics(fitted).horizontalAdvance(title) <= available) break;
    }
    monthTitle_->setFont(fitted);
    monthTitle_->setText(QFontMetrics(fitted).elidedText(title, Qt::ElideRight, available));
    // The label may show a shortened text, so the full title is kept for assistive technology.
    monthTitle_->setAccessibleName(title);
}

// The order matters: the clocks are placed relative to the grid, the agenda is appended after
// both, and the height is measured last. The flag is cleared first so that a change arriving
// during the render can queue another.
void CalendarPopoverView::render() {
    renderPending_ = false;
    const auto miniCalendar = model_->viewModel().miniCalendar();
    updateMonthTitle(QString::fromStdString(miniCalendar.monthTitle));
    renderGrid(miniCalendar);
    renderWorldClocks();
    renderAgenda();
    reportHeight();
}

void CalendarPopoverView::renderGrid(const CalendarViewModel::MiniCalendar& calendar) {
    // The existing grid is kept if it shows the same dates, for example when only the selection
    // moved.
    if (grid_ && grid_->updateDays(calendar)) return;
    const auto& viewModel = model_->viewModel();
    const CalendarFormatting formatting(viewModel.calendar(), viewModel.locale());
    auto* grid = new CalendarMonthGridView(
        calendar, [formatting](CalendarInstant date) { return QString::fromStdString(formatting.fullDate(date)); },
        [this](const CalendarViewModel::MiniCalendarDay& day) { model_->selectDay(day.date); });
    // Under the header, where the old month was.
    const int index = grid_ ? layout_->indexOf(grid_) : 1;
    // The member points to the new grid before the old one goes. The base-class variable is needed
    // because removeAndDelete() takes a reference to a QWidget pointer. Once the old grid has left
    // the layout, its index is free for the new one.
    QWidget* old = std::exchange(grid_, grid);
    removeAndDelete(old);
    insertSection(index, grid_);
}

// The section and its divider come and go together, so worldClocks_ alone tells whether both
// exist.
void CalendarPopoverView::renderWorldClocks() {
    const auto clocks = model_->worldClockPresentations();
    if (clocks.empty()) {
        QWidget* old = std::exchange(worldClocks_, nullptr);
        removeAndDelete(old);
        removeAndDelete(worldClocksDivider_);
        return;
    }
    if (worldClocks_) {
        worldClocks_->setRows(clocks);
        return;
    }
    // Between the month and the agenda's divider.
    const int index = layout_->indexOf(grid_) + 1;
    // With the header at 0 and the grid at 1, the divider goes in at 2 and the clocks at 3. An
    // agenda already there moves down.
    worldClocksDivider_ = popoverDivider(this);
    insertSection(index, worldClocksDivider_);
    worldClocks_ = new CalendarWorldClocksView(clocks);
    insertSection(index + 1, worldClocks_);
}

void CalendarPopoverView::renderAgenda() {
    const bool revealEnabled = !model_->isRevealing();
    // The agenda is built once and then updated in place, so its divider and action callbacks are
    // set up only on the first render.
    if (agenda_) {
        agenda_->present(model_->agendaPresentation(), model_->eventLoadMessage(), revealEnabled);
        return;
    }
    agendaDivider_ = popoverDivider(this);
    insertSection(layout_->count(), agendaDivider_);
    agenda_ = new CalendarAgendaView(
        model_->agendaPresentation(), model_->eventLoadMessage(), revealEnabled,
        CalendarAgendaView::Actions{
            .reveal = [this](const CalendarViewModel::DayAgendaEvent& event) { model_->revealAgendaEvent(event); },
            .join = [this](const MeetingLink& link) { model_->join(link); },
            .openSystemSettings =
                [this](SystemSettingsDestination destination) { model_->openSystemSettingsDestination(destination); },
        });
    insertSection(layout_->count(), agenda_);
}

void CalendarPopoverView::insertSection(int index, QWidget* section) {
    layout_->insertWidget(index, section);
    // A widget added to a shown parent appears only on a later turn; the height reported now
    // must already count it.
    if (isVisible()) section->show();
}

// Fixes the widget's height on each call but tells the model only when the number has changed.
void CalendarPopoverView::reportHeight() {
    // Brings the layout up to date now, so the measurement includes sections added or removed in
    // this turn.
    layout_->activate();
    // Sections whose height depends on their width, such as wrapped text, may need more than the
    // plain size hint, so the larger value is used.
    const int height = std::max(layout_->totalSizeHint().height(), layout_->totalHeightForWidth(contentWidth));
    setFixedHeight(height);
    if (height != reportedHeight_) {
        reportedHeight_ = height;
        model_->contentHeightDidChange(height);
    }
}

// Brings the message box in line with the alert's current value: no alert hides it, an alert fills
// and shows it.
void CalendarPopoverView::showAlertIfNeeded() {
    const auto& alert = model_->revealAction().alert.value();
    if (!alert) {
        if (alert_) alert_->hide();
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(this);
        // A popup over the popover, which is a popup itself: another kind of window would close
        // the popover (and the alert with it) the moment it showed, and the popover's hold on the
        // mouse would keep its buttons from clicks.
        alert_->setWindowFlags(Qt::Popup);
    }
    // The box is reused, so the last alert's buttons are removed before new ones are added.
    for (auto* button : alert_->buttons()) alert_->removeButton(button);
    alert_->setText(QString::fromStdString(alert->title));
    alert_->setInformativeText(QString::fromStdString(alert->message));
    if (alert->recoveryActionTitle) {
        auto* recovery = alert_->addButton(QString::fromStdString(*alert->recoveryActionTitle), QMessageBox::ActionRole);
        connect(recovery, &QAbstractButton::clicked, this, [this] { model_->revealAction().recoverFromAlert(); });
    }
    auto* ok = alert_->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    connect(ok, &QAbstractButton::clicked, this, [this] { model_->revealAction().dismissAlert(); });
    // Closing it any other way clears the alert too.
    connect(alert_, &QMessageBox::finished, this, [this] {
        if (model_->revealAction().alert.value()) model_->revealAction().dismissAlert();
    }, Qt::UniqueConnection);
    alert_->adjustSize();
    // A popup is positioned in screen coordinates, so the popover's centre is mapped first.
    // adjustSize() has to come before this, as the offset uses the box's final size.
    const QPoint centre = mapToGlobal(rect().center());
    alert_->move(centre - QPoint(alert_->width() / 2, alert_->height() / 2));
    alert_->show();
}

void CalendarPopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can get more than one show event. The flag pairs each handleAppear() with one
    // handleDisappear().
    if (appeared_) return;
    appeared_ = true;
    model_->handleAppear();
    // The first report counts once the popover is on screen: one made while it was being built
    // reached no presented popover.
    reportedHeight_ = 0;
    // With reportedHeight_ at 0 this report goes out even if the height is the same as the one
    // measured during construction.
    reportHeight();
}

void CalendarPopoverView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!appeared_) return;
    appeared_ = false;
    model_->handleDisappear();
}

void CalendarPopoverView::keyPressEvent(QKeyEvent* event) {
    // Escape pressed in a child arrives here if the child leaves it unhandled. Accepting it stops
    // it from going further up.
    if (event->key() == Qt::Key_Escape) {
        model_->dismissForExitCommand();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::unique_ptr<ModuleViewContent> makeCalendarPopover(CalendarPopoverServices services, DatePopoverHooks hooks) {
    return ModuleWidgetContent::wrap(new CalendarPopoverView(CalendarPopoverModel::make(std::move(services), std::move(hooks))));
}

}  // namespace pelorix::views
