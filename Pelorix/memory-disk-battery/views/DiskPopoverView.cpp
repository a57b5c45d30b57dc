/*
 * Builds the disk popover and keeps it in step with the published disk state. The constructor lays
 * out the sections once, in their collecting look, and subscribes last, because each published
 * state goes to apply(), which uses those widgets. apply() resizes the popover, refreshes the hero
 * stage and the process section, and hands the volume texts to showVolumes(). That method replaces
 * the row widgets, but only when the texts differ from those it showed last. A row takes its data
 * in its constructor and has no setter, so a changed figure means a new row.
 */
#include "Pelorix/memory-disk-battery/views/DiskPopoverView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Pelorix/memory-disk-battery/DiskHero.h"
#include "Pelorix/memory-disk-battery/views/DiskHeroStageView.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/TopProcessesPresentation.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/modules/views/PopoverSections.h"
#include "Pelorix/modules/views/TopProcessesSection.h"

namespace pelorix::views {

namespace {

// List height allowed for each volume, in pixels; showVolumes() multiplies it by the row count and
// keeps the result between the two limits below.
constexpr int rowHeight = 58;
constexpr int minimumListHeight = 42;
constexpr int maximumListHeight = 208;

// A sample's own process list wins whatever the state's kind. Without a sample, only the
// collecting kind gives the collecting state; every other kind reads as unavailable.
TopProcessesState topProcessesOf(const DiskUsageState& state) {
    if (const auto* sample = state.sample()) return sample->topProcesses;
    return state.kind() == DiskUsageState::Kind::collecting ? TopProcessesState::collecting()
                                                            : TopProcessesState::unavailable();
}

QLabel* smallLabel(const QString& text, QWidget* parent) {
    auto* label = popoverSecondaryLabel(text, parent);
    label->setFont(withMonospacedDigits(label->font()));
    return label;
}

}  // namespace

DiskSpaceBar::DiskSpaceBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An empty fraction is kept as it is and leaves just the track; the value is limited to 0 to 1
// only when painted, so usedFraction() returns exactly what was set.
void DiskSpaceBar::setUsedFraction(std::optional<double> fraction) {
    usedFraction_ = fraction;
    update();
}

void DiskSpaceBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const double radius = track.height() / 2;
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.18));
    painter.drawRoundedRect(track, radius, radius);
    if (!usedFraction_) return;
    // NaN is tested first because std::clamp would hand it on and give the bar a NaN width. A
    // fraction of 1.2 fills the track; 0.25 on a track 300 wide fills 75.
    const double fraction = std::isnan(*usedFraction_) ? 0 : std::clamp(*usedFraction_, 0.0, 1.0);
    painter.setBrush(resolvedColor(ModulePalette::moduleSolidFill(), isDarkAppearance(*this)));
    painter.drawRoundedRect(QRectF(0, 0, track.width() * fraction, track.height()), radius, radius);
}

DiskVolumeRowView::DiskVolumeRowView(const DiskVolumeRowPresentation& row, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QString::fromStdString(row.title), this);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    // The stretch can shrink to nothing beside a long title, so this fixed space still keeps the
    // title and the kind apart.
    titleRow->addSpacing(8);
    titleRow->addWidget(popoverSecondaryLabel(QString::fromStdString(row.kindText), this));
    column->addLayout(titleRow);
    bar_ = new DiskSpaceBar(this);
    bar_->setUsedFraction(row.usedFraction);
    column->addWidget(bar_);
    // Guidance takes the place of the figures line; the bar above is added in both cases.
    if (row.guidance) {
        column->addWidget(popoverSecondaryLabel(QString::fromStdString(*row.guidance), this));
    } else {
        auto* figures = new QHBoxLayout;
        figures->setSpacing(8);
        figures->addWidget(smallLabel(QString::fromStdString(row.usedText + " used"), this));
        figures->addStretch(1);
        figures->addWidget(smallLabel(QString::fromStdString(row.availableText), this));
        figures->addWidget(smallLabel(QString::fromStdString(row.totalText + " total"), this));
        column->addLayout(figures);
    }
    setToolTip(QString::fromStdString(row.tooltip));
    setAccessibleName(QString::fromStdString(row.accessibilityLabel));
}

