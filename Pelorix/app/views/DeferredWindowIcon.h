#pragma once

#include <QObject>
#include <QString>

namespace pelorix::views {

// Gives the application its window icon when the first window the desktop decorates (one with a
// title bar: settings, about, alerts, a detached popover) is about to show, instead of at launch.
// Setting it at launch renders the scalable icon through Qt's icon-engine plugin and its SVG
// library for the status strip and every popup, which nobody sees, and keeps both resident for
// the life of a program that may never open a window. Watches every event of the application
// until then, and nothing afterwards.
class DeferredWindowIcon final : public QObject {
public:
    explicit DeferredWindowIcon(QString iconFile);
    ~DeferredWindowIcon() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString iconFile_;
    bool watching_ = true;
};

}  // namespace pelorix::views
