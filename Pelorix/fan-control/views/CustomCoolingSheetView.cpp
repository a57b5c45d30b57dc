/*
 * Lays out the custom cooling sheet once, then redraws it from a presentation that refresh makes
 * anew on each view model change. User edits travel the other way: widget signals call the edit
 * functions with the ID of the fan on show, and the widgets are set again on the next refresh.
 * Writing state into a widget must therefore not count as an edit, which the choice of signals and
 * the signal blockers ensure. Notices, fan buttons and sensor rows are rebuilt only when their
 * data differs from the copy last shown.
 */
#include "Pelorix/fan-control/views/CustomCoolingSheetView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "Pelorix/fan-control/FanControlStatusPresentation.h"
#include "Pelorix/fan-control/views/FanControlStyle.h"
#include "Pelorix/fan-control/views/FanCurvePreviewView.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

namespace {

using Presentation = CustomCoolingSheetPresentation;
namespace texts = custom_cooling_texts;

constexpr int sheetWidth = 480;
constexpr int rpmFieldWidth = 82;
constexpr int placeholderMinimumHeight = 120;

// setText moves the cursor to the end, so text that already matches is left alone. Typing "25" in
// the middle of a field comes back from the draft as the same text and keeps the cursor in place.
void setTextKeepingCursor(QLineEdit& field, const std::string& text) {
    auto value = QString::fromStdString(text);
    if (field.text() != value) field.setText(value);
}

// Returns the widget and hands its layout out through the reference, for the caller to fill. A
// negative spacing keeps the style's default, while 0 really means no gap.
QWidget* row(QWidget* parent, QHBoxLayout*& layout, int spacing = -1) {
    auto* widget = new QWidget(parent);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    return widget;
}

QWidget* column(QWidget* parent, QVBoxLayout*& layout, int spacing) {
    auto* widget = new QWidget(parent);
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// A temperature column: its label, then a field with the label as placeholder and the unit.
QWidget* temperatureColumn(QWidget* parent, std::string_view label, QLineEdit*& field) {
    QVBoxLayout* layout;
    auto* widget = column(parent, layout, 6);
    auto* title = new QLabel(qText(label), widget);
    title->setFont(calloutFont());
    layout->addWidget(title);
    QHBoxLayout* fieldRow;
    auto* fieldLine = row(widget, fieldRow);
    field = new QLineEdit(fieldLine);
    field->setPlaceholderText(qText(label));
    field->setFont(withMonospacedDigits(field->font()));
    fieldRow->addWidget(field, 1);
    auto* unit = new QLabel(QStringLiteral("°C"), fieldLine);
    setSecondaryStyle(*unit);
    fieldRow->addWidget(unit);
    layout->addWidget(fieldLine);
    return widget;
}

}  // namespace

CustomCoolingSheetView::CustomCoolingSheetView(FanControlViewModel& viewModel, std::string locale, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), locale_(std::move(locale)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The contents sit in an inner widget so that refresh can hide the sheet without touching the
    // visibility of the view itself, which its host controls.
    content_ = new QWidget(this);
    content_->setFixedWidth(sheetWidth);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    outer->addWidget(content_);

    buildHeader(layout);
    buildFanEditor(layout);
    buildFooter(layout);

    // The build steps must come first, since refresh uses the widgets they create. The direct call
    // shows the state that exists before the first change arrives.
    changes_ = viewModel_.observeChanges([this] { refresh(); });
    refresh();
}

void CustomCoolingSheetView::buildHeader(QVBoxLayout* layout) {
    QVBoxLayout* header;
    auto* headerBox = column(content_, header, 6);
    auto* title = new QLabel(qText(texts::title), headerBox);
    title->setFont(titleFont());
    header->addWidget(title);
    status_ = secondaryLabel(calloutFont(), headerBox);
    header->addWidget(status_);
    // Starts empty; refresh fills this box through noticeLayout_ and hides it while there are no
    // notices.
    noticeBox_ = column(headerBox, noticeLayout_, 6);
    header->addWidget(noticeBox_);
    layout->addWidget(headerBox);

    QHBoxLayout* pickerRow;
    fanPicker_ = row(content_, pickerRow, 0);
    pickerRow->addWidget(new QLabel(qText(texts::fanPicker), fanPicker_));
    pickerRow->addSpacing(8);
    fanGroup_ = new QButtonGroup(fanPicker_);
    fanGroup_->setExclusive(true);
    pickerRow->addStretch();
    fanPicker_->setAccessibleName(qText(texts::fanPicker));
    // The buttons come and go with the fan list, so the group is connected once and the fan is
    // read from the clicked button's property. buttonClicked is not emitted by setChecked, so
    // applyFanPicker selects a button without reporting a choice.
    connect(fanGroup_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        custom_cooling_edits::selectFan(viewModel_, button->property("fanID").toString().toStdString());
    });
    layout->addWidget(fanPicker_);
}

