#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <functional>
#include <vector>

#include "Pelorix/world-clocks/WorldClockCityPickerModel.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pelorix::views {

// One offered place: its name over "zone · country code". The whole row is the button, so a
// click anywhere in it, the blank space right of the texts included, picks the place.
class WorldClockCityRow final : public QAbstractButton {
    Q_OBJECT

public:
    explicit WorldClockCityRow(WorldClockCity city, QWidget* parent = nullptr);

    const WorldClockCity& city() const { return city_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorldClockCity city_;
};

// What the picker shows when no place matches: a symbol, a title and a line of explanation.
class WorldClockCityPickerEmptyView final : public QWidget {
    Q_OBJECT

public:
    explicit WorldClockCityPickerEmptyView(QWidget* parent = nullptr);

    void showState(const WorldClockCityPickerEmptyState& state);
    const WorldClockCityPickerEmptyState& state() const { return state_; }

private:
    WorldClockCityPickerEmptyState state_;
    QLabel* title_;
    QLabel* description_;
};

// The sheet in which the user picks a place for a new world clock: a search field, the matching
// places and a Cancel button. It reports the choice through `add` and the Cancel button (or
// Escape, or closing the window) through `cancel`; it neither adds clocks nor closes itself:
// the caller's actions close it with dismiss().
class WorldClockCityPicker final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 420;

    WorldClockCityPicker(std::vector<WorldClockCity> cities, std::function<void(const WorldClockCity&)> add,
                         std::function<void()> cancel, QWidget* parent = nullptr);

    const WorldClockCityPickerModel& model() const { return model_; }
    QLineEdit* searchField() const { return search_; }
    // The rows shown now, in order.
    std::vector<WorldClockCityRow*> rows() const;
    // Shown when no row is.
    const WorldClockCityPickerEmptyView* emptyView() const { return empty_; }
    bool showsEmptyState() const;

    // Closes the sheet for good (it is deleted when it was shown to be deleted on close).
    void dismiss();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setSearchText(const QString& text);
    void rebuild();

    WorldClockCityPickerModel model_;
    std::function<void(const WorldClockCity&)> add_;
    std::function<void()> cancel_;
    QLineEdit* search_;
    QStackedWidget* pages_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    WorldClockCityPickerEmptyView* empty_;
};

}  // namespace pelorix::views
