#include "Pelorix/cpu-gpu/views/GPUPopoverView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "Pelorix/cpu-gpu/GPUPresentation.h"
#include "Pelorix/cpu-gpu/views/PeakRowView.h"
#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"
#include "Pelorix/modules/views/PopoverSections.h"

namespace pelorix::views {

GPUPopoverView::GPUPopoverView(GPUUtilizationViewModel& viewModel, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    setFocusPolicy(Qt::StrongFocus);
    const auto size = GPUUtilizationIndicator::popoverContentSize(GPUUtilizationState::collecting());
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto* heroBlock = new QVBoxLayout;
    heroBlock->setSpacing(6);
    hero_ = new UsageHeroStageView(GPUHeroPresentation::make(GPUUtilizationState::collecting(), {}).content(), this);
    heroBlock->addWidget(hero_);
    peak_ = new PeakRowView(QString::fromStdString(GPUPopoverPresentation::historyWindowCaption()), this);
    heroBlock->addWidget(peak_);
    column->addLayout(heroBlock);
    column->addStretch(1);
    letPopoverGapsGiveWay(*column);
    subscription_ = viewModel.subscribePublishedState([this](const GPUUtilizationViewModel::PublishedState& published) {
        const auto hero = GPUHeroPresentation::make(published.usageState, published.history.samples);
        hero_->setContent(hero.content());
        peak_->setPeakText(QString::fromStdString(hero.peakText));
    });
}

void GPUPopoverView::setReduceMotion(bool reduceMotion) {
    hero_->setReduceMotion(reduceMotion);
}

void GPUPopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismiss_) dismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelorix::views
