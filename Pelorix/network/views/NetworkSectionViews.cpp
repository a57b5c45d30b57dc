/*
 * Draws the small symbols and signal bars of the network sections and lays out the row for one
 * local address. The painted widgets keep only a name or a level: a setter stores it and asks for
 * a repaint, and the paint event works out the shapes from it and the current palette. A status
 * line passes its symbol name to the symbol widget and its words to a caption label. The address
 * row reports pointer movement to its HoverRevealed and sends the full address to the clipboard on
 * a click.
 */
#include "Pelorix/network/views/NetworkSectionViews.h"

#include <QEnterEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/network/views/HoverRevealed.h"

namespace pelorix::views {

namespace {

// The mark drawn inside the symbol's circle, by symbol name.
QString markOf(const std::string& name) {
    if (name == "hourglass") return QStringLiteral("\u29D7");
    if (name == "questionmark.circle") return QStringLiteral("?");
    if (name == "cable.connector.slash" || name == "wifi.slash" || name == "location.slash" ||
        name == "antenna.radiowaves.left.and.right.slash") {
        return QStringLiteral("/");
    }
    if (name == "gearshape") return QStringLiteral("\u2699");
    if (name == "wifi.exclamationmark") return QStringLiteral("!");
    if (name == "lock") return QStringLiteral("\u25A3");
    if (name == "location") return QStringLiteral("\u27A4");
    // An unlisted name gives an empty mark, so the symbol is then a bare circle.
    return {};
}

}  // namespace

QLabel* networkCaptionLabel(const QString& text, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont(label->font()));
    // Naming a palette role instead of fixing a colour lets the label follow later palette
    // changes.
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

NetworkStatusSymbolView::NetworkStatusSymbolView(QWidget* parent) : QWidget(parent) {
    setFixedSize(12, 12);
}

void NetworkStatusSymbolView::setSymbolName(std::string name) {
    name_ = std::move(name);
    update();
}

// "wifi" and "globe" have drawings of their own and return early; other names get a circle with
// the mark from markOf inside.
void NetworkStatusSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::PlaceholderText);
    painter.setPen(QPen(color, 1.2));
    // The inset leaves a 10 by 10 box in the 12 by 12 widget, so half of the 1.2 pen fits outside
    // the outline without being clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (name_ == "wifi") {
        for (double r : {3.0, 6.0, 9.0}) {
            // Qt counts arc angles in sixteenths of a degree, so this spans 45 to 135 degrees. The
            // three ellipses share a centre at the bottom middle of the box, with their tops 3, 6
            // and 9 above it.
            painter.drawArc(QRectF(box.center().x() - r / 2 * 1.6, box.bottom() - r, r * 1.6, r * 2), 45 * 16, 90 * 16);
        }
        return;
    }
    if (name_ == "globe") {
        painter.drawEllipse(box);
        painter.drawEllipse(box.adjusted(box.width() * 0.3, 0, -box.width() * 0.3, 0));
        painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        return;
    }
    painter.drawEllipse(box);
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, markOf(name_));
}

NetworkStatusLine::NetworkStatusLine(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    symbol_ = new NetworkStatusSymbolView(this);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    row->addWidget(symbol_, 0, Qt::AlignTop);
    text_ = networkCaptionLabel(QString(), false, this);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
}

void NetworkStatusLine::setStatus(const NetworkSectionStatus& status) {
    symbol_->setSymbolName(status.symbolName);
    text_->setText(QString::fromStdString(status.text));
    // The name goes on the line itself, so it has to be renewed together with the visible text.
    setAccessibleName(QString::fromStdString(status.text));
}

QString NetworkStatusLine::text() const {
    return text_->text();
}

WiFiSignalBars::WiFiSignalBars(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

// Without a level the widget hides itself; a later level shows it again.
void WiFiSignalBars::setLevel(std::optional<WiFiSignalLevel> level) {
    level_ = level;
    setVisible(level.has_value());
    update();
}

// The level's numeric value is the index of the highest full bar, so the enumerators must keep
// rising with strength. With value 1, bars 0 and 1 get 1 and bars 2 and 3 get 0.25, or 0.45 with
// increased contrast.
double WiFiSignalBars::barOpacity(int index) const {
    if (!level_) return 0;
    if (index <= static_cast<int>(*level_)) return 1;
    return increasedContrast_ ? 0.45 : 0.25;
}

void WiFiSignalBars::paintEvent(QPaintEvent*) {
    if (!level_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor color = palette().color(QPalette::PlaceholderText);
    for (int index = 0; index < 4; ++index) {
        // Heights run 3, 5, 7, 9 and the last bar ends at 3 * 3.5 + 2 = 12.5, which just fits the
        // 13 by 9 size hint. Changing the steps means changing that hint.
        const double barHeight = 3 + 2 * index;
        QColor bar = color;
        // Multiplying keeps any translucency the palette colour already has: 0.5 at opacity 0.25
        // becomes 0.125.
        bar.setAlphaF(bar.alphaF() * barOpacity(index));
        painter.setBrush(bar);
        painter.drawRoundedRect(QRectF(index * 3.5, height() - barHeight, 2, barHeight), 0.5, 0.5);
    }
}

// The parameter is moved into address_, so the body must read the member. The click handler keeps
// a reference to the clipboard, which therefore has to outlive the row.
LocalIPAddressRow::LocalIPAddressRow(LocalIPAddressPresentation address, platform::Clipboard& clipboard,
                                     QWidget* parent)
    : QWidget(parent), address_(std::move(address)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* family = networkCaptionLabel(QString::fromStdString(address_.familyLabel), true, this);
    QFont small = family->font();
    small.setPixelSize(10);
    family->setFont(small);
    row->addWidget(family);
    auto* value = new QLabel(QString::fromStdString(address_.visibleValue), this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    value->setFont(mono);
    value->setToolTip(QString::fromStdString(address_.tooltip));
    value->setAccessibleName(QString::fromStdString(address_.accessibilityLabel));
    value->setAccessibleDescription(QString::fromStdString(address_.accessibilityValue));
    // The visible value may be shortened, so its text can't be selected; the button copies
    // fullValue instead.
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(value, 1);
    row->addSpacing(2);
    copy_ = new QPushButton("Copy", this);
    QFont buttonFont = copy_->font();
    buttonFont.setPixelSize(10);
    copy_->setFont(buttonFont);
    // The list's height allows 17 points per address including the gap above it, so the row,
    // and the button inside it, keep to that line or the list scrolls with room to spare.
    copy_->setStyleSheet("QPushButton { padding: 0px 6px; }");
    copy_->setFixedHeight(addressRowHeight);
    setFixedHeight(addressRowHeight);
    copy_->setToolTip(QString::fromStdString("Copy " + address_.fullValue));
    copy_->setAccessibleName(QString::fromStdString(address_.copyAccessibilityLabel));
    copy_->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(copy_);
    reveal_ = new HoverRevealed(*copy_);
    connect(copy_, &QPushButton::clicked, this,
            [this, &clipboard] { clipboard.copyPlainText(address_.fullValue); });
}

void LocalIPAddressRow::setReduceMotion(bool reduceMotion) {
    reveal_->setReduceMotion(reduceMotion);
}

void LocalIPAddressRow::enterEvent(QEnterEvent* event) {
    reveal_->setPointerOverRow(true);
    QWidget::enterEvent(event);
}

void LocalIPAddressRow::leaveEvent(QEvent* event) {
    reveal_->setPointerOverRow(false);
    QWidget::leaveEvent(event);
}

}  // namespace pelorix::views
