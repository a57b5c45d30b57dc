/*
 * Builds the popover's whole widget tree once and then feeds it from a single subscription to the
 * view model. Each feature state passes through apply, which updates the hero, the peaks, the top
 * processes and the Wi-Fi, Internet and Connections sections in turn. Sections are shown, hidden
 * and refilled in place; only the connection rows are built anew. User choices leave through the
 * actions, and their effect comes back as a new state. The maximum height and the reduce-motion
 * flag arrive separately and are stored, because later connection updates need them.
 */
#include "Pelorix/network/views/NetworkPopoverView.h"

#include <QComboBox>
#include <cmath>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PopoverSections.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/network/NetworkConnectionsLayout.h"
#include "Pelorix/network/NetworkHero.h"
#include "Pelorix/network/views/HoverRevealed.h"
#include "Pelorix/network/views/NetworkHeroStageView.h"
#include "Pelorix/network/views/NetworkSectionViews.h"
#include "Pelorix/modules/TopProcessesPresentation.h"
#include "Pelorix/modules/views/TopProcessesSection.h"
#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A label and its value on one line, the label secondary.
QWidget* readingRow(const QString& label, QWidget* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(networkCaptionLabel(label, true, row));
    // The stretch takes the spare width, which pushes the value to the row's right edge.
    layout->addStretch(1);
    // Callers create the value under another parent. The row takes it over here, so the value is
    // hidden and deleted together with its row.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

// A value on one line, shortened in the middle when it does not fit, its whole text as tooltip.
class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(QWidget* parent) : QLabel(parent) {}
    void setFullText(const QString& text) {
        // The whole text is kept apart from the label's own, which holds the shortened form. Each
        // cut starts from the whole text, so cuts never add up.
        full_ = text;
        setToolTip(text);
        refresh();
    }
    // A plain label asks for the width of its text as its minimum, which would keep a long name or
    // address from being squeezed. Only the height is taken from it; the width may go down to 20.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    // The floor of 20 matches the minimum size hint: a label only 12 wide still has its text cut
    // for 20.
    void refresh() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 20))); }
    QString full_;
};

// A sample brings its own process state. Without one, the list shows collecting while throughput
// is being collected and unavailable for every other kind, so it does not look busy when nothing
// is on its way.
TopProcessesState topProcessesOf(const NetworkThroughputState& state) {
    if (const auto* sample = state.sample()) return sample->topProcesses;
    return state.kind() == NetworkThroughputState::Kind::collecting ? TopProcessesState::collecting()
                                                                    : TopProcessesState::unavailable();
}

}  // namespace

// The actions hold the coordinator by reference, so the view must not be used after the
// coordinator has gone.
NetworkPopoverView* NetworkPopoverView::make(NetworkIndicatorCoordinator& coordinator, std::function<void()> dismiss,
                                             platform::Clipboard& clipboard) {
    // The actions are filled by position: history window, Wi-Fi recovery, dismiss. Their order has
    // to follow the struct's fields.
    Actions actions{[&coordinator](NetworkThroughputHistoryWindow window) { coordinator.selectHistoryWindow(window); },
                    [&coordinator](WiFiDetailsRecoveryAction action) { coordinator.performWiFiRecoveryAction(action); },
                    std::move(dismiss)};
    auto* view = new NetworkPopoverView(coordinator.viewModel(), coordinator.maximumContentHeight(), std::move(actions),
                                        clipboard);
    // The constructor gets the height of this moment and the subscription brings later ones. It is
    // stored in the very view its closure points to.
    view->heightSubscription_ = coordinator.subscribeMaximumContentHeight(
        [view](const double& height) { view->setMaximumContentHeight(height); });
    return view;
}

