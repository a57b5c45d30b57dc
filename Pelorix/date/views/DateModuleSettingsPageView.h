#pragma once

#include <QFrame>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Pelorix/date/DateModuleSettingsPage.h"
#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/world-clocks/WorldClockAstronomy.h"
#include "platform/Subscription.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace pelorix::views {

class ModulePlacementRow;
class WorldClockCityPicker;
class DateModuleSettingsPageView;

// The handle at the end of a world-clock row: dragging it three points or more reorders.
class WorldClockDragHandle final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 28;
    static constexpr int minimumDistance = 3;

    // Locations are in the page's coordinates.
    struct Callbacks {
        std::function<void(QPointF)> changed;
        std::function<void()> ended;
    };
    WorldClockDragHandle(Callbacks callbacks, QWidget* parent = nullptr);

    bool isDragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Callbacks callbacks_;
    QPointF pressedAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};

// One world clock: a 44-point summary line (name, zone, time, menu-bar mark, drag handle) that
// expands into an editor for the display name and the menu-bar switch. The summary line takes
// the keyboard: Space or Return expands or collapses it and the menu key opens the row's menu;
// assistive tools find the row's moves, reset and removal among its actions.
class WorldClockRowView final : public QFrame {
    Q_OBJECT

public:
    WorldClockRowView(DateModuleSettingsPageView& page, const platform::Uuid& id, QWidget* parent = nullptr);

    const platform::Uuid& clockID() const { return id_; }
    // Draws the row from the clock's current record, the page's state and the instant.
    void refresh(const WorldClock& clock, Instant now);
    void refreshDragFeedback();

    QWidget* summary() const { return summary_; }
    QLabel* displayLabel() const { return label_; }
    QLabel* subtitle() const { return subtitle_; }
    QLabel* timeText() const { return time_; }
    QWidget* editor() const { return editor_; }
    QLineEdit* displayNameField() const { return nameField_; }
    QCheckBox* menuBarSwitch() const { return menuBarSwitch_; }
    QLabel* hiddenDateExplanation() const { return hiddenExplanation_; }
    WorldClockDragHandle* dragHandle() const { return handle_; }
    // The row's context menu as it would open now.
    std::unique_ptr<class QMenu> makeContextMenu();
    void toggleExpanded();
    bool isExpanded() const;
    // The actions assistive tools offer for the row beside pressing it, in order.
    QStringList accessibilityActionNames() const;
    void performAccessibilityAction(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DateModuleSettingsPageView& page_;
    platform::Uuid id_;
    QWidget* summary_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* dayOffset_ = nullptr;
    QLabel* menuBarMark_ = nullptr;
    WorldClockDragHandle* handle_ = nullptr;
    QWidget* editor_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QCheckBox* menuBarSwitch_ = nullptr;
    QLabel* hiddenExplanation_ = nullptr;
};

// The date module's settings page: Menu Bar, World Clocks, Calendar Popover and Calendar
// Visibility. It follows every change the preferences and the calendar model publish, and owns
// the undo steps of its world-clock moves and removals, which the Edit menu's Undo and Redo reach.
class DateModuleSettingsPageView final : public QWidget {
    Q_OBJECT

public:
    explicit DateModuleSettingsPageView(std::unique_ptr<DateModuleSettingsPage> page, QWidget* parent = nullptr);
    ~DateModuleSettingsPageView() override;

    DateModuleSettingsPage& page() { return *page_; }

    ModulePlacementRow* placementRow() const { return placementRow_; }
    QLabel* worldClocksEmptyText() const { return worldClocksEmpty_; }
    QPushButton* addWorldClockButton() const { return addButton_; }
    std::vector<WorldClockRowView*> worldClockRows() const;
    WorldClockRowView* worldClockRow(const platform::Uuid& id) const;
    QCheckBox* tomorrowToggle() const { return tomorrowToggle_; }
    QComboBox* tomorrowPicker() const { return tomorrowPicker_; }
    QWidget* calendarVisibility() const { return calendarVisibility_; }
    WorldClockCityPicker* cityPicker() const;

    // Redraws everything from the preferences and the model, now.
    void refresh();
    void refreshDragFeedback();
    // The rows' rectangles in page coordinates, as the drag sees them.
    void reportRowFrames();
    void presentCityPicker();

public slots:
    void undo();
    void redo();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRefresh();
    void refreshWorldClocks();
    void refreshCalendarPopover();
    void refreshCalendarVisibility();

    std::unique_ptr<DateModuleSettingsPage> page_;
    ModulePlacementRow* placementRow_ = nullptr;
    QLabel* worldClocksEmpty_ = nullptr;
    QVBoxLayout* worldClockList_ = nullptr;
    std::map<platform::Uuid, WorldClockRowView*> rows_;
    QPushButton* addButton_ = nullptr;
    QCheckBox* tomorrowToggle_ = nullptr;
    QComboBox* tomorrowPicker_ = nullptr;
    QWidget* calendarVisibility_ = nullptr;
    QVBoxLayout* calendarVisibilityLayout_ = nullptr;
    QPointer<WorldClockCityPicker> cityPicker_;
    QTimer* clockTimer_ = nullptr;
    bool refreshScheduled_ = false;
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace pelorix::views

namespace pelorix::views {

// The page as the settings window hosts it.
std::shared_ptr<ModuleViewContent> makeDateSettingsContent(std::unique_ptr<DateModuleSettingsPage> page);

// Opens the destination's first desktop settings panel, trying no other; nothing where the
// desktop has none (calendar access needs no permission here).
void openFirstSystemSettingsPanel(SystemSettingsDestination destination);

}  // namespace pelorix::views