void CustomCoolingSheetView::buildFanEditor(QVBoxLayout* layout) {
    QVBoxLayout* editor;
    editor_ = column(content_, editor, 14);

    QHBoxLayout* controlRow;
    auto* controlLine = row(editor_, controlRow);
    controlRow->addWidget(new QLabel(qText(texts::control), controlLine));
    controlPicker_ = new QComboBox(controlLine);
    controlPicker_->addItem(qText(texts::fixedRPM));
    controlPicker_->addItem(qText(texts::temperatureCurve));
    controlPicker_->setAccessibleName(qText(texts::control));
    controlRow->addWidget(controlPicker_);
    controlRow->addStretch();
    editor->addWidget(controlLine);
    // activated is emitted for a user's choice and not for setCurrentIndex, so applyEditor can set
    // the mode without writing it back. Index 0 is the fixed speed and 1 the curve, in the order
    // the items were added; applyEditor relies on the same numbers.
    connect(controlPicker_, &QComboBox::activated, this, [this](int index) {
        custom_cooling_edits::setMode(viewModel_, editedFanID(),
                                      index == 1 ? CustomFanDraft::Mode::curve : CustomFanDraft::Mode::manual);
    });

    // Fixed speed: slider, field and unit, then the range caption.
    QVBoxLayout* fixed;
    fixedEditor_ = column(editor_, fixed, 6);
    QHBoxLayout* speedRow;
    auto* speedLine = row(fixedEditor_, speedRow, 14);
    slider_ = new QSlider(Qt::Horizontal, speedLine);
    slider_->setSingleStep(1);
    speedRow->addWidget(slider_, 1);
    rpmField_ = new QLineEdit(speedLine);
    rpmField_->setPlaceholderText(qText(texts::rpm));
    rpmField_->setFixedWidth(rpmFieldWidth);
    rpmField_->setFont(withMonospacedDigits(rpmField_->font()));
    speedRow->addWidget(rpmField_);
    auto* unit = new QLabel(qText(texts::rpm), speedLine);
    setSecondaryStyle(*unit);
    speedRow->addWidget(unit);
    fixed->addWidget(speedLine);
    rangeCaption_ = secondaryLabel(fanControlCaptionFont(), fixedEditor_);
    fixed->addWidget(rangeCaption_);
    editor->addWidget(fixedEditor_);
    // valueChanged is also emitted when code moves the slider, unlike the other editor signals
    // used here, so applyFixedSpeed has to block it.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { custom_cooling_edits::moveSlider(viewModel_, editedFanID(), value); });
    // textEdited reports typing but not setText, so showing the draft does not start another edit.
    // The raw text is passed on, even when it is empty or half typed.
    connect(rpmField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        custom_cooling_edits::setRPMText(viewModel_, editedFanID(), text.toStdString());
    });

    // Curve: source menu, hint, the two temperatures, the preview and the footnote.
    QVBoxLayout* curve;
    curveEditor_ = column(editor_, curve, 14);
    QHBoxLayout* sourceRow;
    auto* sourceLine = row(curveEditor_, sourceRow);
    sourceRow->addWidget(new QLabel(qText(texts::controlSensor), sourceLine));
    sourceMenu_ = new QComboBox(sourceLine);
    // An item model lets single rows be bold or impossible to choose. applyCurve casts the menu's
    // model back to this type without a check, so the type must stay the same in both places.
    sourceMenu_->setModel(new QStandardItemModel(sourceMenu_));
    sourceMenu_->setAccessibleName(qText(texts::controlSensor));
    sourceRow->addWidget(sourceMenu_, 1);
    curve->addWidget(sourceLine);
    // itemData reads the user role by default, the role in which applyCurve stores the sensor's
    // identifier; the row's text is for display only.
    connect(sourceMenu_, &QComboBox::activated, this, [this](int index) {
        custom_cooling_edits::setSource(viewModel_, editedFanID(),
                                        sourceMenu_->itemData(index).toString().toStdString());
    });
    auto* hint = secondaryLabel(fanControlCaptionFont(), curveEditor_);
    hint->setText(qText(texts::sourceHint));
    curve->addWidget(hint);
    QHBoxLayout* temperatures;
    auto* temperatureLine = row(curveEditor_, temperatures, 24);
    temperatures->setAlignment(Qt::AlignTop);
    temperatures->addWidget(temperatureColumn(temperatureLine, texts::startLabel, startField_), 1);
    temperatures->addWidget(temperatureColumn(temperatureLine, texts::fullSpeedLabel, fullField_), 1);
    curve->addWidget(temperatureLine);
    connect(startField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        custom_cooling_edits::setStartTemperature(viewModel_, editedFanID(), text.toStdString());
    });
    connect(fullField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        custom_cooling_edits::setFullSpeedTemperature(viewModel_, editedFanID(), text.toStdString());
    });
    preview_ = new FanCurvePreviewView(curveEditor_);
    curve->addWidget(preview_);
    // Takes the preview's place while there is no curve or range to draw; applyCurve shows exactly
    // one of the two.
    previewPlaceholder_ = secondaryLabel(calloutFont(), curveEditor_);
    previewPlaceholder_->setText(qText(texts::previewPlaceholder));
    previewPlaceholder_->setAlignment(Qt::AlignCenter);
    previewPlaceholder_->setMinimumHeight(placeholderMinimumHeight);
    curve->addWidget(previewPlaceholder_);
    auto* footnote = secondaryLabel(fanControlCaptionFont(), curveEditor_);
    footnote->setText(qText(texts::curveFootnote));
    curve->addWidget(footnote);
    editor->addWidget(curveEditor_);

    layout->addWidget(editor_);
}