NetworkPopoverView::NetworkPopoverView(NetworkSpeedViewModel& viewModel, double maximumContentHeight, Actions actions,
                                       platform::Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), maximumContentHeight_(maximumContentHeight),
      actions_(std::move(actions)), clipboard_(clipboard) {
    // Without a focus policy the view could not take the keyboard itself, and keyPressEvent would
    // miss Escape.
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(static_cast<int>(NetworkPopoverHeights::width));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // The hero with its peaks row.
    auto* heroBlock = new QVBoxLayout;
    heroBlock->setSpacing(6);
    // A collecting state with empty history stands in until the first feature state is applied.
    hero_ = new NetworkHeroStageView(NetworkHeroPresentation::make(NetworkThroughputState::collecting(), {}), this);
    heroBlock->addWidget(hero_);
    peaksRow_ = new QWidget(this);
    // A plain widget gets no hover events unless it asks for them. The filter installed next
    // passes them to eventFilter, which reveals the window menu.
    peaksRow_->setAttribute(Qt::WA_Hover);
    peaksRow_->installEventFilter(this);
    auto* peaks = new QHBoxLayout(peaksRow_);
    peaks->setContentsMargins(0, 0, 0, 0);
    peaks->setSpacing(10);
    const bool dark = isDarkAppearance(*this);
    auto peakItem = [&](const char* arrow, const PaletteColor& ink) {
        auto* item = new QLabel(peaksRow_);
        QFont font = item->font();
        font.setPixelSize(10);
        item->setFont(withMonospacedDigits(font));
        // Arrow and colour are kept on the label as properties, because apply writes the label's
        // whole rich text anew each time and reads them back from there.
        item->setProperty("arrow", QString::fromUtf8(arrow));
        item->setProperty("ink", resolvedColor(ink, dark).name());
        peaks->addWidget(item);
        return item;
    };
    downloadPeak_ = peakItem("\u2193", DirectionPalette::downloadInk());
    uploadPeak_ = peakItem("\u2191", DirectionPalette::uploadInk());
    peaks->addStretch(1);
    windowMenu_ = new QComboBox(peaksRow_);
    windowMenu_->setAccessibleName("Recent throughput history window");
    platform::views::presentAsLabelledPicker(*windowMenu_);
    // The order has to match allNetworkThroughputHistoryWindows and the enum's values, since
    // indexes are turned into windows and back.
    for (const char* label : {"1 minute", "5 minutes", "15 minutes"}) windowMenu_->addItem(label);
    QFont menuFont = windowMenu_->font();
    menuFont.setPixelSize(11);
    windowMenu_->setFont(menuFont);
    peaks->addWidget(windowMenu_);
    windowReveal_ = new HoverRevealed(*windowMenu_);
    connect(windowMenu_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(allNetworkThroughputHistoryWindows.size())) return;
        // The menu shows the new window only once the view model publishes it.
        const auto current = viewModel_.featureState().history.window;
        // The box has already switched to the pick, so it is put back first. With 1 minute
        // current, picking "5 minutes" arrives as index 1, the box returns to index 0, and it
        // moves to 1 when apply receives the new history.
        windowMenu_->setCurrentIndex(static_cast<int>(current));
        if (actions_.selectHistoryWindow) {
            actions_.selectHistoryWindow(allNetworkThroughputHistoryWindows[static_cast<std::size_t>(index)]);
        }
    });
    heroBlock->addWidget(peaksRow_);
    column->addLayout(heroBlock);

    column->addWidget(popoverDivider(this));
    topProcesses_ = new TopProcessesSection(
        TopProcessesPresentation::make(TopProcessesState::collecting(), TopProcessKind::network), this);
    column->addWidget(topProcesses_);
    column->addWidget(popoverDivider(this));

    // Wi-Fi.
    wifiSection_ = new QWidget(this);
    auto* wifi = new QVBoxLayout(wifiSection_);
    wifi->setContentsMargins(0, 0, 0, 0);
    wifi->setSpacing(6);
    wifi->addWidget(popoverHeadingLabel("Wi-Fi", wifiSection_));
    wifiStatus_ = new NetworkStatusLine(wifiSection_);
    wifi->addWidget(wifiStatus_);
    wifiReadings_ = new QWidget(wifiSection_);
    auto* readings = new QVBoxLayout(wifiReadings_);
    readings->setContentsMargins(0, 0, 0, 0);
    readings->setSpacing(3);
    auto* name = new MiddleElidedLabel(wifiReadings_);
    name->setFont(captionFont(name->font()));
    // The member has a more general type than the object. applyWiFi casts it back to
    // MiddleElidedLabel without a check, so no other kind of label may be stored here.
    wifiName_ = name;
    readings->addWidget(readingRow("Network", wifiName_, wifiReadings_));
    auto* signal = new QWidget(wifiReadings_);
    auto* signalLayout = new QHBoxLayout(signal);
    signalLayout->setContentsMargins(0, 0, 0, 0);
    signalLayout->setSpacing(5);
    signalBars_ = new WiFiSignalBars(signal);
    signalLayout->addWidget(signalBars_, 0, Qt::AlignBottom);
    wifiSignal_ = networkCaptionLabel(QString(), false, signal);
    wifiSignal_->setFont(withMonospacedDigits(wifiSignal_->font()));
    signalLayout->addWidget(wifiSignal_);
    readings->addWidget(readingRow("Signal", signal, wifiReadings_));
    wifiBand_ = networkCaptionLabel(QString(), false, wifiReadings_);
    wifiBand_->setFont(withMonospacedDigits(wifiBand_->font()));
    readings->addWidget(readingRow("Band", wifiBand_, wifiReadings_));
    wifi->addWidget(wifiReadings_);
    wifiGuidance_ = networkCaptionLabel(QString(), true, wifiSection_);
    wifiGuidance_->setWordWrap(true);
    wifi->addWidget(wifiGuidance_);
    wifiRecovery_ = new QPushButton(wifiSection_);
    connect(wifiRecovery_, &QPushButton::clicked, this, [this] {
        // The action is looked up at the click, not when the button is built, so it is the one
        // from the latest Wi-Fi state. With no action or no handler the click does nothing.
        if (wifiRecoveryAction_ && actions_.performWiFiDetailsRecoveryAction) {
            actions_.performWiFiDetailsRecoveryAction(*wifiRecoveryAction_);
        }
    });
    wifi->addWidget(wifiRecovery_, 0, Qt::AlignLeft);
    column->addWidget(wifiSection_);
    // The divider is kept in a member because it has to disappear with its section; otherwise two
    // dividers would meet.
    wifiDivider_ = popoverDivider(this);
    column->addWidget(wifiDivider_);

    // Internet.
    internetSection_ = new QWidget(this);
    auto* internet = new QVBoxLayout(internetSection_);
    internet->setContentsMargins(0, 0, 0, 0);
    internet->setSpacing(6);
    internet->addWidget(popoverHeadingLabel("Internet", internetSection_));
    internetStatus_ = new NetworkStatusLine(internetSection_);
    internet->addWidget(internetStatus_);
    internetReadings_ = new QWidget(internetSection_);
    auto* internetRows = new QVBoxLayout(internetReadings_);
    internetRows->setContentsMargins(0, 0, 0, 0);
    internetRows->setSpacing(3);
    connectivity_ = networkCaptionLabel(QString(), false, internetReadings_);
    internetRows->addWidget(readingRow("Connectivity", connectivity_, internetReadings_));
    auto* address = new MiddleElidedLabel(internetReadings_);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    address->setFont(mono);
    // As with the Wi-Fi name, applyInternet casts this member back to MiddleElidedLabel, so it has
    // to stay one.
    publicAddress_ = address;
    internetRows->addWidget(readingRow("Public IP", publicAddress_, internetReadings_));
    internet->addWidget(internetReadings_);
    internetGuidance_ = networkCaptionLabel(QString(), true, internetSection_);
    internetGuidance_->setWordWrap(true);
    internet->addWidget(internetGuidance_);
    column->addWidget(internetSection_);
    internetDivider_ = popoverDivider(this);
    column->addWidget(internetDivider_);

    // Connections.
    auto* connections = new QVBoxLayout;
    connections->setSpacing(6);
    connections->addWidget(popoverHeadingLabel("Connections", this));
    // This area holds both the status line and the scrolling list, of which applyConnections shows
    // one at a time. Its height is fixed there, so swapping the two does not move the rest of the
    // popover.
    connectionsArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(connectionsArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    connectionsStatus_ = new NetworkStatusLine(connectionsArea_);
    area->addWidget(connectionsStatus_, 0, Qt::AlignTop);
    connectionsScroll_ = new QScrollArea(connectionsArea_);
    connectionsScroll_->setAccessibleName(QStringLiteral("Connections"));  // it takes the keyboard to scroll
    connectionsScroll_->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the scroll area, which suits the horizontal bar being switched
    // off below.
    connectionsScroll_->setWidgetResizable(true);
    connectionsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->addWidget(connectionsScroll_);
    connections->addWidget(connectionsArea_);
    column->addLayout(connections);
    column->addStretch(1);

    // Subscribing comes last because apply touches nearly every widget made above. A state
    // delivered during the call then finds them all in place.
    subscription_ = viewModel_.subscribeFeatureState([this](const NetworkSpeedFeatureState& feature) { apply(feature); });
}

