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

QWidget* tomorrowHeaderWidget(const CalendarViewModel::TomorrowPreview& preview) {
    auto* header = new QWidget;
    header->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto* title = new ElidedLabel(QString::fromStdString(preview.title));
    title->setFont(headlineFont(title->font()));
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

}  // namespace

CalendarAgendaView::CalendarAgendaView(const CalendarViewModel::AgendaPresentation& presentation,
                                       const std::optional<std::string>& eventLoadMessage, bool isRevealEnabled,
                                       Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto& day = presentation.dayAgenda;
    if (eventLoadMessage) {
        state_ = State::loadFailure;
        layout->addWidget(messageLabel(*eventLoadMessage));
    } else if (day.guidance) {
        state_ = State::guidance;
        auto* title = new QLabel(QString::fromStdString(day.guidance->title));
        QFont font = calloutFont(title->font());
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        title->setWordWrap(true);
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        auto* message = new QLabel(QString::fromStdString(day.guidance->message));
        message->setFont(captionFont(message->font()));
        useSecondaryText(*message);
        message->setWordWrap(true);
        auto* button = new QPushButton(QString::fromStdString(day.guidance->actionTitle));
        const auto destination = day.guidance->systemSettingsDestination;
        connect(button, &QPushButton::clicked, this, [this, destination] {
            if (actions_.openSystemSettings) actions_.openSystemSettings(destination);
        });
        layout->addWidget(title);
        layout->addWidget(message);
        layout->addWidget(button, 0, Qt::AlignLeft);
        setMinimumHeight(guidanceMinimumHeight);
    } else if (day.emptyMessage && !presentation.tomorrowPreview) {
        state_ = State::emptyDay;
        layout->addWidget(messageLabel(*day.emptyMessage));
    } else {
        state_ = State::list;
        layout->addWidget(buildList(presentation, isRevealEnabled));
    }
    layout->addStretch(1);
}

QWidget* CalendarAgendaView::buildList(const CalendarViewModel::AgendaPresentation& presentation, bool isRevealEnabled) {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    const auto addRows = [&](QVBoxLayout* into, const std::vector<CalendarViewModel::DayAgendaEvent>& allDay,
                             const std::vector<CalendarViewModel::DayAgendaEvent>& timed, bool offersJoin) {
        into->setSpacing(8);
        if (!allDay.empty()) {
            auto* group = new QVBoxLayout;
            group->setSpacing(6);
            for (const auto& event : allDay) {
                auto* row = new EventRowButton(
                    EventRowPresentation::forEvent(event, EventRowPresentation::allDayRowCornerRadius),
                    [this, event] {
                        if (actions_.reveal) actions_.reveal(event);
                    },
                    new AllDayRowContent(event));
                row->setEnabled(isRevealEnabled);
                group->addWidget(row);
            }
            into->addLayout(group);
        }
        if (!timed.empty()) {
            auto* group = new QVBoxLayout;
            group->setSpacing(6);
            for (const auto& event : timed) {
                group->addWidget(new TimedAgendaEventRow(event, isRevealEnabled, offersJoin, actions_.reveal, actions_.join));
            }
            into->addLayout(group);
        }
    };

    const auto& day = presentation.dayAgenda;
    if (day.emptyMessage) {
        stack->addWidget(messageLabel(*day.emptyMessage));
    } else {
        auto* rows = new QVBoxLayout;
        addRows(rows, day.allDayEvents, day.timedEvents, true);
        stack->addLayout(rows);
    }
    if (const auto& preview = presentation.tomorrowPreview) {
        stack->addWidget(popoverDivider(content));
        tomorrowHeader_ = tomorrowHeaderWidget(*preview);
        stack->addWidget(tomorrowHeader_);
        auto* rows = new QVBoxLayout;
        addRows(rows, preview->allDayEvents, preview->timedEvents, false);
        stack->addLayout(rows);
    }
    stack->addStretch(1);

    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(content);
    // As tall as the rows, up to the cap; beyond it the rows scroll.
    const int natural = content->sizeHint().height();
    scrollArea_->setFixedHeight(std::min(natural, maximumListHeight));

    if (tomorrowHeader_ && presentation.tomorrowPreview) {
        pinnedHeader_ = tomorrowHeaderWidget(*presentation.tomorrowPreview);
        pinnedHeader_->setObjectName(QStringLiteral("Pinned Tomorrow Preview Header"));
        pinnedHeader_->setParent(scrollArea_->viewport());
        pinnedHeader_->hide();
        connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePinnedHeader(); });
        scrollArea_->viewport()->installEventFilter(this);
    }
    return scrollArea_;
}

bool CalendarAgendaView::eventFilter(QObject* watched, QEvent* event) {
    if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize) updatePinnedHeader();
    return QWidget::eventFilter(watched, event);
}

void CalendarAgendaView::updatePinnedHeader() {
    if (!pinnedHeader_ || !tomorrowHeader_) return;
    const int scrolled = scrollArea_->verticalScrollBar()->value();
    const bool pinned = scrolled > tomorrowHeader_->y();
    pinnedHeader_->setGeometry(0, 0, scrollArea_->viewport()->width(), tomorrowHeader_->sizeHint().height());
    pinnedHeader_->setVisible(pinned);
    if (pinned) pinnedHeader_->raise();
}

}  // namespace pelorix::views
