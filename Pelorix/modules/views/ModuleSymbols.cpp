#include "Pelorix/modules/views/ModuleSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <optional>

namespace pelorix::views {
namespace {

struct BatteryLevel {
    std::string_view name;
    double level;
};

constexpr std::array<BatteryLevel, 5> batteryLevels{{{"battery.0percent", 0},
                                                     {"battery.25percent", 0.25},
                                                     {"battery.50percent", 0.5},
                                                     {"battery.75percent", 0.75},
                                                     {"battery.100percent", 1}}};

constexpr std::string_view chargingBattery = "battery.100percent.bolt";

std::optional<double> batteryLevel(std::string_view name) {
    if (name == chargingBattery) return 1.0;
    for (const auto& level : batteryLevels) {
        if (level.name == name) return level.level;
    }
    return std::nullopt;
}

// The largest box of the symbol's aspect ratio that fits, centred.
QRectF fitted(const QRectF& box, double aspect) {
    double width = box.width();
    double height = width / aspect;
    if (height > box.height()) {
        height = box.height();
        width = height * aspect;
    }
    return {box.center().x() - width / 2, box.center().y() - height / 2, width, height};
}

// A shaft with an open chevron head, pointing up; drawn mirrored for down.
void paintArrow(QPainter& painter, const QRectF& r, bool up, double stroke) {
    const double midX = r.center().x();
    const double tip = up ? r.top() + stroke / 2 : r.bottom() - stroke / 2;
    const double tail = up ? r.bottom() - stroke / 2 : r.top() + stroke / 2;
    const double headDepth = r.width() * 0.45 * (up ? 1 : -1);
    QPainterPath path;
    path.moveTo(midX, tail);
    path.lineTo(midX, tip);
    path.moveTo(r.left() + stroke / 2, tip + headDepth);
    path.lineTo(midX, tip);
    path.lineTo(r.right() - stroke / 2, tip + headDepth);
    painter.drawPath(path);
}

// Three curved blades around a hub.
void paintFan(QPainter& painter, const QRectF& r, const QColor& color) {
    const QPointF centre = r.center();
    const double radius = r.width() / 2;
    painter.save();
    painter.translate(centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int blade = 0; blade < 3; ++blade) {
        QPainterPath path;
        path.moveTo(0, 0);
        path.cubicTo(radius * 0.15, -radius * 0.55, radius * 0.75, -radius * 0.95, radius * 0.35, -radius * 0.2);
        path.closeSubpath();
        painter.drawPath(path);
        painter.rotate(120);
    }
    painter.drawEllipse(QPointF(0, 0), radius * 0.18, radius * 0.18);
    painter.restore();
}

// A bulb at the bottom and a rounded stem; the fill rises to about half.
void paintThermometer(QPainter& painter, const QRectF& r, const QColor& color, double stroke) {
    const double bulb = r.width() / 2;
    const QPointF bulbCentre(r.center().x(), r.bottom() - bulb);
    const double stemWidth = r.width() * 0.45;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(r.center().x() - stemWidth / 2, r.top() + stroke / 2, stemWidth,
                                  r.height() - bulb - stroke / 2),
                           stemWidth / 2, stemWidth / 2);
    outline.addEllipse(bulbCentre, bulb - stroke / 2, bulb - stroke / 2);
    painter.drawPath(outline.simplified());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(bulbCentre, bulb * 0.45, bulb * 0.45);
    painter.drawRect(QRectF(r.center().x() - stroke / 2, r.center().y(), stroke, bulbCentre.y() - r.center().y()));
}

// A rounded body with a terminal on the right, filled to the level; a bolt when charging.
void paintBattery(QPainter& painter, const QRectF& r, const QColor& color, double level, bool bolt, double stroke) {
    const double terminalWidth = r.width() * 0.08;
    const QRectF body(r.left() + stroke / 2, r.top() + stroke / 2, r.width() - terminalWidth - stroke,
                      r.height() - stroke);
    const double radius = body.height() * 0.28;
    painter.drawRoundedRect(body, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(body.right() + stroke / 2, r.center().y() - r.height() * 0.18, terminalWidth,
                                   r.height() * 0.36),
                            terminalWidth / 2, terminalWidth / 2);
    const QRectF inner = body.adjusted(stroke * 1.5, stroke * 1.5, -stroke * 1.5, -stroke * 1.5);
    if (level <= 0 || !(inner.width() > 0)) return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(inner.left(), inner.top(), inner.width() * level, inner.height()), radius / 2,
                        radius / 2);
    if (bolt) {
        // The bolt is cut out of the fill so that it reads on a full battery over any background.
        QPainterPath path;
        const QPointF c = inner.center();
        const double h = inner.height() * 0.9;
        path.moveTo(c.x() + h * 0.15, c.y() - h / 2);
        path.lineTo(c.x() - h * 0.25, c.y() + h * 0.05);
        path.lineTo(c.x() + h * 0.02, c.y() + h * 0.05);
        path.lineTo(c.x() - h * 0.15, c.y() + h / 2);
        path.lineTo(c.x() + h * 0.25, c.y() - h * 0.05);
        path.lineTo(c.x() - h * 0.02, c.y() - h * 0.05);
        path.closeSubpath();
        fill = fill.subtracted(path);
    }
    painter.drawPath(fill);
}