void NetworkPopoverView::setMaximumContentHeight(double height) {
    if (height == maximumContentHeight_) return;
    maximumContentHeight_ = height;
    // Only the connections area depends on the maximum, so the other sections are left alone. The
    // new limit has to be stored first, since applyConnections reads the member.
    applyConnections(viewModel_.featureState());
}

void NetworkPopoverView::setReduceMotion(bool reduceMotion) {
    // Stored as well as passed on, because address rows built later take the setting from here.
    // The loop below reaches only the rows that exist now.
    reduceMotion_ = reduceMotion;
    hero_->setReduceMotion(reduceMotion);
    windowReveal_->setReduceMotion(reduceMotion);
    for (auto* row : findChildren<LocalIPAddressRow*>()) row->setReduceMotion(reduceMotion);
}

void NetworkPopoverView::apply(const NetworkSpeedFeatureState& feature) {
    // The hero and both peak labels use this one presentation, so the chart and the peaks under it
    // come from the same state.
    const auto heroPresentation = NetworkHeroPresentation::make(feature.throughputState, feature.history);
    hero_->setPresentation(heroPresentation);
    auto peakText = [](QLabel* label, const std::string& text) {
        // The label shows rich text, so the peak is escaped before it goes in. All three values
        // are filled in by one arg call, so a percent sign inside one of them is not taken for a
        // placeholder.
        label->setText(QStringLiteral("<span style=\"color:%1\">%2</span> <span style=\"color:gray\">Peak</span> %3")
                           .arg(label->property("ink").toString(), label->property("arrow").toString(),
                                QString::fromStdString(text).toHtmlEscaped()));
    };
    peakText(downloadPeak_, heroPresentation.download.peakText);
    peakText(uploadPeak_, heroPresentation.upload.peakText);
    // Setting the index from code does not emit activated, so showing the published window does
    // not select it again.
    windowMenu_->setCurrentIndex(static_cast<int>(feature.history.window));
    topProcesses_->setPresentation(
        TopProcessesPresentation::make(topProcessesOf(feature.throughputState), TopProcessKind::network));
    applyWiFi(feature.wifiDetailsState);
    applyInternet(feature.publicNetworkStatusState);
    applyConnections(feature);
}

