/*
 * Parses the URL strictly before handing it over; false means it was malformed or Qt could not
 * open it.
 */
#include "Pelorix/app/views/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace pelorix::views {

bool DesktopUrlOpener::open(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    return QDesktopServices::openUrl(parsed);
}

}  // namespace pelorix::views