// A square chip with a smaller die square inside and three pins on each side.
void paintProcessor(QPainter& painter, const QRectF& r, const QColor& color, double stroke) {
    const double pin = r.width() * 0.16;
    const QRectF body = r.adjusted(pin + stroke / 2, pin + stroke / 2, -pin - stroke / 2, -pin - stroke / 2);
    const double radius = body.width() * 0.12;
    painter.drawRoundedRect(body, radius, radius);
    QPainterPath pins;
    for (int i = 1; i <= 3; ++i) {
        const double x = body.left() + body.width() * i / 4;
        const double y = body.top() + body.height() * i / 4;
        pins.moveTo(x, r.top() + stroke / 2);
        pins.lineTo(x, body.top());
        pins.moveTo(x, body.bottom());
        pins.lineTo(x, r.bottom() - stroke / 2);
        pins.moveTo(r.left() + stroke / 2, y);
        pins.lineTo(body.left(), y);
        pins.moveTo(body.right(), y);
        pins.lineTo(r.right() - stroke / 2, y);
    }
    painter.drawPath(pins);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double die = body.width() * 0.42;
    painter.drawRect(QRectF(body.center().x() - die / 2, body.center().y() - die / 2, die, die));
}

// Three flat plates seen at a slant, stacked upwards; the top one is solid so the stack reads as
// a layered card rather than as lines.
void paintLayerStack(QPainter& painter, const QRectF& r, const QColor& color, double stroke) {
    const QRectF inner = r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const double plateHeight = inner.height() * 0.5;
    const double gap = (inner.height() - plateHeight) / 2;
    auto plate = [&](double top) {
        QPainterPath path;
        path.moveTo(inner.center().x(), top);
        path.lineTo(inner.right(), top + plateHeight / 2);
        path.lineTo(inner.center().x(), top + plateHeight);
        path.lineTo(inner.left(), top + plateHeight / 2);
        path.closeSubpath();
        return path;
    };
    // The lower plates show only the edges the one above does not cover.
    for (int layer = 2; layer >= 1; --layer) {
        const double top = inner.top() + gap * layer;
        QPainterPath edge;
        edge.moveTo(inner.left(), top + plateHeight / 2);
        edge.lineTo(inner.center().x(), top + plateHeight);
        edge.lineTo(inner.right(), top + plateHeight / 2);
        painter.drawPath(edge);
    }
    painter.setBrush(color);
    painter.drawPath(plate(inner.top()));
}

// A memory module: a wide board with a row of contacts along its lower edge.
void paintMemoryChip(QPainter& painter, const QRectF& r, double stroke) {
    const QRectF board = r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -r.height() * 0.28);
    painter.drawRoundedRect(board, stroke, stroke);
    QPainterPath contacts;
    for (int i = 1; i <= 5; ++i) {
        const double x = board.left() + board.width() * i / 6;
        contacts.moveTo(x, board.bottom());
        contacts.lineTo(x, r.bottom() - stroke / 2);
    }
    painter.drawPath(contacts);
}

