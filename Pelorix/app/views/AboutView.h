#pragma once

#include <QIcon>
#include <QWidget>
#include <memory>
#include <optional>

#include "Pelorix/app/AboutInfo.h"
#include "Pelorix/app/PelorixResources.h"
#include "Pelorix/preferences/UrlOpener.h"

class QLabel;
class QPushButton;

namespace pelorix::views {

// The About page: icon, name, version and build, the links row with the Feedback button, and
// the copyright line.
class AboutView final : public QWidget {
    Q_OBJECT

public:
    struct Sources {
        // The bundle's property list and product links.
        const PropertyList* propertyList = &PelorixResources::propertyList();
        PelorixLinks links = PelorixResources::links();
        std::shared_ptr<UrlOpener> urlOpener;
        // The machine model and the OS text for the mail; the system's by default.
        std::function<std::optional<std::string>()> readModel;
        std::function<std::string()> readOSVersion;
    };

    AboutView(Sources sources, std::optional<AboutInfo> info = std::nullopt, std::optional<QIcon> icon = std::nullopt,
              QWidget* parent = nullptr);

    const QIcon& icon() const { return icon_; }

    // The Feedback button's action: a new mail to the feedback address.
    void sendFeedback();

    static constexpr int iconSide = 112;
    static constexpr int copyrightWidth = 320;

private:
    QWidget* makeLinksRow();

    Sources sources_;
    AboutInfo info_;
    QIcon icon_;
};

// The icon a bundle resource name stands for: the compiled-in resource of that name when there
// is one, otherwise the application's own icon.
QIcon iconForResource(const std::string& resourceName);

}  // namespace pelorix::views
