#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

namespace pelorix::views {

// The widths of the few figures a stage shows, remembered between frames: measuring a text costs
// more than drawing its kept image. Forgotten when the font changes or too many were kept (the
// figures change with every sample).
class KeptTextAdvances {
public:
    double of(const QFont& font, const QString& text) {
        if (font_ != font || advances_.size() >= keptTexts) {
            advances_.clear();
            font_ = font;
        }
        if (const auto found = advances_.constFind(text); found != advances_.constEnd()) return *found;
        return *advances_.insert(text, QFontMetricsF(font).horizontalAdvance(text));
    }

private:
    static constexpr qsizetype keptTexts = 64;

    QFont font_;
    QHash<QString, double> advances_;
};

}  // namespace pelorix::views