// A circle with three dots: still waiting.
void paintEllipsisCircle(QPainter& painter, const QRectF& r, const QColor& color, double stroke) {
    painter.drawEllipse(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double dot = r.width() * 0.11;
    for (int i = -1; i <= 1; ++i) {
        painter.drawEllipse(QPointF(r.center().x() + i * r.width() * 0.24, r.center().y()), dot, dot);
    }
}

// A screen on a short stand: a machine without a battery.
void paintDesktopComputer(QPainter& painter, const QRectF& r, double stroke) {
    const QRectF screen(r.left() + stroke / 2, r.top() + stroke / 2, r.width() - stroke, r.height() * 0.68);
    painter.drawRoundedRect(screen, stroke, stroke);
    QPainterPath stand;
    stand.moveTo(r.center().x(), screen.bottom());
    stand.lineTo(r.center().x(), r.bottom() - stroke / 2);
    stand.moveTo(r.center().x() - r.width() * 0.2, r.bottom() - stroke / 2);
    stand.lineTo(r.center().x() + r.width() * 0.2, r.bottom() - stroke / 2);
    painter.drawPath(stand);
}

// A warning triangle with an exclamation mark.
void paintWarningTriangle(QPainter& painter, const QRectF& r, const QColor& color, double stroke) {
    const QRectF inner = r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath triangle;
    triangle.moveTo(inner.center().x(), inner.top());
    triangle.lineTo(inner.right(), inner.bottom());
    triangle.lineTo(inner.left(), inner.bottom());
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawLine(QPointF(inner.center().x(), inner.top() + inner.height() * 0.35),
                     QPointF(inner.center().x(), inner.top() + inner.height() * 0.65));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(inner.center().x(), inner.top() + inner.height() * 0.8), stroke * 0.6, stroke * 0.6);
}

}  // namespace

double moduleSymbolAspectRatio(std::string_view name) {
    if (name == "arrow.up" || name == "arrow.down") return 0.75;
    if (name == "fan") return 1;
    if (name == "thermometer.variable") return 0.5;
    if (name == "cpu" || name == "square.stack.3d.up") return 1;
    if (batteryLevel(name)) return 2;
    if (name == "memorychip") return 1.5;
    if (name == "ellipsis.circle") return 1;
    if (name == "desktopcomputer") return 1.3;
    if (name == "exclamationmark.triangle") return 1.1;
    return 0;
}

bool isKnownModuleSymbol(std::string_view name) { return moduleSymbolAspectRatio(name) > 0; }

void paintModuleSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, bool bold) {
    const double aspect = moduleSymbolAspectRatio(name);
    if (aspect <= 0 || !(box.width() > 0) || !(box.height() > 0)) return;
    const QRectF r = fitted(box, aspect);
    const double stroke = std::max(1.0, std::min(r.width(), r.height()) * (bold ? 0.16 : 0.1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (name == "arrow.up" || name == "arrow.down") {
        paintArrow(painter, r, name == "arrow.up", stroke);
    } else if (name == "fan") {
        paintFan(painter, r, color);
    } else if (name == "thermometer.variable") {
        paintThermometer(painter, r, color, stroke);
    } else if (name == "cpu") {
        paintProcessor(painter, r, color, stroke);
    } else if (name == "square.stack.3d.up") {
        paintLayerStack(painter, r, color, stroke);
    } else if (auto level = batteryLevel(name)) {
        paintBattery(painter, r, color, *level, name == chargingBattery, stroke);
    } else if (name == "memorychip") {
        paintMemoryChip(painter, r, stroke);
    } else if (name == "ellipsis.circle") {
        paintEllipsisCircle(painter, r, color, stroke);
    } else if (name == "desktopcomputer") {
        paintDesktopComputer(painter, r, stroke);
    } else if (name == "exclamationmark.triangle") {
        paintWarningTriangle(painter, r, color, stroke);
    }
    painter.restore();
}

}  // namespace pelorix::views
