#pragma once

#include <QWidget>
#include <vector>

#include "Pelorix/fan-control/CustomCoolingSheetPresentation.h"
#include "Pelorix/fan-control/FanControlViewModel.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace pelorix::views {

class FanCurvePreviewView;

// The editor of the Custom cooling preset: per fan a fixed speed or a temperature curve with its
// preview, applied together with Confirm (Return) or dropped with Cancel (Escape). Everything it
// shows lives in the view model; edits rewrite single fields of the view model's draft. Its
// content shows only while the view model has a draft and the editor is open.
class CustomCoolingSheetView : public QWidget {
    Q_OBJECT
public:
    // `locale` is the user's locale, in which the preview speaks its temperatures.
    CustomCoolingSheetView(FanControlViewModel& viewModel, std::string locale, QWidget* parent = nullptr);

    const CustomCoolingSheetPresentation& presentation() const { return presentation_; }
    // The presenting window must refuse to close from its side while Custom applies.
    bool allowsInteractiveDismissal() const { return !presentation_.isApplyingCustom; }

    QWidget* content() const { return content_; }
    QWidget* fanPicker() const { return fanPicker_; }
    QAbstractButton* fanPickerButton(const std::string& fanID) const;
    QWidget* fanEditor() const { return editor_; }
    QComboBox* controlPicker() const { return controlPicker_; }
    QWidget* fixedSpeedEditor() const { return fixedEditor_; }
    QSlider* speedSlider() const { return slider_; }
    QLineEdit* speedField() const { return rpmField_; }
    QLabel* rangeCaption() const { return rangeCaption_; }
    QWidget* curveEditor() const { return curveEditor_; }
    QComboBox* sourceMenu() const { return sourceMenu_; }
    QLineEdit* startField() const { return startField_; }
    QLineEdit* fullSpeedField() const { return fullField_; }
    FanCurvePreviewView* preview() const { return preview_; }
    QLabel* previewPlaceholder() const { return previewPlaceholder_; }
    QLabel* failureLabel() const { return failure_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* messageLabel() const { return message_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void buildFanEditor(QVBoxLayout* layout);
    void buildFooter(QVBoxLayout* layout);
    void refresh();
    void applyFanPicker();
    void applyEditor();
    void applyFixedSpeed(const CustomCoolingSheetPresentation::FanEditor& editor);
    void applyCurve(const CustomCoolingSheetPresentation::FanEditor& editor);
    void cancel();
    void confirm();
    std::string editedFanID() const;

    FanControlViewModel& viewModel_;
    std::string locale_;
    CustomCoolingSheetPresentation presentation_;

    QWidget* content_;
    QLabel* status_;
    QWidget* noticeBox_;
    QVBoxLayout* noticeLayout_;
    std::vector<std::string> shownNotices_;
    QWidget* fanPicker_;
    QButtonGroup* fanGroup_;
    std::vector<CustomCoolingSheetPresentation::FanOption> shownFanOptions_;
    QWidget* editor_;
    QComboBox* controlPicker_;
    QWidget* fixedEditor_;
    QSlider* slider_;
    QLineEdit* rpmField_;
    QLabel* rangeCaption_;
    QWidget* curveEditor_;
    QComboBox* sourceMenu_;
    std::vector<CustomCoolingSheetPresentation::SourceOption> shownSources_;
    QLineEdit* startField_;
    QLineEdit* fullField_;
    FanCurvePreviewView* preview_;
    QLabel* previewPlaceholder_;
    QLabel* failure_;
    QPushButton* retry_;
    QLabel* message_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    platform::Subscription changes_;
};

}  // namespace pelorix::views
