/*
 * Draws the settings window's symbols as line art scaled to the box they are given.
 * paintSettingsSymbol first offers the name to the module symbols and otherwise sets up one
 * round-capped pen with no brush, then picks a painter function by name. Those functions rely on
 * that pen and take the stroke width only to keep their lines within the square. A new symbol
 * needs an entry in ownSymbols, a painter function and a branch in the chain.
 */
#include "Pelorix/settings/views/SettingsSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <numbers>

#include "Pelorix/modules/views/ModuleSymbols.h"

namespace pelorix::views {

namespace {

// isKnownSettingsSymbol answers from this list while paintSettingsSymbol compares the names
// itself, so the two must stay in step: a name only listed here would count as known and draw
// nothing.
constexpr std::array<std::string_view, 7> ownSymbols{"gearshape",   "calendar",      "network",
                                                     "memorychip",  "internaldrive", "info.circle",
                                                     "exclamationmark.triangle"};

QRectF square(const QRectF& box) {
    // The largest centred square: a box 30 wide and 20 high at the origin gives side 20 at x 5, y
    // 0.
    const double side = std::min(box.width(), box.height());
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

void paintGear(QPainter& painter, const QRectF& r, double stroke) {
    const QPointF c = r.center();
    // A stroke lies half on each side of its path, so the radius gives up half a stroke to stay
    // inside the square.
    const double outer = r.width() / 2 - stroke / 2;
    const double inner = outer * 0.72;
    QPainterPath teeth;
    constexpr int count = 8;
    // Sixteen steps of 22.5 degrees alternate between tooth tip (even) and gap (odd). Each is
    // centred on i times 22.5 degrees, so step 0 runs from -11.25 to 11.25 and puts a tooth on the
    // right.
    for (int i = 0; i < count * 2; ++i) {
        const double a0 = (i - 0.5) * std::numbers::pi / count;
        const double a1 = (i + 0.5) * std::numbers::pi / count;
        const double rr = i % 2 == 0 ? outer : inner;
        const QPointF p0(c.x() + rr * std::cos(a0), c.y() + rr * std::sin(a0));
        const QPointF p1(c.x() + rr * std::cos(a1), c.y() + rr * std::sin(a1));
        if (i == 0) {
            teeth.moveTo(p0);
        } else {
            // This step begins at the angle where the last one ended but at the other radius, so
            // the line between them is the straight flank of a tooth.
            teeth.lineTo(p0);
        }
        teeth.lineTo(p1);
    }
    // The last step ends at 348.75 degrees, which is where step 0 began, so closing the path draws
    // the one flank still missing.
    teeth.closeSubpath();
    painter.drawPath(teeth);
    painter.drawEllipse(c, outer * 0.3, outer * 0.3);
}

void paintCalendar(QPainter& painter, const QRectF& r, double stroke) {
    // The body starts 12% down, which leaves room for the two binding tabs that rise to the top of
    // the square.
    const QRectF body = r.adjusted(stroke, r.height() * 0.12, -stroke, -stroke);
    painter.drawRoundedRect(body, stroke * 1.5, stroke * 1.5);
    const double bar = body.top() + body.height() * 0.3;
    painter.drawLine(QPointF(body.left(), bar), QPointF(body.right(), bar));
    painter.drawLine(QPointF(body.left() + body.width() * 0.28, r.top()), QPointF(body.left() + body.width() * 0.28, body.top() + stroke));
    painter.drawLine(QPointF(body.right() - body.width() * 0.28, r.top()), QPointF(body.right() - body.width() * 0.28, body.top() + stroke));
}

void paintGlobeNetwork(QPainter& painter, const QRectF& r, double stroke) {
    const QRectF globe = r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawEllipse(globe);
    // The meridian is an ellipse of the globe's full height and 44% of its width, 22% on either
    // side of the centre.
    painter.drawEllipse(QRectF(globe.center().x() - globe.width() * 0.22, globe.top(), globe.width() * 0.44, globe.height()));
    painter.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    painter.drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
}

void paintMemoryChip(QPainter& painter, const QRectF& r, double stroke) {
    const QRectF body = r.adjusted(stroke, r.height() * 0.22, -stroke, -r.height() * 0.22);
    painter.drawRoundedRect(body, stroke, stroke);
    for (int i = 0; i < 4; ++i) {
        // Four pins at 20, 40, 60 and 80% of the body's width, each drawn below and above it.
        const double x = body.left() + body.width() * (0.2 + 0.2 * i);
        painter.drawLine(QPointF(x, body.bottom()), QPointF(x, r.bottom() - stroke / 2));
        painter.drawLine(QPointF(x, body.top()), QPointF(x, r.top() + stroke / 2));
    }
}

void paintDrive(QPainter& painter, const QRectF& r, double stroke) {
    const QRectF body = r.adjusted(stroke / 2, r.height() * 0.25, -stroke / 2, -r.height() * 0.25);
    painter.drawRoundedRect(body, stroke * 1.5, stroke * 1.5);
    painter.drawEllipse(QPointF(body.right() - body.height() * 0.35, body.center().y()), stroke * 0.6, stroke * 0.6);
}

void paintInfoCircle(QPainter& painter, const QRectF& r, double stroke, const QColor& color) {
    painter.drawEllipse(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    const QPointF c = r.center();
    painter.drawLine(QPointF(c.x(), c.y() - r.height() * 0.05), QPointF(c.x(), c.y() + r.height() * 0.25));
    // The dot is filled without an outline, unlike the rest, so pen and brush change only for it.
    // In a square of 100 the stem runs from 45 to 75 and the dot sits at 28.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(c.x(), c.y() - r.height() * 0.22), stroke * 0.7, stroke * 0.7);
    painter.restore();
}

void paintWarning(QPainter& painter, const QRectF& r, double stroke, const QColor& color) {
    QPainterPath triangle;
    triangle.moveTo(r.center().x(), r.top() + stroke);
    triangle.lineTo(r.right() - stroke / 2, r.bottom() - stroke / 2);
    triangle.lineTo(r.left() + stroke / 2, r.bottom() - stroke / 2);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    // In a square of 100 the bar runs from 38 down to 62 and the dot is centred at 78.
    const QPointF c(r.center().x(), r.top() + r.height() * 0.62);
    painter.drawLine(QPointF(c.x(), r.top() + r.height() * 0.38), c);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(c.x(), r.top() + r.height() * 0.78), stroke * 0.65, stroke * 0.65);
    painter.restore();
}

}  // namespace

bool isKnownSettingsSymbol(std::string_view name) {
    return isKnownModuleSymbol(name) || std::ranges::find(ownSymbols, name) != ownSymbols.end();
}

void paintSettingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, bool bold) {
    if (box.isEmpty()) return;
    // Module symbols come first, so a name known to both sets is drawn by paintModuleSymbol, which
    // gets the box as it is and not the square.
    if (isKnownModuleSymbol(name)) {
        paintModuleSymbol(painter, name, box, color, bold);
        return;
    }
    const QRectF r = square(box);
    // The line grows with the symbol but never gets thinner than 1: a side of 20 gives 1.6, or 2.2
    // in bold, while a side of 10 would give 0.8 and is raised to 1.
    const double stroke = std::max(1.0, r.width() * (bold ? 0.11 : 0.08));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (name == "gearshape") {
        paintGear(painter, r, stroke);
    } else if (name == "calendar") {
        paintCalendar(painter, r, stroke);
    } else if (name == "network") {
        paintGlobeNetwork(painter, r, stroke);
    } else if (name == "memorychip") {
        paintMemoryChip(painter, r, stroke);
    } else if (name == "internaldrive") {
        paintDrive(painter, r, stroke);
    } else if (name == "info.circle") {
        paintInfoCircle(painter, r, stroke, color);
    } else if (name == "exclamationmark.triangle") {
        paintWarning(painter, r, stroke, color);
    }
    painter.restore();
}

}  // namespace pelorix::views
