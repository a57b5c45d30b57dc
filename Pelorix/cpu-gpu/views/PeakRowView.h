#pragma once

#include <QString>
#include <QWidget>

namespace pelorix::views {

// "Peak", the peak value, a gap, then the window caption, in one line under a hero stage. It is
// painted as one silent widget: the hero stage already speaks the peak, so screen readers must
// not hear it twice.
class PeakRowView final : public QWidget {
    Q_OBJECT
public:
    PeakRowView(QString windowCaption, QWidget* parent = nullptr);

    void setPeakText(const QString& text);
    const QString& peakText() const { return peakText_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont rowFont() const;

    QString windowCaption_;
    QString peakText_;
};

}  // namespace pelorix::views
