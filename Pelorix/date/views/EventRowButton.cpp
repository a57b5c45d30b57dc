/*
 * Wraps caller-supplied content in a button that paints its own background and focus ring and runs
 * one stored action. Mouse clicks reach the action through the clicked signal, while activation
 * keys call it straight from the key handler, so such a key press emits no clicked signal. The
 * enabled state governs the background, the focus ring and whether activation keys are consumed.
 */
#include "Pelorix/date/views/EventRowButton.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/views/FocusRing.h"

namespace pelorix::views {

namespace {
constexpr double disabledContentOpacity = 0.55;

// The result holds a view into the bytes of characters, not a copy, so the caller must keep that
// array alive while the result is in use. Shift is not passed on; it can matter only through the
// text it produces.
AgendaKeyPress keyPressOf(const QKeyEvent& event, const QByteArray& characters) {
    const auto modifiers = event.modifiers();
    return {(modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::AltModifier) != 0,
            (modifiers & Qt::MetaModifier) != 0, std::string_view(characters.constData(), std::size_t(characters.size()))};
}
}  // namespace

EventRowButton::EventRowButton(EventRowPresentation presentation, std::function<void()> action, QWidget* content,
                               QWidget* parent)
    : QAbstractButton(parent), presentation_(std::move(presentation)), action_(std::move(action)), content_(content) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(QString::fromStdString(presentation_.helpText));
    setAccessibleName(QString::fromStdString(presentation_.accessibilityLabel));
    setAccessibleDescription(QString::fromStdString(presentation_.accessibilityHint));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    // Clicks anywhere on the row, also on its labels, belong to the button.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    content_->setGraphicsEffect(new QGraphicsOpacityEffect(content_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

QSize EventRowButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize EventRowButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

// The order of the checks sets the precedence: a pressed row under the pointer gives 0.12, not
// 0.06, and a disabled row gives 0 even while hovered.
double EventRowButton::backgroundOpacity() const {
    if (!isEnabled()) return 0;
    if (isDown()) return 0.12;
    if (underMouse()) return 0.06;
    return 0;
}

void EventRowButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect())) {
            effect->setOpacity(isEnabled() ? 1.0 : disabledContentOpacity);
        }
    }
    QAbstractButton::changeEvent(event);
}

void EventRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = presentation_.cornerRadius;
    if (const double opacity = backgroundOpacity(); opacity > 0) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(float(opacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    if (showsFocusRing()) platform::views::paintFocusRing(painter, rect(), radius, palette().color(QPalette::Highlight));
}

// Runs the action on the press itself and keeps activation keys from the base class, whose own
// Space handling would otherwise click on release.
void EventRowButton::keyPressEvent(QKeyEvent* event) {
    const QByteArray characters = event->text().toUtf8();
    if (!isRowActivationKey(keyPressOf(*event, characters))) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    if (!isEnabled()) {
        event->ignore();  // travels on
        return;
    }
    if (action_) action_();
    event->accept();
}

}  // namespace pelorix::views
