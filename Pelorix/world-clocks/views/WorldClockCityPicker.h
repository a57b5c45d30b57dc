#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

#include "Pelorix/world-clocks/WorldClockCityPickerModel.h"

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace pelorix::views {

// The places the search matches, as a list model over the offered places: one row a place, its
// name as the display text and its spoken form as the accessible text. It keeps its own copy of
// the places; a search only replaces the positions it shows, building nothing per place.
class WorldClockCityListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int detailRole = Qt::UserRole + 1;

    explicit WorldClockCityListModel(std::vector<WorldClockCity> cities, QObject* parent = nullptr);

    void showPositions(std::vector<std::size_t> positions);
    const WorldClockCity& city(int row) const { return cities_[shown_[std::size_t(row)]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<WorldClockCity> cities_;
    std::vector<std::size_t> shown_;
};

// Draws one offered place: its name over "zone · country code", the row under the pointer
// tinted, and a focus ring around the current row while the list has the keyboard focus.
class WorldClockCityRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list of offered places. A click picks the place that was under the pointer when the button
// went down, whatever the search did to the rows before it came up; Return or Enter picks the
// current row. The whole row is the target, the blank space right of the texts included.
class WorldClockCityListView final : public QListView {
    Q_OBJECT

public:
    explicit WorldClockCityListView(std::function<void(const WorldClockCity&)> pick, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const WorldClockCityListModel* cityModel() const;

    std::function<void(const WorldClockCity&)> pick_;
    std::optional<WorldClockCity> pressed_;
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
    QListView* cityList() const { return list_; }
    // The places shown now, in order.
    std::vector<WorldClockCity> shownCities() const;
    // Where the row of the shown place at `row` lies, in the list's viewport.
    QRect rowRect(int row) const;
    // Shown when no row is.
    const WorldClockCityPickerEmptyView* emptyView() const { return empty_; }
    bool showsEmptyState() const;

    // Closes the sheet for good (it is deleted when it was shown to be deleted on close).
    void dismiss();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSearchText(const QString& text);
    void refilter();

    WorldClockCityPickerModel model_;
    WorldClockCitySearch searchIndex_;
    std::function<void(const WorldClockCity&)> add_;
    std::function<void()> cancel_;
    QLineEdit* search_;
    QStackedWidget* pages_;
    WorldClockCityListModel* rows_;
    WorldClockCityListView* list_;
    WorldClockCityPickerEmptyView* empty_;
};

}  // namespace pelorix::views
