/*
 * Builds the settings window's content and keeps its sidebar and shown page in step with the
 * navigation model. A click on a row changes the model's selected page; the view's subscription
 * then calls show(), which marks the row and builds the page or brings it back. Module rows also
 * watch the preferences and their module's availability, gather changes into one refresh per event
 * loop turn, and move the selection to General if their own page is no longer listed.
 */
#include "Pelorix/settings/views/SettingsSidebarView.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "Pelorix/settings/ModuleSettingsSidebarRowState.h"
#include "Pelorix/settings/SettingsWindowController.h"
#include "Pelorix/settings/views/ModuleSettingsDetail.h"
#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsDetailPage.h"
#include "Pelorix/settings/views/SettingsSidebarRow.h"
#include "Pelorix/settings/views/SettingsSurface.h"
#include "platform/views/CheckBoxActions.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The small caption over the module rows.
QLabel* makeEyebrow(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title.toUpper(), parent);
    QFont font = label->font();
    // A fixed pixel size, so this caption doesn't scale with the application font as the
    // settingsFont() styles do.
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.55);
    label->setFont(font);
    label->setContentsMargins(8, 10, 8, 6);
    platform::views::deriveColor(*label, QPalette::WindowText, tertiaryTextColor);
    // Keeps the title as written for assistive tools, since the label's text is in capitals:
    // "MODULES" on screen, "Modules" when read out.
    label->setAccessibleName(title);
    return label;
}

}  // namespace

// Wraps a plain row, adds the switch and connects both. The preferences and the navigation model
// are held by reference and must outlive this widget.
ModuleSettingsSidebarRow::ModuleSettingsSidebarRow(const ModuleSettingsPage& page, AppPreferences& appPreferences,
                                                   ModuleLayoutActions moduleLayoutActions,
                                                   SettingsNavigationModel& navigation, QWidget* parent)
    : QWidget(parent),
      identity_(page.id),
      availability_(page.availability),
      appPreferences_(appPreferences),
      moduleLayoutActions_(moduleLayoutActions),
      navigation_(navigation) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsSidebarRow(SettingsPage::modulePage(identity_), this);
    layout->addWidget(row_);
    // Created without a parent; setTrailingControl() gives it one on the next line.
    toggle_ = new QCheckBox;
    row_->setTrailingControl(toggle_);
    connect(row_, &QAbstractButton::clicked, this, [this] { navigation_.select(SettingsPage::modulePage(identity_)); });
    platform::views::onUserToggled(*toggle_, this, [this](bool on) {
        moduleLayoutActions_.setShown(on, identity_);
        // A refused change publishes nothing, yet the switch already moved.
        scheduleRefresh();
    });
    // Takes a value of any type and ignores it, so one callback serves all three sources;
    // refresh() reads the complete state afresh.
    auto later = [this](const auto&) { scheduleRefresh(); };
    observations_.push_back(appPreferences_.modulePlacements.subscribe(later));
    observations_.push_back(appPreferences_.unavailableModuleIdentities.subscribe(later));
    if (availability_) observations_.push_back(availability_->subscribeIsEnabled(later));
    // Runs at once rather than through the timer, so the row has its state before it is first
    // shown.
    refresh();
}

// Several changes in one turn of the event loop, such as placement and availability together, lead
// to a single refresh. The timer has this widget as its context, so it does nothing if the row is
// deleted first.
void ModuleSettingsSidebarRow::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void ModuleSettingsSidebarRow::refresh() {
    // Cleared before the work, so that a change set off by this refresh can schedule another. If
    // refresh() was called directly while a timer was pending, the timer still fires and repeats
    // the reading.
    refreshScheduled_ = false;
    // A module without an availability object counts as available.
    const bool available = !availability_ || availability_->isEnabled();
    const auto state = moduleSettingsSidebarRowState(identity_, available, appPreferences_);
    // Hides the wrapper, not the inner row, so code asking whether a row is listed must look at
    // its parent too.
    setVisible(state.isListed);
    const SettingsPage page = SettingsPage::modulePage(identity_);
    if (!state.isListed && navigation_.selectedPage.value() == page) {
        // Straight to General: the user did not choose it, so no page view is reported.
        navigation_.selectedPage.set(SettingsPage::general());
    }
    row_->setToolTip(qstring(state.statusText));
    // Takes the switch's position from the preferences, not from the click, which puts it back
    // after a refused change.
    platform::views::setCheckedQuietly(*toggle_, state.isShown);
    toggle_->setEnabled(state.isToggleEnabled);
    toggle_->setToolTip(qstring(state.toggleHelp));
    toggle_->setAccessibleDescription(qstring(state.toggleHelp));
    toggle_->setAccessibleName(QString::fromStdString(state.toggleAccessibilityLabel));
}

