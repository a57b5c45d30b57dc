#pragma once

#include <QWidget>
#include <optional>
#include <string>

namespace pelorix::views {

// A symbol of the strip's icon set at a point size, scaled down proportionally to fit and tinted
// with the label colour. An unknown name shows nothing.
class ModuleSymbolView final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleSymbolView(double pointSize, bool bold, QWidget* parent = nullptr);

    const std::optional<std::string>& symbolName() const { return symbolName_; }
    // Whether a symbol is drawn (a known name).
    bool hasImage() const;
    void setSymbolName(std::optional<std::string> name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pointSize_;
    bool bold_;
    std::optional<std::string> symbolName_;
};

}  // namespace pelorix::views
