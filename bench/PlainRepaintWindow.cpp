// The yardstick of measure-program.sh: a plain 320×470 window that repaints a line, eight
// circles and six texts sixty times a second until it is closed or killed.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "bench/PlainFrame.h"

namespace {

using namespace pelorix;

class PlainRepaintWindow final : public QWidget {
public:
    PlainRepaintWindow() {
        setFixedSize(320, 470);
        setWindowTitle(QStringLiteral("plain 60 Hz window"));
        connect(&timer_, &QTimer::timeout, this, [this] {
            frame_ += 1;
            update();
        });
        timer_.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override { bench::paintPlainFrame(*this, frame_); }

private:
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    PlainRepaintWindow window;
    window.show();
    return application.exec();
}
