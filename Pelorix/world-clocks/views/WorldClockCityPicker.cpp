#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "platform/views/DerivedPaletteColor.h"
#include "platform/views/FocusRing.h"

namespace pelorix::views {

namespace {

constexpr int rowHorizontalInset = 10;
constexpr int rowVerticalInset = 6;
constexpr int lineSpacing = 2;
constexpr int symbolSide = 40;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QColor secondaryColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}

// The two symbols of the empty states, drawn in strokes: a globe with a meridian and parallels,
// and a magnifying glass.
void paintEmptyStateSymbol(QPainter& painter, const std::string& name, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.0));
    painter.setBrush(Qt::NoBrush);
    const QRectF square = box.adjusted(3, 3, -3, -3);
    if (name == "globe") {
        painter.drawEllipse(square);
        painter.drawEllipse(square.adjusted(square.width() * 0.28, 0, -square.width() * 0.28, 0));
        painter.drawLine(QPointF(square.left(), square.center().y()), QPointF(square.right(), square.center().y()));
        const double quarter = square.height() / 4;
        for (double y : {square.center().y() - quarter, square.center().y() + quarter}) {
            const double half =
                std::sqrt(std::max(0.0, quarter * quarter * 4 - (y - square.center().y()) * (y - square.center().y())));
            painter.drawLine(QPointF(square.center().x() - half, y), QPointF(square.center().x() + half, y));
        }
    } else if (name == "magnifyingglass") {
        const QRectF lens(square.topLeft(), square.size() * 0.68);
        painter.drawEllipse(lens);
        QPen handle(color, 3.5);
        handle.setCapStyle(Qt::RoundCap);
        painter.setPen(handle);
        const QPointF edge = lens.center() + QPointF(lens.width() / 2 * 0.7071, lens.height() / 2 * 0.7071);
        painter.drawLine(edge, square.bottomRight());
    }
    painter.restore();
}

class EmptyStateSymbol final : public QWidget {
public:
    explicit EmptyStateSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(symbolSide, symbolSide); }
    void setName(std::string name) {
        name_ = std::move(name);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintEmptyStateSymbol(painter, name_, QRectF(rect()), secondaryColor(palette()));
    }

private:
    std::string name_;
};

}  // namespace

WorldClockCityRow::WorldClockCityRow(WorldClockCity city, QWidget* parent)
    : QAbstractButton(parent), city_(std::move(city)) {
    setText(qt(city_.name));
    setAccessibleName(qt(WorldClockCityPickerModel::accessibilityLabel(city_)));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WorldClockCityRow::sizeHint() const {
    const QFontMetrics name(font());
    const QFontMetrics detail(captionFont(font()));
    return {rowHorizontalInset * 2 + std::max(name.horizontalAdvance(text()), 1),
            rowVerticalInset * 2 + name.height() + lineSpacing + detail.height()};
}

void WorldClockCityRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown() || underMouse()) {
        QColor highlight = palette().color(QPalette::WindowText);
        highlight.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.fillRect(rect(), highlight);
    }
    const QRect inner = rect().adjusted(rowHorizontalInset, rowVerticalInset, -rowHorizontalInset, -rowVerticalInset);
    const QFontMetrics nameMetrics(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     nameMetrics.elidedText(text(), Qt::ElideRight, inner.width()));
    const QFont caption = captionFont(font());
    const QFontMetrics captionMetrics(caption);
    painter.setFont(caption);
    painter.setPen(secondaryColor(palette()));
    const QString detail = qt(WorldClockCityPickerModel::detailText(city_));
    painter.drawText(
        QRect(inner.left(), inner.top() + nameMetrics.height() + lineSpacing, inner.width(), captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
        captionMetrics.elidedText(detail, Qt::ElideRight, inner.width()));
    if (hasFocus()) platform::views::paintFocusRing(painter, rect(), 0, palette().color(QPalette::Highlight));
}

WorldClockCityPickerEmptyView::WorldClockCityPickerEmptyView(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), description_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* symbol = new EmptyStateSymbol(this);
    symbol->setObjectName(QStringLiteral("emptyStateSymbol"));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignHCenter);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    platform::views::deriveColor(*description_, QPalette::WindowText, secondaryColor);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addStretch();
}

