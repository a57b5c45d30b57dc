#pragma once

#include <QWidget>
#include <functional>

#include "Pelorix/fan-control/FanControlStatusPresentation.h"
#include "Pelorix/fan-control/FanControlViewModel.h"

class QLabel;
class QPushButton;
class QProgressBar;
class QVBoxLayout;

namespace pelorix::views {

// The fan-control status line: the approval step with its buttons, the progress of switching
// on, a failure with its retry button, the return to automatic control, or the hint that fan
// control is off. Redraws on every change of the view model and keeps no state of its own.
class FanControlStatusView : public QWidget {
    Q_OBJECT
public:
    // Opens where the user approves the helper. There is no such place on this system, so the
    // application passes none and the button does nothing.
    using OpenLoginItems = std::function<void()>;

    FanControlStatusView(FanControlViewModel& viewModel, OpenLoginItems openLoginItems = {}, QWidget* parent = nullptr);

    const FanControlStatusPresentation& presentation() const { return presentation_; }
    QPushButton* openLoginItemsButton() const { return openLoginItems_; }
    QPushButton* cancelSetupButton() const { return cancelSetup_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* textLabel() const { return text_; }

private:
    void refresh();

    FanControlViewModel& viewModel_;
    OpenLoginItems openLoginItemsAction_;
    FanControlStatusPresentation presentation_;
    QLabel* text_;
    QWidget* approvalRow_;
    QPushButton* openLoginItems_;
    QPushButton* cancelSetup_;
    QWidget* enablingRow_;
    QLabel* enablingText_;
    QPushButton* retry_;
    platform::Subscription changes_;
};

// The setup block: the status line and the "Enable Fan Control?" alert, which shows while the
// view model asks for it and goes away only when the view model clears the request.
class FanControlSetupStatusView : public QWidget {
    Q_OBJECT
public:
    FanControlSetupStatusView(FanControlViewModel& viewModel, FanControlStatusView::OpenLoginItems openLoginItems = {},
                              QWidget* parent = nullptr);
    ~FanControlSetupStatusView() override;

    FanControlStatusView* statusView() const { return status_; }
    // The alert while it is up, else null.
    QWidget* alert() const;
    QPushButton* alertCancelButton() const;
    QPushButton* alertConfirmButton() const;

private:
    void refresh();

    FanControlViewModel& viewModel_;
    FanControlStatusView* status_;
    class Alert;
    Alert* alert_;
    platform::Subscription changes_;
};

}  // namespace pelorix::views