// A disabled state hides the section with its divider and returns early. The widgets keep their
// old contents while hidden and are filled again before the section is next of use.
void NetworkPopoverView::applyWiFi(const WiFiDetailsState& state) {
    const bool shown = state.kind != WiFiDetailsState::Kind::disabled;
    wifiSection_->setVisible(shown);
    wifiDivider_->setVisible(shown);
    if (!shown) return;
    const auto presentation = WiFiDetailsPresentation::make(state);
    // Visibility is decided for the status line and the readings alike from whichever pointer is
    // set, so one left from the previous state disappears when the content changes kind.
    wifiStatus_->setVisible(presentation.content.statusValue() != nullptr);
    wifiReadings_->setVisible(presentation.content.readingsValue() != nullptr);
    if (const auto* status = presentation.content.statusValue()) wifiStatus_->setStatus(*status);
    if (const auto* readings = presentation.content.readingsValue()) {
        static_cast<MiddleElidedLabel*>(wifiName_)->setFullText(qt(readings->networkNameText));
        signalBars_->setLevel(readings->signalLevel);
        wifiSignal_->setText(qt(readings->signalStrengthText));
        wifiBand_->setText(qt(readings->bandText));
    }
    wifiSection_->setAccessibleName(qt(presentation.accessibilityLabel));
    wifiGuidance_->setVisible(presentation.guidance.has_value());
    wifiGuidance_->setText(qt(presentation.guidance.value_or("")));
    // Replaced on every shown state, including by an empty value, so an earlier state's action
    // cannot linger behind the button.
    wifiRecoveryAction_ = presentation.recoveryAction;
    // The button needs both an action and a title. An action that comes without a title is stored
    // but offers no button.
    const bool offersButton = presentation.recoveryAction && presentation.recoveryActionTitle;
    wifiRecovery_->setVisible(offersButton);
    if (offersButton) wifiRecovery_->setText(qt(*presentation.recoveryActionTitle));
}

// Works like applyWiFi, with guidance but no recovery button, since this presentation is not asked
// for an action.
void NetworkPopoverView::applyInternet(const PublicNetworkStatusState& state) {
    const bool shown = state.kind != PublicNetworkStatusState::Kind::disabled;
    internetSection_->setVisible(shown);
    internetDivider_->setVisible(shown);
    if (!shown) return;
    const auto presentation = PublicNetworkStatusPresentation::make(state);
    internetStatus_->setVisible(presentation.content.statusValue() != nullptr);
    internetReadings_->setVisible(presentation.content.readingsValue() != nullptr);
    if (const auto* status = presentation.content.statusValue()) internetStatus_->setStatus(*status);
    if (const auto* readings = presentation.content.readingsValue()) {
        connectivity_->setText(qt(readings->connectivityText));
        static_cast<MiddleElidedLabel*>(publicAddress_)->setFullText(qt(readings->publicIPAddressText));
    }
    internetSection_->setAccessibleName(qt(presentation.accessibilityLabel));
    internetGuidance_->setVisible(presentation.guidance.has_value());
    internetGuidance_->setText(qt(presentation.guidance.value_or("")));
}