void WorldClockCityPickerEmptyView::showState(const WorldClockCityPickerEmptyState& state) {
    state_ = state;
    title_->setText(qt(state.title));
    description_->setText(qt(state.description));
    if (auto* symbol = findChild<QWidget*>(QStringLiteral("emptyStateSymbol"))) {
        static_cast<EmptyStateSymbol*>(symbol)->setName(state.symbolName);
    }
    setAccessibleName(qt(state.title + ". " + state.description));
}

WorldClockCityPicker::WorldClockCityPicker(std::vector<WorldClockCity> cities,
                                           std::function<void(const WorldClockCity&)> add, std::function<void()> cancel,
                                           QWidget* parent)
    : QDialog(parent),
      add_(std::move(add)),
      cancel_(std::move(cancel)),
      search_(new QLineEdit(this)),
      pages_(new QStackedWidget(this)),
      scroll_(new QScrollArea(this)),
      list_(new QWidget),
      listLayout_(new QVBoxLayout(list_)),
      empty_(new WorldClockCityPickerEmptyView(this)) {
    model_.cities = std::move(cities);
    setWindowTitle(QString::fromLatin1(WorldClockCityPickerModel::title));
    setFixedSize(sheetWidth, sheetHeight);

    auto* cancelButton = new QPushButton(QString::fromLatin1(WorldClockCityPickerModel::cancelTitle), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (cancel_) cancel_();
    });
    auto* title = new QLabel(QString::fromLatin1(WorldClockCityPickerModel::title), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* bar = new QHBoxLayout;
    bar->addWidget(cancelButton);
    bar->addStretch();
    bar->addWidget(title);
    bar->addStretch();
    bar->addSpacing(cancelButton->sizeHint().width());

    search_->setPlaceholderText(QString::fromLatin1(WorldClockCityPickerModel::searchPrompt));
    search_->setAccessibleName(QString::fromLatin1(WorldClockCityPickerModel::searchPrompt));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &WorldClockCityPicker::setSearchText);

    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    scroll_->setWidget(list_);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages_->addWidget(scroll_);
    pages_->addWidget(empty_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(search_);
    layout->addWidget(pages_, 1);
    rebuild();
}

std::vector<WorldClockCityRow*> WorldClockCityPicker::rows() const {
    std::vector<WorldClockCityRow*> shown;
    for (int i = 0; i < listLayout_->count(); ++i) {
        if (auto* row = qobject_cast<WorldClockCityRow*>(listLayout_->itemAt(i)->widget())) shown.push_back(row);
    }
    return shown;
}

bool WorldClockCityPicker::showsEmptyState() const {
    return pages_->currentWidget() == empty_;
}

void WorldClockCityPicker::dismiss() {
    // The dialog's own closing, which neither asks `cancel` again nor sends a close event.
    QDialog::done(QDialog::Rejected);
}

void WorldClockCityPicker::reject() {
    // The caller decides whether the sheet closes.
    if (cancel_) cancel_();
}

void WorldClockCityPicker::closeEvent(QCloseEvent* event) {
    // A close from the window system is a cancel; the sheet goes only if the caller dismissed it.
    reject();
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void WorldClockCityPicker::setSearchText(const QString& text) {
    model_.searchText = text.toStdString();
    rebuild();
}

void WorldClockCityPicker::rebuild() {
    while (auto* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (auto empty = model_.emptyState()) {
        empty_->showState(*empty);
        pages_->setCurrentWidget(empty_);
        return;
    }
    for (const auto& city : model_.filteredCities()) {
        auto* row = new WorldClockCityRow(city, list_);
        // Rows added while the sheet is shown must not be squeezed into the old list height.
        row->setFixedHeight(row->sizeHint().height());
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (add_) add_(row->city());
        });
        listLayout_->addWidget(row);
    }
    listLayout_->addStretch();
    pages_->setCurrentWidget(scroll_);
}

}  // namespace pelorix::views