void CustomCoolingSheetView::buildFooter(QVBoxLayout* layout) {
    failure_ = secondaryLabel(calloutFont(), content_);
    layout->addWidget(failure_);
    retry_ = new QPushButton(qText(fan_control_texts::retryRestoring), content_);
    layout->addWidget(retry_, 0, Qt::AlignLeft);
    // The button is visible only together with a failure text, and whether it can be pressed is
    // decided separately in refresh.
    connect(retry_, &QPushButton::clicked, this,
            [this] { fan_control_actions::retryRestoringSystemControl(viewModel_); });
    message_ = secondaryLabel(fanControlCaptionFont(), content_);
    layout->addWidget(message_);

    QHBoxLayout* buttons;
    auto* buttonRow = row(content_, buttons);
    buttons->addStretch();
    progress_ = smallProgressIndicator(buttonRow);
    progress_->setAccessibleName(qText(texts::applying));
    buttons->addWidget(progress_);
    cancel_ = new QPushButton(qText(texts::cancel), buttonRow);
    confirm_ = new QPushButton(qText(texts::confirm), buttonRow);
    // A default button answers Return only inside a dialog; keyPressEvent handles the key when the
    // sheet is hosted elsewhere.
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addWidget(buttonRow);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });
}

// Finds the button by the identifier stored on it; null when no button currently stands for that
// fan. The pointer lasts only until the fan options change, as applyFanPicker then deletes the
// buttons.
QAbstractButton* CustomCoolingSheetView::fanPickerButton(const std::string& fanID) const {
    for (auto* button : fanGroup_->buttons()) {
        if (button->property("fanID").toString().toStdString() == fanID) return button;
    }
    return nullptr;
}

// The signal handlers call this when an edit happens, not when they are connected, so an edit goes
// to the fan on show at that moment. Empty while there is no editor.
std::string CustomCoolingSheetView::editedFanID() const {
    return presentation_.editor ? presentation_.editor->fan.id : std::string();
}