DiskPopoverView::DiskPopoverView(DiskUsageViewModel& viewModel, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    // No state has arrived yet, so the first size is that of the collecting state; apply() sets
    // the size again for each state.
    const auto size = DiskUsageIndicator::popoverContentSize(DiskUsageState::collecting());
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    auto* column = popoverColumn(*this);

    auto* heroBlock = new QVBoxLayout;
    heroBlock->setSpacing(6);
    hero_ = new DiskHeroStageView(DiskHeroPresentation::make(DiskUsageState::collecting(), {}), this);
    heroBlock->addWidget(hero_);
    auto* window = popoverSecondaryLabel(QString::fromStdString(diskHistoryWindowText()), this);
    window->setAlignment(Qt::AlignRight);
    window->setAccessibleName(QString());
    heroBlock->addWidget(window);
    column->addLayout(heroBlock);

    column->addWidget(popoverDivider(this));
    topProcesses_ = new TopProcessesSection(
        TopProcessesPresentation::make(TopProcessesState::collecting(), TopProcessKind::disk), this);
    column->addWidget(topProcesses_);
    column->addWidget(popoverDivider(this));

    auto* volumes = new QVBoxLayout;
    volumes->setSpacing(8);
    volumesGuidance_ = addPopoverSectionHeading(*volumes, "Volumes", minimumListHeight, this);
    volumesScroll_ = new QScrollArea(this);
    volumesScroll_->setAccessibleName(QStringLiteral("Volumes"));  // it takes the keyboard to scroll
    volumesScroll_->setFrameShape(QFrame::NoFrame);
    volumesScroll_->setWidgetResizable(true);
    volumesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent: setWidget() below passes it to the scroll area, which then owns it.
    // The layout has to be installed before that call, or the content would not show.
    volumesContent_ = new QWidget;
    volumesLayout_ = new QVBoxLayout(volumesContent_);
    volumesLayout_->setContentsMargins(0, 0, 0, 0);
    volumesLayout_->setSpacing(7);
    volumesScroll_->setWidget(volumesContent_);
    volumes->addWidget(volumesScroll_);
    column->addLayout(volumes);
    column->addStretch(1);

    // The callback captures this and reaches the hero, process and volume widgets, so all of them
    // must exist before the subscription is made.
    subscription_ = viewModel.subscribePublishedState(
        [this](const DiskUsageViewModel::PublishedState& published) { apply(published); });
}

void DiskPopoverView::apply(const DiskUsageViewModel::PublishedState& published) {
    const auto& state = published.usageState;
    const auto size = DiskUsageIndicator::popoverContentSize(state);
    // The view has a fixed size, so it must be set anew here to follow a state with more or fewer
    // volumes.
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    hero_->setPresentation(DiskHeroPresentation::make(state, published.history.samples));
    topProcesses_->setPresentation(TopProcessesPresentation::make(topProcessesOf(state), TopProcessKind::disk));
    showVolumes(diskVolumeListTexts(state));
}

// Shows either the guidance or the list, never both. Visibility and list height are set on every
// call, before the early return; only the row widgets depend on the comparison.
void DiskPopoverView::showVolumes(const DiskVolumeListTexts& texts) {
    volumesGuidance_->setVisible(texts.guidance.has_value());
    volumesGuidance_->setText(QString::fromStdString(texts.guidance.value_or("")));
    volumesScroll_->setVisible(!texts.guidance);
    // No rows give 42, two give 116, and four would need 232 but stop at 208, from where the list
    // scrolls.
    const int listHeight =
        std::clamp(static_cast<int>(texts.rows.size()) * rowHeight, minimumListHeight, maximumListHeight);
    volumesScroll_->setFixedHeight(listHeight);
    // Rows are rebuilt only when a figure changed, so an unchanged list keeps its scroll position.
    if (shownVolumes_ == texts) return;
    // On the first call the optional is empty and equals no texts, so the rows are always built
    // then.
    shownVolumes_ = texts;
    // takeAt() gives up ownership of the item but not of its widget, so both are deleted. The
    // closing stretch has no widget, and deleting its null pointer does nothing.
    while (auto* item = volumesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to the rows just deleted and must go before new ones are added.
    rowViews_.clear();
    for (std::size_t i = 0; i < texts.rows.size(); ++i) {
        // Dividers go between rows only, so three rows get two. They are not kept in rowViews_,
        // but the loop above removes them through the layout.
        if (i > 0) volumesLayout_->addWidget(popoverDivider(volumesContent_));
        rowViews_.push_back(new DiskVolumeRowView(texts.rows[i], volumesContent_));
        volumesLayout_->addWidget(rowViews_.back());
    }
    // Takes up spare height so that a short list stays at the top.
    volumesLayout_->addStretch(1);
}

void DiskPopoverView::setReduceMotion(bool reduceMotion) { hero_->setReduceMotion(reduceMotion); }

// Escape is consumed even when no dismiss callback was given. Nothing is touched after the
// callback returns; other keys take QWidget's usual path.
void DiskPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelorix::views
