#include "Pelorix/settings/views/PlainSettingsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Pelorix/modules/ModuleDisplayName.h"
#include "platform/views/QtMenuBuilder.h"

namespace pelorix::views {

namespace {

QString titleOf(const SettingsPage& page) {
    switch (page.kind) {
        case SettingsPage::Kind::general: return QStringLiteral("General");
        case SettingsPage::Kind::about: return QStringLiteral("About");
        case SettingsPage::Kind::module: return QString::fromUtf8(moduleDisplayName(page.module).data());
    }
    return {};
}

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

QLabel* centredText(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PlainSettingsWindow::PlainSettingsWindow(AboutPageFactory makeAboutPage, const platform::Menu* mainMenu)
    : QWidget(nullptr, Qt::Tool), makeAboutPage_(std::move(makeAboutPage)) {
    setWindowTitle(QStringLiteral("Pelorix Settings"));
    setObjectName(QStringLiteral("SettingsWindow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (mainMenu) {
        // The desktop has no global menu bar: the main menu lives on this window.
        auto* bar = new QMenuBar(this);
        for (const auto& item : mainMenu->items) {
            if (item.kind != platform::MenuItem::Kind::submenu || !item.submenu) continue;
            QMenu* menu = platform::views::makeQMenu(*item.submenu, bar);
            menu->setTitle(item.title.empty() ? QStringLiteral("Pelorix") : QString::fromStdString(item.title));
            showShortcutsWithoutClaimingThem(*menu);
            bar->addMenu(menu);
        }
        outer->setMenuBar(bar);
    }
    auto* body = new QHBoxLayout;
    sidebar_ = new QListWidget;
    sidebar_->setFixedWidth(180);
    pages_ = new QStackedWidget;
    body->addWidget(sidebar_);
    body->addWidget(pages_, 1);
    outer->addLayout(body);
    resize(720, 520);

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(entries_.size())) return;
        if (navigation_ && !(navigation_->selectedPage.value() == entries_[static_cast<std::size_t>(row)])) {
            navigation_->selectedPage.set(entries_[static_cast<std::size_t>(row)]);
        }
        pages_->setCurrentIndex(row);
    });
}

void PlainSettingsWindow::showPages(const std::vector<SettingsModulePage>& pages, SettingsNavigationModel& navigation) {
    selection_.cancel();
    availabilities_.clear();
    sidebar_->clear();
    while (pages_->count() > 0) {
        QWidget* page = pages_->widget(0);
        pages_->removeWidget(page);
        delete page;
    }
    entries_ = {SettingsPage::general(), SettingsPage::about()};
    pages_->addWidget(centredText(QStringLiteral("General")));
    pages_->addWidget(makeAboutPage_ ? makeAboutPage_() : centredText(QStringLiteral("About")));
    for (const auto& page : pages) {
        entries_.push_back(SettingsPage::modulePage(page.id));
        const QString name = QString::fromUtf8(moduleDisplayName(page.id).data());
        QLabel* label = centredText(name);
        pages_->addWidget(label);
        // A page's one-time availability check may answer after the window is up.
        if (page.availability) {
            availabilities_.push_back(page.availability->subscribeIsEnabled([label, name](const bool& enabled) {
                label->setText(enabled ? name : QString::fromUtf8(unavailableText));
            }));
        }
    }
    for (const auto& entry : entries_) sidebar_->addItem(titleOf(entry));

    navigation_ = &navigation;
    selection_ = navigation.selectedPage.subscribe([this](const SettingsPage& page) { select(page); });
}

void PlainSettingsWindow::select(const SettingsPage& page) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == page) {
            sidebar_->setCurrentRow(static_cast<int>(i));
            pages_->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

QStringList PlainSettingsWindow::sidebarTitles() const {
    QStringList titles;
    for (int i = 0; i < sidebar_->count(); ++i) titles << sidebar_->item(i)->text();
    return titles;
}

QString PlainSettingsWindow::selectedPageText() const {
    const auto* label = qobject_cast<const QLabel*>(pages_->currentWidget());
    return label ? label->text() : QString();
}

PlainSettingsWindowPresenter::PlainSettingsWindowPresenter(PlainSettingsWindow::AboutPageFactory makeAboutPage,
                                                           std::function<platform::Menu()> mainMenu)
    : makeAboutPage_(std::move(makeAboutPage)), mainMenu_(std::move(mainMenu)) {}

PlainSettingsWindowPresenter::~PlainSettingsWindowPresenter() { delete window_.data(); }

void PlainSettingsWindowPresenter::present(const std::vector<SettingsModulePage>& pages,
                                           SettingsNavigationModel& navigation) {
    if (!window_) {
        const auto menu = mainMenu_ ? std::optional(mainMenu_()) : std::nullopt;
        window_ = new PlainSettingsWindow(makeAboutPage_, menu ? &*menu : nullptr);
    }
    window_->showPages(pages, navigation);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace pelorix::views
