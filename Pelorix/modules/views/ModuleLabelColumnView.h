#pragma once

#include <QFont>
#include <QWidget>
#include <string>
#include <vector>

namespace pelorix::views {

// The module's letters stacked top to bottom beside its bar ("C", "P", "U").
class ModuleLabelColumnView final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleLabelColumnView(std::vector<std::string> letters, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::string> letters_;
    QFont font_;
};

}  // namespace pelorix::views