void CustomCoolingSheetView::refresh() {
    // Read before the presentation is replaced, so the end of refresh can tell a sheet that has
    // just opened from one that was already open.
    bool wasShown = presentation_.isShown;
    presentation_ = Presentation::make(viewModel_);
    content_->setVisible(presentation_.isShown);
    // A hidden sheet keeps its old widget contents and its shown copies; the next refresh that
    // shows it compares against those copies and catches up.
    if (!presentation_.isShown) return;

    showText(*status_, QString::fromStdString(presentation_.statusText));
    if (presentation_.notices != shownNotices_) {
        // takeAt gives up the layout item but not its label, and deleting the item does not delete
        // the widget, so both are deleted here. The loop ends when takeAt returns null on the
        // empty layout.
        while (auto* item = noticeLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& notice : presentation_.notices) {
            auto* label = secondaryLabel(fanControlCaptionFont(), noticeBox_);
            label->setText(QString::fromStdString(notice));
            noticeLayout_->addWidget(label);
        }
        // Must follow the rebuild, or the next refresh would compare against outdated notices and
        // build the labels again.
        shownNotices_ = presentation_.notices;
    }
    noticeBox_->setVisible(!presentation_.notices.empty());

    applyFanPicker();
    applyEditor();

    showText(*failure_, QString::fromStdString(presentation_.failureText.value_or(std::string())));
    // Whether there is a failure text decides if the button is shown, so text and button appear
    // and disappear together.
    retry_->setVisible(presentation_.failureText.has_value());
    retry_->setEnabled(presentation_.retryEnabled);
    showText(*message_, QString::fromStdString(presentation_.messageLine.value_or(std::string())));
    progress_->setVisible(presentation_.isApplyingCustom);
    cancel_->setEnabled(presentation_.cancelEnabled);
    confirm_->setEnabled(presentation_.confirmEnabled);

    // Focus moves only when the sheet opens; doing it on each refresh would pull the user out of a
    // field while typing. It waits until applyEditor has set the visibility, because isVisible is
    // false while the picker or one of its parents is hidden.
    if (!wasShown && controlPicker_->isVisible()) controlPicker_->setFocus();
}

void CustomCoolingSheetView::applyFanPicker() {
    fanPicker_->setVisible(presentation_.showsFanPicker);
    fanPicker_->setEnabled(!presentation_.isEditorLocked);
    if (presentation_.fanOptions != shownFanOptions_) {
        // buttons() returns a copy of the list, so removing buttons from the group does not
        // disturb the loop. Deleting a button also takes it out of the row's layout, which leaves
        // the label, the spacing and the stretch.
        for (auto* button : fanGroup_->buttons()) {
            fanGroup_->removeButton(button);
            delete button;
        }
        auto* pickerRow = static_cast<QHBoxLayout*>(fanPicker_->layout());
        // Counts up with each button: the first goes to 2, the second to 3, and the stretch stays
        // behind them, keeping the buttons to the left.
        int position = 2;  // after the label and its spacing
        for (const auto& option : presentation_.fanOptions) {
            auto* button = new QToolButton(fanPicker_);
            button->setText(QString::fromStdString(option.name));
            button->setCheckable(true);
            button->setProperty("fanID", QString::fromStdString(option.id));
            fanGroup_->addButton(button);
            pickerRow->insertWidget(position++, button);
        }
        shownFanOptions_ = presentation_.fanOptions;
    }
    // Runs even when the options are unchanged, so the selection follows the view model: a click
    // it did not accept is undone at the next refresh.
    for (auto* button : fanGroup_->buttons()) {
        button->setChecked(button->property("fanID").toString().toStdString() == presentation_.selectedFanID);
    }
}

void CustomCoolingSheetView::applyEditor() {
    const auto& editor = presentation_.editor;
    editor_->setVisible(editor.has_value());
    // Without an editor the hidden controls keep their last values, and editedFanID returns an
    // empty string.
    if (!editor) return;
    editor_->setEnabled(!presentation_.isEditorLocked);
    controlPicker_->setCurrentIndex(editor->draft.mode == CustomFanDraft::Mode::curve ? 1 : 0);
    // The parts present in the presentation decide which editor shows, not the picker's index. A
    // part that is absent is hidden and not filled in.
    fixedEditor_->setVisible(editor->fixedSpeed.has_value());
    curveEditor_->setVisible(editor->curve.has_value());
    if (editor->fixedSpeed) applyFixedSpeed(*editor);
    if (editor->curve) applyCurve(*editor);
}