// Works in two steps: the area's height is set on every call, while the rows are replaced only if
// their presentation differs from the one shown.
void NetworkPopoverView::applyConnections(const NetworkSpeedFeatureState& feature) {
    const bool showsPublic = feature.publicNetworkStatusState.kind != PublicNetworkStatusState::Kind::disabled;
    const bool showsWiFi = feature.wifiDetailsState.kind != WiFiDetailsState::Kind::disabled;
    // This has to come before the early return below. Switching the Wi-Fi or Internet section on
    // or off changes the inputs to the height even when the connections themselves stay the same.
    const double height =
        networkConnectionsListHeight(feature.interfaceDetails, showsPublic, showsWiFi, maximumContentHeight_);
    // Rounded up because the widget takes whole numbers: 120.2 becomes 121, where a bare cast
    // would give 120 and cut off part of the last row.
    connectionsArea_->setFixedHeight(static_cast<int>(std::ceil(height)));

    auto presentation = NetworkInterfaceDetailsPresentation::make(feature.throughputState, feature.interfaceDetails);
    // Rows are rebuilt only when they change, so a row under the pointer keeps its Copy button.
    if (shownConnections_ == presentation) return;
    shownConnections_ = presentation;
    connectionsStatus_->setVisible(presentation.status.has_value());
    connectionsScroll_->setVisible(!presentation.status.has_value());
    if (presentation.status) {
        connectionsStatus_->setStatus(*presentation.status);
        // The previous list stays in the hidden scroll area. It is replaced when rows return,
        // because their presentation then differs from the remembered status.
        return;
    }
    // The list is filled before it has a parent, so the scroll area shown until then is not
    // disturbed by half-built rows.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(7);
    bool first = true;
    for (const auto& row : presentation.rows) {
        // Dividers go only between interfaces: three rows get two dividers, and a single row gets
        // none.
        if (!first) rows->addWidget(popoverDivider(list));
        first = false;
        auto* block = new QWidget(list);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(4);
        auto* title = networkCaptionLabel(qt(row.title), false, block);
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        // The interface's name takes the 14 points the list's height gives it.
        title->setFixedHeight(14);
        blockLayout->addWidget(title);
        for (const auto& address : row.addresses) {
            auto* addressRow = new LocalIPAddressRow(address, clipboard_, block);
            // New rows start without the current setting, as setReduceMotion reached only the rows
            // that existed when it was called.
            addressRow->setReduceMotion(reduceMotion_);
            blockLayout->addWidget(addressRow);
        }
        rows->addWidget(block);
    }
    if (presentation.noLocalAddressSummary) {
        auto* summary = networkCaptionLabel(qt(*presentation.noLocalAddressSummary), true, list);
        summary->setWordWrap(true);
        summary->setAccessibleName(summary->text());
        rows->addWidget(summary);
    }
    // When the rows are shorter than the visible area, the stretch takes the rest and keeps them
    // at the top.
    rows->addStretch(1);
    // The scroll area takes ownership of the new list and deletes the old one, so no pointer to an
    // earlier row may be kept. The layout has to be in place before this call.
    connectionsScroll_->setWidget(list);
}

// The filter only observes: the event goes on to the base class, so the row still handles it as
// usual. Both the hover and the plain enter and leave events count, and receiving both just sets
// the same value twice.
bool NetworkPopoverView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == peaksRow_) {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter) windowReveal_->setPointerOverRow(true);
        if (event->type() == QEvent::HoverLeave || event->type() == QEvent::Leave) windowReveal_->setPointerOverRow(false);
    }
    return QWidget::eventFilter(watched, event);
}

void NetworkPopoverView::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed only if a dismiss action was given. Otherwise it takes the ordinary path
    // below, like any other key.
    if (event->key() == Qt::Key_Escape && actions_.dismiss) {
        actions_.dismiss();
        // Returns at once, so nothing in the view is touched after dismiss has run.
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelorix::views
