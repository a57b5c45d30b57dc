#include "Pelorix/settings/views/SettingsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "platform/views/QtMenuBuilder.h"

namespace pelorix::views {

namespace {

// The main menu's key equivalents are already application-wide shortcuts; the same keys on this
// window's menu bar would make Qt see two matching shortcuts and run neither. The bar only shows
// them, in the menu's shortcut column.
void showShortcutsWithoutClaimingThem(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) showShortcutsWithoutClaimingThem(*submenu);
        if (action->shortcut().isEmpty()) continue;
        action->setText(action->text() + QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText));
        action->setShortcut(QKeySequence());
    }
}

QMenuBar* makeMenuBar(const platform::Menu& mainMenu, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    for (const auto& item : mainMenu.items) {
        if (item.kind != platform::MenuItem::Kind::submenu || !item.submenu) continue;
        QMenu* menu = platform::views::makeQMenu(*item.submenu, bar);
        menu->setTitle(item.title.empty() ? QStringLiteral("Pelorix") : QString::fromStdString(item.title));
        showShortcutsWithoutClaimingThem(*menu);
        bar->addMenu(menu);
    }
    return bar;
}

// An attached popover or a menu holds the keyboard and stays above every window, so Settings
// closes them before it shows. Each closes as it would on a click outside: its owner hears of it.
void closeOpenPopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) return;  // it would not close
    }
}

}  // namespace

SettingsWindowTintView::SettingsWindowTintView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor SettingsWindowTintView::tintColor() const { return sRGBColor(settingsWindowTint(isDarkAppearance(palette()))); }

void SettingsWindowTintView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), tintColor());
}

void SettingsWindowTintView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

SettingsWindowGlass::SettingsWindowGlass(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    // The opaque base: the window colour of the current appearance.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    tint_ = new SettingsWindowTintView(this);
    content_->setParent(this);
    tint_->lower();
}

void SettingsWindowGlass::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    tint_->setGeometry(rect());
    content_->setGeometry(rect());
}

SettingsWindow::SettingsWindow(SettingsWindowController& controller, SettingsSidebarView::PageSources sources,
                               const platform::Menu* mainMenu, std::function<void()> willClose)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      willClose_(std::move(willClose)) {
    setWindowTitle(QStringLiteral("Pelorix Settings"));
    setObjectName(QStringLiteral("SettingsWindow"));
    setFixedSize(width, height);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (mainMenu) outer->setMenuBar(makeMenuBar(*mainMenu, this));
    sidebar_ = new SettingsSidebarView(controller, std::move(sources));
    glass_ = new SettingsWindowGlass(sidebar_, this);
    outer->addWidget(glass_, 1);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && willClose_) willClose_();
}

SettingsWindowPresenter::SettingsWindowPresenter(SettingsWindowController& controller,
                                                 SettingsSidebarView::PageSources sources,
                                                 std::optional<platform::Menu> mainMenu)
    : window_(new SettingsWindow(controller, std::move(sources), mainMenu ? &*mainMenu : nullptr,
                                 [&controller] { controller.windowWillClose(); })) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window_->move(area.center() - QPoint(SettingsWindow::width / 2, SettingsWindow::height / 2));
    }
}

// The window may be closing this very moment (the controller lets go of it from its close
// event): it is deleted once that event is over.
SettingsWindowPresenter::~SettingsWindowPresenter() {
    if (window_) {
        window_->hide();
        window_->deleteLater();
    }
}

bool SettingsWindowPresenter::isVisible() const { return window_ && window_->isVisible(); }

void SettingsWindowPresenter::bringToFront() {
    if (!window_) return;
    closeOpenPopups();
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->sidebarView()->focusSelectedPage();
}

SettingsWindowController::WindowFactory SettingsWindowPresenter::factory(
    std::function<SettingsSidebarView::PageSources()> sources, std::function<platform::Menu()> mainMenu) {
    return [sources = std::move(sources), mainMenu = std::move(mainMenu)](SettingsWindowController& controller) {
        return std::make_unique<SettingsWindowPresenter>(
            controller, sources ? sources() : SettingsSidebarView::PageSources{},
            mainMenu ? std::optional(mainMenu()) : std::nullopt);
    };
}

}  // namespace pelorix::views
