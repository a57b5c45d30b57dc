/*
 * Turns the view model's fan-control state into a status line, button rows and a setup alert, and
 * passes clicks on to fan_control_actions or the supplied callback. A change notification runs
 * refresh(), which reads the view model again and sets text, visibility and enabled state from it.
 * The click handlers leave the widgets alone, so what is on screen follows only once the view
 * model reports a change. The setup view owns both the status line and the alert, and they share
 * one view model by reference, which must outlive them.
 */
#include "Pelorix/fan-control/views/FanControlStatusView.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Pelorix/fan-control/views/FanControlStyle.h"

namespace pelorix::views {

using Kind = FanControlStatusPresentation::Kind;

FanControlStatusView::FanControlStatusView(FanControlViewModel& viewModel, OpenLoginItems openLoginItems,
                                           QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), openLoginItemsAction_(std::move(openLoginItems)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    text_ = secondaryLabel(calloutFont(), this);
    layout->addWidget(text_);

    approvalRow_ = new QWidget(this);
    auto* approval = new QHBoxLayout(approvalRow_);
    approval->setContentsMargins(0, 0, 0, 0);
    openLoginItems_ = new QPushButton(qText(fan_control_texts::openLoginItems), approvalRow_);
    cancelSetup_ = new QPushButton(qText(fan_control_texts::cancelSetup), approvalRow_);
    approval->addWidget(openLoginItems_);
    approval->addWidget(cancelSetup_);
    approval->addStretch();
    layout->addWidget(approvalRow_);

    enablingRow_ = new QWidget(this);
    auto* enabling = new QHBoxLayout(enablingRow_);
    enabling->setContentsMargins(0, 0, 0, 0);
    auto* progress = smallProgressIndicator(enablingRow_);
    // The bar itself carries no spoken name; the row around it is named instead, so the progress
    // is announced through enablingRow_.
    progress->setAccessibleName(QString());
    enablingText_ = secondaryLabel(calloutFont(), enablingRow_);
    enabling->addWidget(progress);
    enabling->addWidget(enablingText_, 1);
    enablingRow_->setAccessibleName(qText(fan_control_texts::enabling));
    layout->addWidget(enablingRow_);

    retry_ = new QPushButton(qText(fan_control_texts::retryRestoring), this);
    layout->addWidget(retry_, 0, Qt::AlignLeft);

    // Needs both a fan-control client and a non-empty callback: calling an empty std::function
    // would throw std::bad_function_call.
    connect(openLoginItems_, &QPushButton::clicked, this, [this] {
        if (viewModel_.hasFanControlClient() && openLoginItemsAction_) openLoginItemsAction_();
    });
    connect(cancelSetup_, &QPushButton::clicked, this, [this] { fan_control_actions::cancelSetup(viewModel_); });
    connect(retry_, &QPushButton::clicked, this,
            [this] { fan_control_actions::retryRestoringSystemControl(viewModel_); });

    // Comes after all widgets exist, because refresh() dereferences them. The direct call fills
    // them from the current state without waiting for a first change.
    changes_ = viewModel_.observeChanges([this] { refresh(); });
    refresh();
}

void FanControlStatusView::refresh() {
    presentation_ = FanControlStatusPresentation::make(viewModel_);
    auto kind = presentation_.kind;
    // Text goes to one of two labels. These kinds use the plain line, while enabling uses the
    // label beside the progress bar. With kind enabling, text_ receives an empty string and is
    // hidden, and enablingText_ shows the text; a kind outside both groups hides both labels.
    bool lineText = kind == Kind::awaitingApproval || kind == Kind::failure || kind == Kind::restoring ||
                    kind == Kind::disabledHint;
    showText(*text_, lineText ? QString::fromStdString(presentation_.text) : QString());
    approvalRow_->setVisible(kind == Kind::awaitingApproval);
    cancelSetup_->setEnabled(presentation_.buttonsEnabled);
    enablingRow_->setVisible(kind == Kind::enabling);
    showText(*enablingText_, kind == Kind::enabling ? QString::fromStdString(presentation_.text) : QString());
    retry_->setVisible(kind == Kind::failure);
    retry_->setEnabled(presentation_.buttonsEnabled);
    // Rows that appear or vanish change the size hint, so the parent layout is told to ask for it
    // again.
    updateGeometry();
}

// The explanation alert. It closes only when the view model stops asking for it: a close that
// does not come from one of its buttons is refused.
class FanControlSetupStatusView::Alert : public QDialog {
public:
    // The buttons are wired through their own clicked signals, not through accepted or rejected of
    // the button box. Neither handler hides the dialog; that happens in dismiss(), once the view
    // model drops its request.
    Alert(FanControlViewModel& viewModel, QWidget* parent) : QDialog(parent), viewModel_(viewModel) {
        setWindowTitle(qText(fan_control_texts::alertTitle));
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(qText(fan_control_texts::alertTitle), this);
        title->setFont(titleFont());
        auto* message = new QLabel(qText(fan_control_texts::alertMessage), this);
        message->setWordWrap(true);
        message->setFixedWidth(360);
        layout->addWidget(title);
        layout->addWidget(message);
        auto* buttons = new QDialogButtonBox(this);
        cancel_ = buttons->addButton(qText(fan_control_texts::alertCancel), QDialogButtonBox::RejectRole);
        confirm_ = buttons->addButton(qText(fan_control_texts::alertConfirm), QDialogButtonBox::AcceptRole);
        // Return presses this button, so the keyboard default is to accept.
        confirm_->setDefault(true);
        layout->addWidget(buttons);
        connect(cancel_, &QPushButton::clicked, this, [this] { fan_control_actions::declineExplanation(viewModel_); });
        connect(confirm_, &QPushButton::clicked, this, [this] { fan_control_actions::acceptExplanation(viewModel_); });
    }

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    // Uses hide() rather than close(), which closeEvent() would refuse. The flag lets a close
    // event pass only while hide() runs and is cleared straight after, so the same dialog can be
    // shown again and still resist closing.
    void dismiss() {
        dismissing_ = true;
        hide();
        dismissing_ = false;
    }

protected:
    // Escape answers with the Cancel button, as an alert's cancel action does.
    void reject() override { cancel_->click(); }
    // Routes through the button, so QDialog::accept() never runs and the dialog stays up until the
    // view model reacts.
    void accept() override { confirm_->click(); }
    // Replaces QDialog's handling, which would call reject(). Closing the window from its frame
    // therefore does not count as Cancel; it has no effect.
    void closeEvent(QCloseEvent* event) override {
        if (!dismissing_) event->ignore();
    }

private:
    FanControlViewModel& viewModel_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    bool dismissing_ = false;
};

FanControlSetupStatusView::FanControlSetupStatusView(FanControlViewModel& viewModel,
                                                     FanControlStatusView::OpenLoginItems openLoginItems,
                                                     QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    status_ = new FanControlStatusView(viewModel, std::move(openLoginItems), this);
    layout->addWidget(status_);
    // The dialog is built once and reused for each request. As a child of this widget it is
    // deleted by the QWidget destructor.
    alert_ = new Alert(viewModel, this);
    alert_->setWindowModality(Qt::WindowModal);
    changes_ = viewModel_.observeChanges([this] { refresh(); });
    refresh();
}

FanControlSetupStatusView::~FanControlSetupStatusView() {
    // Ends the notifications before the base destructor deletes alert_, which refresh()
    // dereferences.
    changes_.cancel();
}

QWidget* FanControlSetupStatusView::alert() const {
    return alert_->isVisible() ? alert_ : nullptr;
}
// Valid while the alert is hidden too, unlike alert(), since the dialog exists from construction
// on.
QPushButton* FanControlSetupStatusView::alertCancelButton() const {
    return alert_->cancelButton();
}
QPushButton* FanControlSetupStatusView::alertConfirmButton() const {
    return alert_->confirmButton();
}

// Compares the request with what is on screen and acts only on a difference, so repeated
// notifications neither show the dialog again nor hide it twice.
void FanControlSetupStatusView::refresh() {
    bool shows = viewModel_.showsFanControlExplanation();
    if (shows && !alert_->isVisible()) alert_->show();
    if (!shows && alert_->isVisible()) alert_->dismiss();
}

}  // namespace pelorix::views