void CustomCoolingSheetView::applyFixedSpeed(const Presentation::FanEditor& editor) {
    const auto& fixed = *editor.fixedSpeed;
    slider_->setVisible(fixed.showsSlider);
    {
        // setRange pulls the current value into the new range: a slider at 5000 given 1000...4000
        // jumps to 4000. Unblocked, that jump and the setValue after it would reach moveSlider as
        // if the user had dragged it. The block ends with this scope.
        QSignalBlocker quiet(slider_);
        slider_->setRange(int(fixed.range.lower), int(fixed.range.upper));
        slider_->setValue(int(fixed.sliderValue));
    }
    slider_->setAccessibleName(QString::fromStdString(fixed.sliderAccessibilityLabel));
    rpmField_->setAccessibleName(QString::fromStdString(fixed.fieldAccessibilityLabel));
    // The field shows the draft's text and not the slider's value, so a number that is only half
    // typed is not replaced.
    setTextKeepingCursor(*rpmField_, editor.draft.rpm);
    rangeCaption_->setText(QString::fromStdString(fixed.caption));
}

void CustomCoolingSheetView::applyCurve(const Presentation::FanEditor& editor) {
    const auto& curve = *editor.curve;
    // Rebuilding only on a real change leaves the rows, and a popup that may be open, alone during
    // other refreshes such as a new temperature.
    if (curve.sourceOptions != shownSources_) {
        QSignalBlocker quiet(sourceMenu_);
        auto* model = static_cast<QStandardItemModel*>(sourceMenu_->model());
        model->clear();
        for (const auto& option : curve.sourceOptions) {
            auto* item = new QStandardItem(QString::fromStdString(option.text));
            // The user role holds the identifier that the menu's handler reads back when a row is
            // chosen.
            item->setData(QString::fromStdString(option.id), Qt::UserRole);
            if (option.kind == Presentation::SourceOption::Kind::section) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // With both flags cleared the row still appears in the list but cannot be picked.
            if (!option.selectable) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            model->appendRow(item);
        }
        shownSources_ = curve.sourceOptions;
    }
    // Options and rows were added in the same order, so an option's index is also its row. Section
    // rows are passed over even if their identifier equals the selected one. Without a match this
    // loop leaves the current row as it is.
    for (std::size_t index = 0; index < curve.sourceOptions.size(); ++index) {
        const auto& option = curve.sourceOptions[index];
        if (option.kind != Presentation::SourceOption::Kind::section && option.id == curve.selectedSourceID) {
            QSignalBlocker quiet(sourceMenu_);
            sourceMenu_->setCurrentIndex(int(index));
            break;
        }
    }
    setTextKeepingCursor(*startField_, editor.draft.curveDraft.startTemperature);
    setTextKeepingCursor(*fullField_, editor.draft.curveDraft.fullSpeedTemperature);
    startField_->setAccessibleName(QString::fromStdString(curve.startAccessibilityLabel));
    fullField_->setAccessibleName(QString::fromStdString(curve.fullSpeedAccessibilityLabel));
    // Drawing needs both a curve and a range; with either missing the placeholder shows and the
    // preview keeps its previous data while hidden.
    bool previews = curve.previewCurve && curve.previewRange;
    if (previews) preview_->setCurve(*curve.previewCurve, *curve.previewRange, curve.currentTemperature, locale_);
    preview_->setVisible(previews);
    previewPlaceholder_->setVisible(!previews);
}

// The Escape key arrives here without passing the button, so the enabled state is checked again.
// The sheet is not closed here: it disappears when a refresh finds it no longer shown.
void CustomCoolingSheetView::cancel() {
    if (presentation_.isShown && presentation_.cancelEnabled) viewModel_.cancelCustomCooling();
}

// Return and Enter take this path as well, so neither key can apply settings while the confirm
// button is disabled.
void CustomCoolingSheetView::confirm() {
    if (presentation_.isShown && presentation_.confirmEnabled) fan_control_actions::applyCustomCooling(viewModel_);
}

// Receives the keys that the focused child did not handle. Escape, Return and Enter stop here even
// when cancel or confirm does nothing, so they do not go on to a parent widget; other keys take
// Qt's usual path.
void CustomCoolingSheetView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: cancel(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: confirm(); return;
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace pelorix::views
