#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

#include "Pelorix/network/NetworkInterfaceDetails.h"
#include "Pelorix/network/WiFiDetails.h"
#include "platform/Clipboard.h"

class QPushButton;

namespace pelorix::views {

class HoverRevealed;

// The small symbols of the network popover's status lines, drawn by name.
class NetworkStatusSymbolView final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkStatusSymbolView(QWidget* parent = nullptr);
    void setSymbolName(std::string name);
    const std::string& symbolName() const { return name_; }
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
};

// A section's status line: its symbol and a wrapping text, one accessibility element.
class NetworkStatusLine final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkStatusLine(QWidget* parent = nullptr);
    void setStatus(const NetworkSectionStatus& status);
    QString text() const;

private:
    NetworkStatusSymbolView* symbol_;
    QLabel* text_;
};

// Four bars of rising height; those above the level are faint.
class WiFiSignalBars final : public QWidget {
    Q_OBJECT
public:
    explicit WiFiSignalBars(QWidget* parent = nullptr);
    void setLevel(std::optional<WiFiSignalLevel> level);
    void setIncreasedContrast(bool increased) { increasedContrast_ = increased; update(); }
    std::optional<WiFiSignalLevel> level() const { return level_; }
    // The opacity bar `index` (0 to 3) is drawn with.
    double barOpacity(int index) const;
    QSize sizeHint() const override { return {13, 9}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<WiFiSignalLevel> level_;
    bool increasedContrast_ = false;
};

// One local address: its family, the address (shortened in the middle when long) and a Copy
// button that shows only while the pointer is over the row, it has focus, or a screen reader runs.
class LocalIPAddressRow final : public QWidget {
    Q_OBJECT
public:
    // An address takes 17 points of the list: this row and the 4-point gap above it.
    static constexpr int addressRowHeight = 13;

    LocalIPAddressRow(LocalIPAddressPresentation address, platform::Clipboard& clipboard, QWidget* parent = nullptr);

    QPushButton* copyButton() const { return copy_; }
    const HoverRevealed& copyReveal() const { return *reveal_; }
    const LocalIPAddressPresentation& address() const { return address_; }
    void setReduceMotion(bool reduceMotion);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    LocalIPAddressPresentation address_;
    QPushButton* copy_ = nullptr;
    HoverRevealed* reveal_ = nullptr;
};

// A label in the caption font, optionally secondary.
QLabel* networkCaptionLabel(const QString& text, bool secondary, QWidget* parent);

}  // namespace pelorix::views