// Creates the rows from top to bottom, then the empty page stack, and subscribes to the selection
// last. The controller is held by reference and must outlive the view.
SettingsSidebarView::SettingsSidebarView(SettingsWindowController& controller, PageSources sources, QWidget* parent)
    : QWidget(parent), controller_(controller), sources_(std::move(sources)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    sidebarPanel_ = new SettingsPanel(SettingsPanel::Kind::sidebar, this);
    sidebarPanel_->setFixedWidth(sidebarWidth);
    auto* list = new QVBoxLayout(sidebarPanel_);
    list->setContentsMargins(8, 8, 8, 8);
    list->setSpacing(0);
    auto& navigation = controller_.navigation();
    auto addPlainRow = [&](const SettingsPage& page) {
        auto* row = new SettingsSidebarRow(page, sidebarPanel_);
        // The page is captured by value because the parameter is gone when the click comes; the
        // navigation reference leads to the controller's model.
        connect(row, &QAbstractButton::clicked, this, [&navigation, page] { navigation.select(page); });
        rows_.push_back(row);
        list->addWidget(row);
    };
    addPlainRow(SettingsPage::general());
    list->addWidget(makeEyebrow(QStringLiteral("Modules"), sidebarPanel_));
    const ModuleLayoutActions actions(controller_.appPreferences(), controller_.productTelemetry());
    for (const auto& page : controller_.moduleSettingsPages()) {
        // A second page with the same id gets no row. detail() also takes the first match, so row
        // and content agree.
        if (moduleRows_.contains(page.id)) continue;  // the first page of a module is its page
        auto* moduleRow =
            new ModuleSettingsSidebarRow(page, controller_.appPreferences(), actions, navigation, sidebarPanel_);
        moduleRows_[page.id] = moduleRow;
        // rows_ holds the inner row while the layout gets the wrapper. Rows are appended in
        // display order, on which listedTitles() relies.
        rows_.push_back(moduleRow->row());
        list->addWidget(moduleRow);
    }
    list->addSpacing(10);
    addPlainRow(SettingsPage::about());
    list->addStretch(1);
    layout->addWidget(sidebarPanel_);

    detailPanel_ = new SettingsPanel(SettingsPanel::Kind::detail, this);
    auto* detailLayout = new QVBoxLayout(detailPanel_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(detailPanel_);
    detailLayout->addWidget(pages_);
    layout->addWidget(detailPanel_, 1);

    // Has to follow the code above, since show() uses rows_ and pages_.
    selection_ = navigation.selectedPage.subscribe([this](const SettingsPage& page) { show(page); });
}

// Updates the selection mark on the rows, then finds the page among those already built or builds
// it. Going from General to About and back builds two pages, and General returns as the same
// widget, with its state.
void SettingsSidebarView::show(const SettingsPage& page) {
    for (auto* row : rows_) row->setSelected(row->page() == page);
    auto found = std::ranges::find_if(builtPages_, [&](SettingsDetailPage* built) { return built->page() == page; });
    if (found == builtPages_.end()) {
        // detail() may return null; the page then has just its header, and is kept like any other.
        auto* built = new SettingsDetailPage(page, detail(page), pages_);
        pages_->addWidget(built);
        builtPages_.push_back(built);
        // The earlier iterator can't be used after push_back(), so it is taken again from the new
        // end.
        found = std::prev(builtPages_.end());
    }
    pages_->setCurrentWidget(*found);
}

// Creates a page's content without a parent; SettingsDetailPage adopts it in show(). Gives null
// for a module that has no settings page.
QWidget* SettingsSidebarView::detail(const SettingsPage& page) {
    switch (page.kind) {
        case SettingsPage::Kind::general:
            return new GeneralSettingsPageView(controller_.appPreferences(), controller_.softwareUpdater(),
                                               controller_.productTelemetry(), sources_.general);
        case SettingsPage::Kind::about: {
            auto* scroll = new QScrollArea;
            scroll->setAccessibleName(QStringLiteral("About"));  // it takes the keyboard to scroll
            scroll->setWidgetResizable(true);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // Calling an empty std::function throws, so without a builder the scroll area stays
            // empty.
            if (sources_.makeAbout) scroll->setWidget(sources_.makeAbout());
            return scroll;
        }
        // Leaves the switch for the module lookup below.
        case SettingsPage::Kind::module: break;
    }
    const auto& pages = controller_.moduleSettingsPages();
    const auto found = std::ranges::find_if(pages, [&](const ModuleSettingsPage& each) { return each.id == page.module; });
    return found == pages.end() ? nullptr : new ModuleSettingsDetail(*found);
}

SettingsSidebarRow* SettingsSidebarView::row(const SettingsPage& page) const {
    const auto found = std::ranges::find_if(rows_, [&](SettingsSidebarRow* row) { return row->page() == page; });
    return found == rows_.end() ? nullptr : *found;
}

// Gives null for a module that has no row.
ModuleSettingsSidebarRow* SettingsSidebarView::moduleRow(ModuleIdentity identity) const {
    const auto found = moduleRows_.find(identity);
    return found == moduleRows_.end() ? nullptr : found->second;
}

QStringList SettingsSidebarView::listedTitles() const {
    QStringList titles;
    for (auto* row : rows_) {
        // isHidden() tells whether a widget itself was hidden. isVisible() would also be false for
        // a listed row whose window isn't on screen. The parent is checked because a module row is
        // hidden through its wrapper.
        const bool hidden = row->isHidden() || (row->parentWidget() && row->parentWidget()->isHidden());
        if (!hidden) titles << row->text();
    }
    return titles;
}

SettingsDetailPage* SettingsSidebarView::shownPage() const {
    // Null until a first page has been built and put in the stack.
    return qobject_cast<SettingsDetailPage*>(pages_->currentWidget());
}

void SettingsSidebarView::focusSelectedPage() {
    // Does nothing when the selected page has no row.
    if (auto* selected = row(controller_.navigation().selectedPage.value())) selected->setFocus(Qt::ActiveWindowFocusReason);
}

// A parent is painted before its children, so what is drawn here lies behind rows and pages and
// shows wherever they leave their background clear.
void SettingsSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPanelSurfaces(painter, *this);
}

void SettingsSidebarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Repaints the surfaces drawn by this view itself; the rows handle their own palette changes.
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace pelorix::views
