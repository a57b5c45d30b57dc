#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "Pelorix/network/NetworkIndicatorCoordinator.h"
#include "platform/Clipboard.h"
#include "platform/Subscription.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pelorix::views {

class HoverRevealed;
class NetworkHeroStageView;
class NetworkStatusLine;
class TopProcessesSection;
class WiFiSignalBars;

// The network popover: the hero with the window peaks and the history-window menu, the top
// processes, the Wi-Fi and Internet sections while their features are on, and the connections
// with their local addresses. Everything is rebuilt from each published feature state; the
// actions go back to the coordinator. Escape closes it. With reduce motion the hero draws still
// pictures and revealed controls appear at once, so no frame timer runs.
class NetworkPopoverView final : public QWidget, public ReduceMotionFollowing {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(NetworkThroughputHistoryWindow)> selectHistoryWindow;
        std::function<void(WiFiDetailsRecoveryAction)> performWiFiDetailsRecoveryAction;
        std::function<void()> dismiss;
    };

    NetworkPopoverView(NetworkSpeedViewModel& viewModel, double maximumContentHeight, Actions actions,
                       platform::Clipboard& clipboard, QWidget* parent = nullptr);
    // The popover as the network module opens it: over the coordinator, following its maximum height.
    static NetworkPopoverView* make(NetworkIndicatorCoordinator& coordinator, std::function<void()> dismiss,
                                    platform::Clipboard& clipboard);

    void setMaximumContentHeight(double height);
    void setReduceMotion(bool reduceMotion) override;

    NetworkHeroStageView* heroStage() const { return hero_; }
    TopProcessesSection* topProcesses() const { return topProcesses_; }
    QWidget* wifiSection() const { return wifiSection_; }
    QWidget* internetSection() const { return internetSection_; }
    QComboBox* historyWindowMenu() const { return windowMenu_; }
    const HoverRevealed& historyWindowReveal() const { return *windowReveal_; }
    QWidget* peaksRow() const { return peaksRow_; }
    QPushButton* wifiRecoveryButton() const { return wifiRecovery_; }
    WiFiSignalBars* wifiSignalBars() const { return signalBars_; }
    QWidget* connectionsArea() const { return connectionsArea_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const NetworkSpeedFeatureState& feature);
    void applyWiFi(const WiFiDetailsState& state);
    void applyInternet(const PublicNetworkStatusState& state);
    void applyConnections(const NetworkSpeedFeatureState& feature);

    NetworkSpeedViewModel& viewModel_;
    double maximumContentHeight_;
    bool reduceMotion_ = false;
    Actions actions_;
    platform::Clipboard& clipboard_;

    NetworkHeroStageView* hero_ = nullptr;
    QWidget* peaksRow_ = nullptr;
    QLabel* downloadPeak_ = nullptr;
    QLabel* uploadPeak_ = nullptr;
    QComboBox* windowMenu_ = nullptr;
    HoverRevealed* windowReveal_ = nullptr;
    TopProcessesSection* topProcesses_ = nullptr;

    QWidget* wifiSection_ = nullptr;
    QWidget* wifiDivider_ = nullptr;
    NetworkStatusLine* wifiStatus_ = nullptr;
    QWidget* wifiReadings_ = nullptr;
    QLabel* wifiName_ = nullptr;
    WiFiSignalBars* signalBars_ = nullptr;
    QLabel* wifiSignal_ = nullptr;
    QLabel* wifiBand_ = nullptr;
    QLabel* wifiGuidance_ = nullptr;
    QPushButton* wifiRecovery_ = nullptr;
    std::optional<WiFiDetailsRecoveryAction> wifiRecoveryAction_;

    QWidget* internetSection_ = nullptr;
    QWidget* internetDivider_ = nullptr;
    NetworkStatusLine* internetStatus_ = nullptr;
    QWidget* internetReadings_ = nullptr;
    QLabel* connectivity_ = nullptr;
    QLabel* publicAddress_ = nullptr;
    QLabel* internetGuidance_ = nullptr;

    QWidget* connectionsArea_ = nullptr;
    NetworkStatusLine* connectionsStatus_ = nullptr;
    QScrollArea* connectionsScroll_ = nullptr;
    std::optional<NetworkInterfaceDetailsPresentation> shownConnections_;

    platform::Subscription subscription_;
    platform::Subscription heightSubscription_;
};

}  // namespace pelorix::views
