#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace pelorix::views {

// A one-line text in the palette's label colour (WindowText), drawn in its bounds, clipped, with no
// background, border or editing. It redraws only when something it shows changes.
class StatusItemTextField final : public QWidget {
    Q_OBJECT

public:
    explicit StatusItemTextField(QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Assigns only a different text.
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    void setAlignment(Qt::Alignment alignment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace pelorix::views
