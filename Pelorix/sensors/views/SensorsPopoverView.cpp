/*
 * Shows one page at a time in a scroll area, chosen by the page ID selected in the view model. A
 * change there queues one refresh, which compares a key of the widgets the page needs with the key
 * of the page on screen. Equal keys only run the stored updates that refill the figures; otherwise
 * the page is rebuilt and, when the page ID changed, may slide in. Whatever decides if a widget
 * exists must therefore appear in pageStructure() as well as in its builder. Navigation goes
 * through the view model, and the redraw follows from its announcement.
 */
#include "Pelorix/sensors/views/SensorsPopoverView.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/fan-control/views/FanControlStatusView.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbolView.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/sensors/SensorsMenuBarReading.h"
#include "Pelorix/sensors/SensorsPopoverPresentation.h"
#include "Pelorix/sensors/views/SensorHistoryChartView.h"
#include "Pelorix/sensors/views/SensorsVisibilityTracker.h"
#include "Pelorix/sensors/views/TemperatureTrendStageView.h"
#include "platform/views/DerivedPaletteColor.h"
#include "platform/views/AccessibleForms.h"

namespace pelorix::views {

namespace {

using Presentation = SensorsPopoverPresentation;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The secondary colour is set as a palette role, not a fixed colour, so it follows a change of
// palette. Without a parent, the label gets one when it is added to a layout.
QLabel* label(const QString& text, const QFont& font, bool secondary, QWidget* parent = nullptr) {
    auto* view = new QLabel(text, parent);
    view->setFont(font);
    if (secondary) view->setForegroundRole(QPalette::PlaceholderText);
    return view;
}

QLabel* headline(const QString& text, const QFont& base) {
    auto* view = label(text, sized(base, 13, QFont::Bold), false);
    platform::views::markAsHeading(*view);
    return view;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A flat button whose children draw its label and let its clicks through.
QPushButton* flatButton(QWidget* content) {
    auto* button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // One sensor to the user: read by its spoken description, not as the labels it is drawn with.
    platform::views::presentAsOneElement(*button, QAccessible::Button);
    auto* layout = new QVBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (auto* child : content->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(content);
    // A push button sizes itself by its own text and icon, not by its layout, so the height is
    // taken from the content. The content must have its child widgets before it is passed in.
    button->setMinimumHeight(content->sizeHint().height());
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
    return button;
}

QColor inkColor(const QPalette& palette) {
    return resolvedColor(ModulePalette::moduleInk(), isDarkAppearance(palette));
}

// The result points into the given list and is good only until that list changes. The stored
// updates keep the fan's ID and search again for this reason.
const Fan* findObservedFan(const std::vector<Fan>& fans, std::string_view id) {
    const auto found = std::find_if(fans.begin(), fans.end(), [&](const Fan& fan) { return fan.id == id; });
    return found == fans.end() ? nullptr : &*found;
}

}  // namespace

// Sets up the frame that stays for the view's lifetime: header, divider and scroll area. The pages
// inside come from refresh(). The view model is held by reference and must outlive the view.
SensorsPopoverView::SensorsPopoverView(SensorsViewModeling& viewModel, std::function<void()> dismiss,
                                       QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), dismiss_(std::move(dismiss)) {
    setFixedWidth(320);
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    back_ = new QPushButton(QStringLiteral("\u2039 Back"), header);
    back_->setFlat(true);
    back_->setObjectName(QStringLiteral("sensors.back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setCursor(Qt::PointingHandCursor);
    platform::views::deriveColor(*back_, QPalette::ButtonText, inkColor);
    connect(back_, &QPushButton::clicked, this, [this] { goBack(); });
    headerTitle_ = new QLabel(header);
    platform::views::markAsHeading(*headerTitle_);
    headerRow->addWidget(back_);
    // The overview's title sits on the left, other pages' on the right of the Back button.
    headerSpacer_ = new QWidget(header);
    headerRow->addWidget(headerSpacer_, 1);
    headerRow->addWidget(headerTitle_);
    headerRow->addStretch(0);
    header->setFixedHeight(44);
    root->addWidget(header);
    divider_ = divider();
    auto* dividerRow = new QWidget(this);
    auto* dividerLayout = new QHBoxLayout(dividerRow);
    dividerLayout->setContentsMargins(16, 0, 16, 0);
    dividerLayout->addWidget(divider_);
    root->addWidget(dividerRow);

    pageArea_ = new QScrollArea(this);
    pageArea_->setObjectName(QStringLiteral("sensors.page"));
    pageArea_->setAccessibleName(QStringLiteral("Sensors"));  // it takes the keyboard to scroll
    pageArea_->setWidgetResizable(true);
    pageArea_->setFrameShape(QFrame::NoFrame);
    pageArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(pageArea_, 1);

    changes_ = viewModel_.subscribeChanges([this] {
        // Announced from inside click handlers too: redraw once the click has finished.
        if (refreshScheduled_) return;
        // The flag stays set until refresh() runs, so several changes announced in one turn of the
        // event loop cost one redraw.
        refreshScheduled_ = true;
        // Passing this as the timer's context drops the queued call if the view is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { refresh(); });
    });
    // The first page is built directly, without waiting for a change to be announced.
    refresh();
}

void SensorsPopoverView::setInputs(SensorsPresentationInputs inputs) {
    inputs_ = std::move(inputs);
    // The stage and the fan icon are the two pieces that keep a copy of the inputs, and each
    // exists only on some pages. Pieces created later receive the inputs when they are built.
    if (stage_) stage_->setInputs(effectiveInputs());
    if (fanIcon_) fanIcon_->setInputs(fanIconInputs());
}

void SensorsPopoverView::setReduceMotion(bool reduceMotion) {
    systemReduceMotion_ = reduceMotion;
    if (stage_) stage_->setInputs(effectiveInputs());
    if (fanIcon_) fanIcon_->setInputs(fanIconInputs());
}

SensorsPresentationInputs SensorsPopoverView::effectiveInputs() const {
    SensorsPresentationInputs effective = inputs_;
    // An explicit choice in the inputs wins, even when it is false; the system setting only fills
    // a missing one. rebuildPage() dereferences the value and depends on it being filled here.
    if (!effective.reduceMotion) effective.reduceMotion = systemReduceMotion_;
    return effective;
}

// Lists the measurements for the catalog, leaving out summaries. A row stays if its name or one of
// its source IDs contains the search text in any letter case, and an empty search keeps them all.
// Searching for "tc0" finds a row with the source "TC0P" even if its name has no such text.
std::vector<SensorMeasurement> SensorsPopoverView::catalogRows(const std::vector<SensorMeasurement>& measurements,
                                                               const std::string& search) {
    const QString needle = qt(search);
    std::vector<SensorMeasurement> rows;
    for (const auto& row : measurements) {
        if (row.isSummary) continue;
        bool matches = needle.isEmpty() || qt(row.name).contains(needle, Qt::CaseInsensitive);
        for (std::size_t i = 0; !matches && i < row.sourceIDs.size(); ++i) {
            matches = qt(row.sourceIDs[i]).contains(needle, Qt::CaseInsensitive);
        }
        if (matches) rows.push_back(row);
    }
    return rows;
}

void SensorsPopoverView::refresh() {
    // Cleared before the work starts, so a change announced during the redraw queues another one
    // instead of being lost.
    refreshScheduled_ = false;
    const auto& pageID = viewModel_.selectedSensorDetailID();
    // Two levels of optional are in play: the outer one is empty before the first build, the inner
    // one is empty for the overview. The first refresh is therefore not mistaken for a redraw of
    // the overview.
    const bool samePage = builtPage_ && *builtPage_ == pageID;
    headerTitle_->setText(qt(Presentation::headerTitle(pageID)));
    headerTitle_->setFont(pageID ? sized(font(), 13, QFont::DemiBold) : sized(font(), 13, QFont::Bold));
    back_->setVisible(pageID.has_value());
    headerSpacer_->setVisible(pageID.has_value());
    // On the overview the title takes the free width; on other pages the spacer does, which pushes
    // the title to the right.
    static_cast<QHBoxLayout*>(headerTitle_->parentWidget()->layout())->setStretchFactor(headerTitle_, pageID ? 0 : 1);
    divider_->parentWidget()->setVisible(pageID.has_value());

    std::string structure = pageStructure();
    if (samePage && structure == builtStructure_) {
        // The widgets stay in place, so scroll position, focus and running animations are
        // untouched. An update must not call follow(), which would grow this list while it is
        // being walked.
        for (const auto& update : figureUpdates_) update();
        return;
    }
    builtStructure_ = std::move(structure);
    rebuildPage(samePage);
}

// Widgets an update shows or hides must already sit in their parents: shown without one, a
// widget would open as a window of its own.
void SensorsPopoverView::follow(std::function<void()> update) {
    // The first run fills the new widgets, so builders can create labels empty and keep the
    // formatting in one place.
    update();
    // Updates may hold plain pointers to the page's widgets because rebuildPage() clears the list
    // when it replaces the page.
    figureUpdates_.push_back(std::move(update));
}

// Replaces the page widget in a fixed order: record scroll, picture and focus, rescue or delete
// the long-lived pieces, build, swap, then restore. samePage means the page ID is unchanged and
// only the set of widgets differs.
void SensorsPopoverView::rebuildPage(bool samePage) {
    const auto& pageID = viewModel_.selectedSensorDetailID();
    const int scroll = samePage ? pageArea_->verticalScrollBar()->value() : 0;
    QPixmap outgoing;
    // The picture must be taken while the old page is still in place. There is none for the first
    // page, for a rebuild of the same page, with reduced motion or while the popover is hidden,
    // and then no slide follows.
    if (!samePage && builtPage_ && !*effectiveInputs().reduceMotion && pageArea_->isVisible()) {
        outgoing = pageArea_->viewport()->grab();
    }
    // Focus is read before anything is detached, because a widget taken out of its window loses
    // it.
    const bool searchHadFocus = search_ && search_->hasFocus();
    const QWidget* focused = window()->focusWidget();
    const bool pageHadFocus = focused && page_ && page_->isAncestorOf(focused);
    if (!samePage) {
        // The stage, search field and fan icon belong to the page being left. The builders test
        // these pointers and create new pieces when they are empty, so a stage made for the
        // overview is not reused on the detail page.
        delete stage_.data();
        delete search_.data();
        delete fanIcon_.data();
    } else {
        // Keep the pieces with state of their own out of the page that is about to go.
        if (stage_) stage_->setParent(nullptr);
        if (search_) search_->setParent(nullptr);
        if (fanIcon_) fanIcon_->setParent(nullptr);
    }
    builtPage_ = pageID;
    // The old updates point at widgets about to be deleted, and buildPage() fills the list afresh.
    figureUpdates_.clear();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(16);
    buildPage(*layout);
    // The stretch takes up spare height, so a short page stays at the top of the scroll area.
    layout->addStretch(1);
    page_ = page;
    pageArea_->setWidget(page);  // deletes the previous page
    // Shown again at once, so the icon's visibility tracking never sees it off screen for a
    // rebuild (which would restart its turn on every sample).
    if (fanIcon_ && fanIcon_->parentWidget()) fanIcon_->show();
    // A redraw caused by new data keeps the reader's place; another page starts at the top.
    if (samePage) pageArea_->verticalScrollBar()->setValue(scroll);
    if (searchHadFocus && search_) {
        search_->setFocus();
    } else if (pageHadFocus) {
        // The focused control went with the old page: the popover keeps the keyboard, so Escape
        // still goes back rather than reaching the window.
        setFocus();
    }
    // This comes last because push() also needs a picture of the finished new page.
    if (!outgoing.isNull()) push(outgoing);
}

// Describes which widgets the page consists of, not what they show. A reading going from 47.3 to
// 47.4 leaves the key alone and takes the cheap path through refresh(), while a sensor that
// appears or disappears changes it.
std::string SensorsPopoverView::pageStructure() const {
    const auto& measurements = viewModel_.sensorMeasurements();
    const auto& pageID = viewModel_.selectedSensorDetailID();
    const auto page = Presentation::page(pageID, measurements);
    std::string key = std::to_string(static_cast<int>(page));
    const auto add = [&key](std::string_view part) {
        // The separator keeps neighbouring parts apart: "a" then "bc" must not give the same key
        // as "ab" then "c".
        key += '\x1f';
        key += part;
    };
    const auto addRows = [&](const std::vector<SensorMeasurement>& rows) {
        for (const auto& row : rows) add(row.id);
        // The closing mark ends a group of rows, so a row that moves from the end of one section
        // to the start of the next still changes the key.
        add("\n");
    };
    const auto addFans = [&] {
        for (const auto& fan : viewModel_.observedFans()) {
            add(fan.id);
            // buildFans() adds a clickable row only for a fan that also has a measurement, so its
            // arrival has to force a rebuild.
            add(findMeasurement(measurements, fan.id) ? "row" : "");
        }
        add(showsCoolingControls() ? "controls" : "");
    };
    switch (page) {
        case Presentation::Page::overview:
            addRows(Presentation::overviewTiles(measurements));
            // Only the presence of the state text counts here. Its wording is refilled by an
            // update in buildOverview().
            add(Presentation::overviewStateText(measurements, viewModel_.state().kind()) ? "state" : "");
            for (auto section : allSensorSections) {
                if (section != SensorSection::fans) addRows(Presentation::sectionRows(measurements, section));
            }
            addFans();
            add(measurements.empty() ? "" : "all");
            break;
        case Presentation::Page::catalog: addRows(catalogRows(measurements, viewModel_.sensorSearch())); break;
        case Presentation::Page::fans: addFans(); break;
        case Presentation::Page::detail: {
            // The lookup is dereferenced unchecked, here and in buildPage(), so
            // Presentation::page() must choose detail only for an ID present in these
            // measurements.
            const SensorMeasurement& m = *findMeasurement(measurements, *pageID);
            add(m.id);
            add(Presentation::showsMenuBarButton(m) ? "button" : "");
            const bool fan = m.section == SensorSection::fans && findObservedFan(viewModel_.observedFans(), m.id);
            add(fan ? "fan" : "");
            for (const auto& line : Presentation::sourceLines(m, measurements)) {
                add(line.id);
                // A source changes from plain text to a clickable row once it has a measurement,
                // which needs other widgets.
                add(line.row ? "row" : "");
            }
            break;
        }
        case Presentation::Page::hottestFallback:
        case Presentation::Page::missing: add(pageID.value_or("")); break;
    }
    return key;
}

// The new page pushes the old one out, from the trailing edge going deeper and from the leading
// edge going back, in 0.22 s with an ease-out.
void SensorsPopoverView::push(const QPixmap& outgoing) {
    auto* viewport = pageArea_->viewport();
    // The new page has not been laid out yet; without this the picture could show its widgets
    // before they have their places.
    page_->layout()->activate();
    const QPixmap incoming = viewport->grab();
    const int width = viewport->width();
    // The sign is the direction of travel. With a width of 320, going deeper moves the old page
    // from 0 to -320 and the new one from 320 to 0; going back mirrors both.
    const int direction = navigatingBack_ ? 1 : -1;
    auto* group = new QParallelAnimationGroup(this);
    for (const auto& [pixmap, from] : {std::pair{outgoing, 0}, std::pair{incoming, -direction * width}}) {
        // The slide moves two pictures laid over the viewport. The real page already sits at its
        // final place beneath them.
        auto* cover = new QLabel(viewport);
        cover->setAutoFillBackground(true);
        cover->setPixmap(pixmap);
        cover->setGeometry(from, 0, width, viewport->height());
        cover->show();
        auto* slide = new QPropertyAnimation(cover, "pos", group);
        slide->setDuration(220);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(from, 0));
        slide->setEndValue(QPoint(from + direction * width, 0));
        // The covers go when the group is destroyed, whether the slide ran to its end or was
        // stopped early.
        connect(group, &QObject::destroyed, cover, &QObject::deleteLater);
    }
    // A new page built before the push ends takes the covers with it.
    connect(page_, &QObject::destroyed, group, [group] { group->stop(); });
    // Stopping deletes the group, and its destruction in turn removes the covers.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Fills the layout for the page that Presentation::page() picks, from the same arguments as in
// pageStructure(). Each builder also registers the updates for its figures.
void SensorsPopoverView::buildPage(QVBoxLayout& layout) {
    const auto& pageID = viewModel_.selectedSensorDetailID();
    const auto& measurements = viewModel_.sensorMeasurements();
    switch (Presentation::page(pageID, measurements)) {
        case Presentation::Page::overview: buildOverview(layout); return;
        case Presentation::Page::catalog: layout.setSpacing(12); buildCatalog(layout); return;
        case Presentation::Page::fans: layout.setSpacing(10); buildFans(layout, true); return;
        case Presentation::Page::detail:
            layout.setSpacing(14);
            buildDetail(layout, *findMeasurement(measurements, *pageID));
            return;
        case Presentation::Page::hottestFallback: {
            // The stage is made in its detail form. If the same page ID later resolves to the
            // detail page, the rebuild counts as the same page and this stage is carried over.
            addTrendStage(layout, true, true);
            auto* explanation = label(QStringLiteral("Highest current readable temperature across the raw temperature catalog."),
                                      sized(font(), 12), true);
            explanation->setWordWrap(true);
            layout.addWidget(explanation);
            return;
        }
        case Presentation::Page::missing:
            layout.addWidget(label(QStringLiteral("This reading is currently unavailable."), font(), true));
            return;
    }
}

// Adds the trend stage, creating it on the first build of a page and reusing it on later ones so
// that a landing in progress goes on. isDetail matters only at creation, which is enough because
// changing page deletes the stage.
void SensorsPopoverView::addTrendStage(QVBoxLayout& layout, bool active, bool isDetail) {
    if (!stage_) {
        stage_ = new TemperatureTrendStageView(viewModel_.hottestTemperatureSummary(), active, isDetail);
        stage_->setInputs(effectiveInputs());
        // Only the overview's stage is a link; on the detail page it would lead to itself.
        if (!isDetail) {
            stage_->setObjectName(QStringLiteral("sensors.openTemperatureTrend"));
            stage_->setAccessibleDescription(QStringLiteral("Show Hottest Temperature detail and sources"));
            connect(stage_, &TemperatureTrendStageView::clicked, this,
                    [this] { open(std::string(sensor_ids::hottestTemperature)); });
        }
    } else {
        stage_->setTrend(viewModel_.hottestTemperatureSummary());
        stage_->setActive(active);
    }
    layout.addWidget(stage_);
    // Registered directly and not through follow(), since the stage has just been given its trend
    // and activity above.
    figureUpdates_.push_back([this, active] {
        stage_->setTrend(viewModel_.hottestTemperatureSummary());
        stage_->setActive(active);
    });
}

// Stacks the trend with the tiles or a state text, then the cooling controls, the sections in
// their fixed order and the link to the catalog. Each condition used here has its counterpart in
// the overview part of pageStructure().
void SensorsPopoverView::buildOverview(QVBoxLayout& layout) {
    const auto& measurements = viewModel_.sensorMeasurements();
    auto* hero = new QWidget;
    auto* heroLayout = new QVBoxLayout(hero);
    heroLayout->setContentsMargins(0, 0, 0, 0);
    heroLayout->setSpacing(12);
    addTrendStage(*heroLayout, true, false);
    const auto tiles = Presentation::overviewTiles(measurements);
    if (!tiles.empty()) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        // Equal stretch gives the tiles the same width, and the top alignment keeps their headings
        // level.
        for (const auto& tile : tiles) rowLayout->addWidget(summaryTile(tile), 1, Qt::AlignTop);
        heroLayout->addWidget(row);
    } else if (Presentation::overviewStateText(measurements, viewModel_.state().kind())) {
        auto* state = label(QString(), sized(font(), 12), true);
        // What the sensors need is longer than the popover is wide.
        state->setWordWrap(true);
        heroLayout->addWidget(state);
        follow([this, state] {
            const auto text =
                Presentation::overviewStateText(viewModel_.sensorMeasurements(), viewModel_.state().kind());
            // The text can change while the label stays, for example when the state's kind
            // changes, so it is read again on each update.
            state->setText(qt(text.value_or("")));
        });
    }
    heroLayout->addWidget(divider());
    layout.addWidget(hero);
    // The controls stand above the sections here, so the fans section below is built with false to
    // keep them from appearing twice.
    if (showsCoolingControls()) buildCoolingControls(layout);

    for (auto section : allSensorSections) {
        if (section == SensorSection::fans) {
            if (!viewModel_.observedFans().empty()) buildFans(layout, false);
            continue;
        }
        const auto rows = Presentation::sectionRows(measurements, section);
        // An empty section is skipped together with its heading.
        if (rows.empty()) continue;
        auto* block = new QWidget;
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(6);
        blockLayout->addWidget(headline(qt(std::string(sensorSectionTitle(section))), font()));
        for (const auto& row : rows) blockLayout->addWidget(measurementRow(row));
        layout.addWidget(block);
    }

    if (!measurements.empty()) {
        layout.addWidget(divider());
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = label(QStringLiteral("\u2630  All Sensors"), sized(font(), 12), false);
        platform::views::deriveColor(*text, QPalette::WindowText, inkColor);
        row->addWidget(text);
        row->addStretch(1);
        auto* chevron = label(QStringLiteral("\u203A"), sized(font(), 12), false);
        platform::views::deriveColor(*chevron, QPalette::WindowText, inkColor);
        row->addWidget(chevron);
        auto* button = flatButton(content);
        button->setObjectName(QStringLiteral("sensors.allSensors"));
        button->setAccessibleName(QStringLiteral("All Sensors"));
        button->setAccessibleDescription(QStringLiteral("Search original sensor names and identifiers"));
        connect(button, &QPushButton::clicked, this, [this] { open(std::string(SensorsViewModeling::catalogPage)); });
        layout.addWidget(button);
    }
}

void SensorsPopoverView::buildCatalog(QVBoxLayout& layout) {
    // The field outlives the rebuilds that its own typing causes. A new one for every changed
    // result list would lose the cursor, the selection and the undo history.
    if (!search_) {
        search_ = new QLineEdit;
        search_->setPlaceholderText(QStringLiteral("Search name or ID"));
        search_->setAccessibleName(QStringLiteral("Search sensor names and identifiers"));
        search_->setClearButtonEnabled(true);
        search_->setText(qt(viewModel_.sensorSearch()));
        // textEdited reports typing but not setText(), so text copied in from the view model is
        // not sent back to it.
        connect(search_, &QLineEdit::textEdited, this,
                [this](const QString& text) { viewModel_.setSensorSearch(text.toStdString()); });
    } else if (search_->text() != qt(viewModel_.sensorSearch())) {
        // Reached only when the texts differ, because setting the text moves the cursor to the
        // end, which would disturb someone typing in the middle.
        search_->setText(qt(viewModel_.sensorSearch()));
    }
    layout.addWidget(search_);
    const auto rows = catalogRows(viewModel_.sensorMeasurements(), viewModel_.sensorSearch());
    auto* count = label(QString(), captionFont(font()), true);
    // The filter runs again inside the update, as the rows fetched above are a copy from the time
    // of the build.
    follow([this, count] {
        const auto shown = catalogRows(viewModel_.sensorMeasurements(), viewModel_.sensorSearch());
        count->setText(QString::number(shown.size()) + QStringLiteral(" sensors"));
    });
    layout.addWidget(count);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    for (const auto& row : rows) listLayout->addWidget(measurementRow(row));
    layout.addWidget(list);
    if (rows.empty()) layout.addWidget(label(QStringLiteral("No matching sensors"), sized(font(), 12), true));
}

// Builds a block for each observed fan: its clickable row if a measurement exists, a line with
// range and target, and a curve speed line. includesCoolingControls is true on the fans page
// alone; the overview places the controls itself.
void SensorsPopoverView::buildFans(QVBoxLayout& layout, bool includesCoolingControls) {
    auto* block = new QWidget;
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(10);
    blockLayout->addWidget(headline(QStringLiteral("Fans"), font()));
    const QFont small = withMonospacedDigits(sized(font(), 11));
    for (const auto& fan : viewModel_.observedFans()) {
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        if (const auto* measurement = findMeasurement(viewModel_.sensorMeasurements(), fan.id)) {
            rowLayout->addWidget(measurementRow(*measurement));
        }
        auto* line = new QWidget;
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* range = label(QString(), small, true);
        lineLayout->addWidget(range);
        lineLayout->addStretch(1);
        auto* target = label(QString(), small, true);
        lineLayout->addWidget(target);
        rowLayout->addWidget(line);
        auto* speed = label(QString(), small, true);
        rowLayout->addWidget(speed);
        // The fan's ID is copied into the update, because the loop's reference would not survive a
        // new list of fans.
        follow([this, id = fan.id, range, target, speed] {
            const Fan* fan = findObservedFan(viewModel_.observedFans(), id);
            if (!fan) return;
            range->setText(qt(FanRowPresentation(*fan).rangeText));
            target->setText(qt("Target: " + viewModel_.fanControlStateText(id)));
            const auto curve = viewModel_.fanSpeedText(id);
            speed->setText(qt(curve.value_or("")));
            // The line is hidden when there is no speed text, so it leaves no empty row.
            speed->setVisible(curve.has_value());
        });
        blockLayout->addWidget(row);
    }
    if (includesCoolingControls && showsCoolingControls()) buildCoolingControls(*blockLayout);
    layout.addWidget(block);
}

// Both the structure key and the builders ask this, so the controls appear or go by a rebuild when
// a failure starts or ends. Without fans they stay hidden even if there is a failure.
bool SensorsPopoverView::showsCoolingControls() const {
    return !viewModel_.observedFans().empty() && viewModel_.hasFanControlFailure();
}

// The fan-control status with its retry button, and a line for each fan the engine has a notice
// about; it follows the view model by itself.
void SensorsPopoverView::buildCoolingControls(QVBoxLayout& layout) {
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("sensors.coolingControls"));
    auto* controlsLayout = new QVBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(8);
    // The engine's view model may be absent; the block then holds just the notices.
    if (FanControlViewModel* fanControl = viewModel_.fanControl()) {
        controlsLayout->addWidget(new FanControlStatusView(*fanControl));
    }
    // Each fan gets a label from the start, hidden while it has no notice. A notice can then come
    // and go without a rebuild.
    for (const auto& fan : viewModel_.observedFans()) {
        auto* notice = label(QString(), captionFont(font()), true);
        controlsLayout->addWidget(notice);
        follow([this, id = fan.id, notice] {
            const Fan* fan = findObservedFan(viewModel_.observedFans(), id);
            const auto text = fan ? viewModel_.fanControlNotice(*fan) : std::nullopt;
            notice->setText(text ? qt(fan->name + ": " + *text) : QString());
            notice->setVisible(text.has_value());
        });
    }
    layout.addWidget(controls);
}

// Builds the page of one measurement: name, trend or value with chart, coverage, explanation, fan
// limits, interval, menu bar button and sources. The shown argument decides which widgets exist,
// while the updates look the measurement up again for each sample.
void SensorsPopoverView::buildDetail(QVBoxLayout& layout, const SensorMeasurement& shown) {
    // Copied because shown refers to an entry in the view model's list, which may be replaced
    // while the page is still up.
    const std::string id = shown.id;
    // The page's measurement as the view model has it now; the page is rebuilt before it goes.
    const auto current = [this, id] { return findMeasurement(viewModel_.sensorMeasurements(), id); };
    auto* title = headline(QString(), font());
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout.addWidget(title);
    follow([current, title] { title->setText(qt(current()->name)); });
    // The hottest temperature has the trend stage with its own reading; other measurements get a
    // large value over the plain history chart.
    if (id == sensor_ids::hottestTemperature) {
        addTrendStage(layout, viewModel_.selectedSensorDetailID() == id, true);
    } else {
        auto* value = label(QString(), withMonospacedDigits(sized(font(), 28, QFont::DemiBold)), false);
        // The ink shows while there is a value; without one the secondary role takes over.
        platform::views::deriveColor(*value, QPalette::WindowText, inkColor);
        // The chart starts without points and receives them from the update registered just below,
        // before the page is shown.
        auto* chart = new SensorHistoryChartView(SensorHistoryChart{{}, std::string(sensorSectionUnit(shown.section))});
        layout.addWidget(value);
        layout.addWidget(chart);
        follow([this, current, value, chart] {
            const SensorMeasurement& m = *current();
            value->setText(qt(m.formattedValue()));
            value->setForegroundRole(m.value ? QPalette::WindowText : QPalette::PlaceholderText);
            chart->setChart(SensorHistoryChart{viewModel_.sensorHistories().points(m.id),
                                               std::string(sensorSectionUnit(m.section))});
        });
    }
    const QFont caption = captionFont(font());
    auto* coverage = label(QString(), caption, true);
    auto* explanation = label(QString(), sized(font(), 12), true);
    explanation->setWordWrap(true);
    layout.addWidget(coverage);
    layout.addWidget(explanation);
    follow([current, coverage, explanation] {
        const auto line = Presentation::detailCoverageLine(*current());
        coverage->setText(qt(line.value_or("")));
        coverage->setVisible(line.has_value());
        explanation->setText(qt(current()->explanation));
    });
    // This is the test that adds "fan" to the structure key, so the limit lines come and go with a
    // rebuild.
    if (shown.section == SensorSection::fans && findObservedFan(viewModel_.observedFans(), id)) {
        auto* limits = label(QString(), caption, true);
        auto* noMaximum = label(QStringLiteral("Maximum speed unavailable"), caption, true);
        layout.addWidget(limits);
        layout.addWidget(noMaximum);
        follow([this, id, limits, noMaximum] {
            const Fan* fan = findObservedFan(viewModel_.observedFans(), id);
            if (!fan) return;
            const FanRowPresentation row(*fan);
            limits->setText(qt(row.rangeText));
            limits->setAccessibleName(qt(row.accessibilityLabel));
            // The note replaces a missing maximum and hides again once the fan reports one.
            noMaximum->setVisible(!fan->maximumRPM);
        });
    }
    auto* interval = label(QString(), caption, true);
    layout.addWidget(interval);
    follow([current, interval] {
        const auto line = Presentation::detailIntervalLine(*current());
        interval->setText(qt(line.value_or("")));
        interval->setVisible(line.has_value());
    });
    if (Presentation::showsMenuBarButton(shown)) {
        auto* button = new QPushButton(QStringLiteral("Set as Menu Bar Sensor"));
        // The click uses the copied ID, so it stays correct after the measurements have been
        // refreshed.
        connect(button, &QPushButton::clicked, this, [this, id] { viewModel_.setMenuBarSensor(id); });
        layout.addWidget(button, 0, Qt::AlignLeft);
    }
    layout.addWidget(divider());
    layout.addWidget(headline(QStringLiteral("Sources"), font()));
    for (const auto& source : Presentation::sourceLines(shown, viewModel_.sensorMeasurements())) {
        // A source with a measurement of its own links to that detail page. One without is shown
        // by its bare ID, which can be selected and copied.
        if (source.row) {
            layout.addWidget(measurementRow(*source.row));
        } else {
            QFont mono = caption;
            mono.setFamily(QStringLiteral("monospace"));
            // The style hint lets Qt pick another fixed-width font where no family of that name is
            // installed.
            mono.setStyleHint(QFont::Monospace);
            auto* text = label(qt(source.id), mono, false);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout.addWidget(text);
        }
    }
}

// Makes a whole row one button that opens the measurement's detail page. It is built with empty
// labels, and the update fills them by ID, so a row serves any number of samples.
QWidget* SensorsPopoverView::measurementRow(const SensorMeasurement& shown) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    const QFont callout = sized(font(), 12);
    auto* name = label(QString(), callout, false);
    row->addWidget(name);
    row->addStretch(1);
    auto* partial = label(QStringLiteral("\u25D0"), sized(font(), 11), true);
    partial->setObjectName(QStringLiteral("sensors.partial"));
    row->addWidget(partial);
    auto* value = label(QString(), withMonospacedDigits(callout), false);
    row->addWidget(value);
    auto* button = flatButton(content);
    button->setAccessibleDescription(QStringLiteral("Show measurement detail"));
    const std::string id = shown.id;
    follow([this, id, callout, name, partial, value, button] {
        const SensorMeasurement* m = findMeasurement(viewModel_.sensorMeasurements(), id);
        // The labels keep their last texts if the measurement is gone. On the pages that list it,
        // its absence also changes the structure key, so the row is dropped by a rebuild.
        if (!m) return;
        // Long names are cut in the middle to fit 190 pixels, which keeps both the beginning and a
        // distinguishing end such as a number.
        name->setText(QFontMetrics(callout).elidedText(qt(m->name), Qt::ElideMiddle, 190));
        partial->setVisible(m->coverage && m->coverage->isPartial());
        value->setText(qt(m->formattedValue()));
        value->setForegroundRole(m->value ? QPalette::WindowText : QPalette::PlaceholderText);
        button->setAccessibleName(qt(m->spokenDescription()));
        button->setToolTip(qt(Presentation::rowTooltip(*m)));
    });
    connect(button, &QPushButton::clicked, this, [this, id] { open(id); });
    return button;
}

// Makes one overview tile, a button with an icon and heading over a large number, its unit and up
// to two small lines. Like a row, it keeps only the measurement's ID and opens that page when
// clicked.
QWidget* SensorsPopoverView::summaryTile(const SensorMeasurement& tile) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(4);
    const bool fans = tile.section == SensorSection::fans;
    if (fans) {
        // The shared icon is moved into this heading, not copied. There is a single icon, so one
        // fans tile at most can show it.
        headingRow->addWidget(&fanTileIcon());
    } else {
        auto* symbol = new ModuleSymbolView(14, false);
        symbol->setSymbolName(Presentation::tileSymbol(tile));
        symbol->setFixedSize(20, 20);
        headingRow->addWidget(symbol);
    }
    headingRow->addWidget(label(qt(Presentation::tileHeading(tile)), captionFont(sized(font(), 12, QFont::Medium)), true));
    headingRow->addStretch(1);
    column->addWidget(heading);
    auto* value = new QWidget;
    auto* valueRow = new QHBoxLayout(value);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(3);
    auto* number = label(QString(), withMonospacedDigits(sized(font(), 20, QFont::Medium)), false);
    valueRow->addWidget(number, 0, Qt::AlignBaseline);
    auto* unit = label(QString(), sized(font(), 11), true);
    valueRow->addWidget(unit, 0, Qt::AlignBaseline);
    valueRow->addStretch(1);
    column->addWidget(value);
    const QFont small = withMonospacedDigits(sized(font(), 11));
    auto* subtitle = new QWidget;
    // The fixed height leaves room for both small lines, so a tile does not grow when its
    // "Partial" line appears.
    subtitle->setFixedHeight(28);
    auto* subtitleColumn = new QVBoxLayout(subtitle);
    subtitleColumn->setContentsMargins(0, 0, 0, 0);
    subtitleColumn->setSpacing(2);
    auto* firstLine = label(QString(), small, true);
    subtitleColumn->addWidget(firstLine);
    auto* partial = label(QStringLiteral("Partial"), small, true);
    subtitleColumn->addWidget(partial);
    subtitleColumn->addStretch(1);
    column->addWidget(subtitle);
    auto* button = flatButton(content);
    button->setAccessibleDescription(QStringLiteral("Show measurement detail"));
    const std::string id = tile.id;
    follow([this, id, fans, number, unit, firstLine, partial, button] {
        const auto& measurements = viewModel_.sensorMeasurements();
        const SensorMeasurement* m = findMeasurement(measurements, id);
        if (!m) return;
        // The number and the unit are split so that each can have its own size; a value text
        // without a unit hides the unit label.
        const auto [numberText, unitText] = Presentation::splitValueText(m->formattedValue());
        number->setText(qt(numberText));
        number->setForegroundRole(m->value ? QPalette::WindowText : QPalette::PlaceholderText);
        unit->setText(qt(unitText.value_or("")));
        unit->setVisible(unitText.has_value());
        firstLine->setText(qt(Presentation::tileSubtitle(*m, measurements, viewModel_.observedFans().size())));
        partial->setVisible(m->coverage && m->coverage->isPartial());
        button->setAccessibleName(qt(m->spokenDescription()));
        // Called for its effect: it passes the latest motion and inputs to the icon already in the
        // tile.
        if (fans) fanTileIcon();
    });
    connect(button, &QPushButton::clicked, this, [this, id] { open(id); });
    return button;
}

// The fans tile's animated icon at three quarters of its size, kept across redraws of the page
// so its turn continues from sample to sample; it turns only while the overview is the page.
FanMotionIconView& SensorsPopoverView::fanTileIcon() {
    if (!fanIcon_) {
        // The icon's clock counts seconds since the system clock's epoch, the same scale that
        // fanIconInputs() uses for a fixed instant.
        fanIcon_ = new FanMotionIconView(nullptr, [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        });
        fanIcon_->setDisplayScale(0.75);
        new SensorsVisibilityTracker(*fanIcon_, [icon = fanIcon_.data()](bool visible) { icon->setVisibleOnScreen(visible); });
    }
    fanIcon_->setInputs(fanIconInputs());
    fanIcon_->setMotion(viewModel_.fanMotion());
    // No selected page ID means the overview is showing.
    fanIcon_->setActive(!viewModel_.selectedSensorDetailID());
    return *fanIcon_;
}

FanIconInputs SensorsPopoverView::fanIconInputs() const {
    const SensorsPresentationInputs effective = effectiveInputs();
    FanIconInputs icon;
    // A missing instant is left unset, as is a missing contrast choice. Reduced motion is already
    // resolved by effectiveInputs().
    if (effective.instant) icon.instant = std::chrono::duration<double>(effective.instant->time_since_epoch()).count();
    icon.reduceMotion = effective.reduceMotion;
    icon.increasedContrast = effective.increasedContrast;
    return icon;
}

void SensorsPopoverView::open(const std::string& pageID) {
    // The direction is set before the view model is told, because the rebuild that reads it comes
    // later from the queued refresh.
    navigatingBack_ = false;
    viewModel_.showSensorDetail(pageID);
}

void SensorsPopoverView::goBack() {
    // This makes the next slide run from the leading edge; the view model decides which page comes
    // next.
    navigatingBack_ = true;
    viewModel_.navigateBack();
}

// Escape leaves a deeper page first and closes the popover only from the overview. It is not
// passed on to the base class, so it goes no further even when there is no dismiss callback. Other
// keys get the default handling.
void SensorsPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (viewModel_.selectedSensorDetailID()) {
        goBack();
    } else if (dismiss_) {
        dismiss_();
    }
}

}  // namespace pelorix::views
