#pragma once

#include <QWidget>

#include "Pelorix/settings/SettingsPage.h"

class QLabel;

namespace pelorix::views {

// The header over every page: the page's large tile, its title and its subtitle, which wraps
// onto further lines rather than being cut.
class SettingsPageHeader final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPageHeader(SettingsPage page, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

    static constexpr int height = 82;

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

// One page as the window shows it: the header, a divider and the page's content below. The
// content's own background is left clear so the panel's surface shows through.
class SettingsDetailPage final : public QWidget {
    Q_OBJECT

public:
    // Takes the content as its child; none gives an empty page under the header.
    SettingsDetailPage(SettingsPage page, QWidget* content, QWidget* parent = nullptr);

    const SettingsPage& page() const { return page_; }
    SettingsPageHeader* header() const { return header_; }
    QWidget* content() const { return content_; }

private:
    SettingsPage page_;
    SettingsPageHeader* header_ = nullptr;
    QWidget* content_ = nullptr;
};

// Leaves the backgrounds of a page's scroll areas clear, so the panel shows through.
void clearScrollBackgrounds(QWidget& content);

}  // namespace pelorix::views
