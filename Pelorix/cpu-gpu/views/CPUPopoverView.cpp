#include "Pelorix/cpu-gpu/views/CPUPopoverView.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Pelorix/cpu-gpu/CPUHeroPresentation.h"
#include "Pelorix/cpu-gpu/CPUPopoverLayout.h"
#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "Pelorix/cpu-gpu/views/CPUCoresGridView.h"
#include "Pelorix/cpu-gpu/views/PeakRowView.h"
#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"
#include "Pelorix/modules/TopProcessesPresentation.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PopoverSections.h"
#include "Pelorix/modules/views/TopProcessesSection.h"

namespace pelorix::views {

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

TopProcessesState topProcessesOf(const CPUUsageState& state) {
    if (const auto* sample = state.sample()) return sample->topProcesses;
    return state.kind() == CPUUsageState::Kind::collecting ? TopProcessesState::collecting()
                                                           : TopProcessesState::unavailable();
}

}  // namespace

CPUPopoverView::CPUPopoverView(CPUUsageViewModel& viewModel, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* heroBlock = new QVBoxLayout;
    heroBlock->setSpacing(6);
    hero_ = new UsageHeroStageView(CPUHeroPresentation::make(CPUUsageState::collecting(), {}).content(), this);
    heroBlock->addWidget(hero_);
    peak_ = new PeakRowView(QString::fromStdString(CPUPopoverPresentation::historyWindowCaption()), this);
    heroBlock->addWidget(peak_);
    column->addLayout(heroBlock);

    column->addWidget(popoverDivider(this));
    topProcesses_ = new TopProcessesSection(TopProcessesPresentation::make(TopProcessesState::collecting(),
                                                                           TopProcessKind::cpu),
                                            this);
    column->addWidget(topProcesses_);
    column->addWidget(popoverDivider(this));

    auto* coresBlock = new QVBoxLayout;
    coresBlock->setSpacing(6);
    coresBlock->addWidget(popoverHeadingLabel("Cores", this));
    coresGuidance_ = secondaryLabel(QString(), this);
    coresGuidance_->setMinimumHeight(static_cast<int>(CPUPopoverLayout::coresGuidanceMinimumHeight));
    coresGuidance_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    coresBlock->addWidget(coresGuidance_);
    coresScroll_ = new QScrollArea(this);
    coresScroll_->setAccessibleName(QStringLiteral("Cores"));  // it takes the keyboard to scroll
    coresScroll_->setFrameShape(QFrame::NoFrame);
    coresScroll_->setWidgetResizable(true);
    coresScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    coresGrid_ = new CPUCoresGridView;
    coresScroll_->setWidget(coresGrid_);
    coresBlock->addWidget(coresScroll_);
    column->addLayout(coresBlock);
    column->addWidget(popoverDivider(this));

    loadBlock_ = new QWidget(this);
    auto* loadLayout = new QVBoxLayout(loadBlock_);
    loadLayout->setContentsMargins(0, 0, 0, 0);
    loadLayout->setSpacing(6);
    loadLayout->addWidget(popoverHeadingLabel("Load Averages", loadBlock_));
    dials_ = new CPULoadDialsView(loadBlock_);
    loadLayout->addWidget(dials_);
    auto* uptimeRow = new QHBoxLayout;
    uptimeRow->addWidget(secondaryLabel("Uptime", loadBlock_));
    uptimeRow->addStretch(1);
    uptime_ = new QLabel(loadBlock_);
    QFont uptimeFont = uptime_->font();
    uptimeFont.setPixelSize(11);
    uptime_->setFont(withMonospacedDigits(uptimeFont));
    uptimeRow->addWidget(uptime_);
    loadLayout->addLayout(uptimeRow);
    column->addWidget(loadBlock_);
    column->addStretch(1);
    letPopoverGapsGiveWay(*column);

    subscription_ = viewModel.subscribePublishedState(
        [this](const CPUUsageViewModel::PublishedState& published) { apply(published); });
}

void CPUPopoverView::apply(const CPUUsageViewModel::PublishedState& published) {
    const auto& state = published.usageState;
    const auto hero = CPUHeroPresentation::make(state, published.history.samples);
    hero_->setContent(hero.content());
    peak_->setPeakText(QString::fromStdString(hero.peakText));
    topProcesses_->setPresentation(TopProcessesPresentation::make(topProcessesOf(state), TopProcessKind::cpu));

    auto cores = CPUCoreClustersPresentation::make(state);
    coresGuidance_->setVisible(cores.guidance.has_value());
    coresGuidance_->setText(QString::fromStdString(cores.guidance.value_or("")));
    coresScroll_->setVisible(!cores.guidance.has_value());
    coresScroll_->setFixedHeight(static_cast<int>(CPUPopoverLayout::coresSectionHeight(cores.clusters)));
    const auto size = CPUPopoverLayout::contentSize(cores.clusters);
    coresGrid_->setClusters(std::move(cores.clusters));

    const auto load = CPULoadAveragesPresentation::make(state);
    dials_->setPresentation(load);
    uptime_->setText(QString::fromStdString(load.uptimeText));
    loadBlock_->setAccessibleName(QString::fromStdString(load.accessibilityLabel));
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
}

void CPUPopoverView::setReduceMotion(bool reduceMotion) {
    hero_->setReduceMotion(reduceMotion);
    coresGrid_->setReduceMotion(reduceMotion);
    dials_->setReduceMotion(reduceMotion);
}

void CPUPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelorix::views
