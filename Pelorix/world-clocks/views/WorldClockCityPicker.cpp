/*
 * Shows a dialog in which the user searches a list of places and picks one. Typed text reaches
 * refilter, which asks the search index for matching positions and either gives them to the list
 * model or turns the stacked pages to the empty view. Those positions are indexes into the place
 * list from which both the search index and the list model were built, so its order has to be the
 * same in both. Picks and cancels leave through the caller's callbacks, and dismiss does the
 * closing.
 */
#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

constexpr int rowHorizontalInset = 10;
constexpr int rowVerticalInset = 6;
constexpr int lineSpacing = 2;
constexpr int symbolSide = 40;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Derived from the palette's text color at 60 percent opacity, so it follows light and dark
// palettes without a color of its own.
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
    // The inset leaves room for the strokes, which reach beyond their path by half the pen's
    // width. A box of 40 gives a square of 34, from 3 to 37.
    const QRectF square = box.adjusted(3, 3, -3, -3);
    if (name == "globe") {
        painter.drawEllipse(square);
        // The meridian is an ellipse of full height, narrowed by 28 percent on each side, which
        // leaves 44 percent of the width: about 15 of 34.
        painter.drawEllipse(square.adjusted(square.width() * 0.28, 0, -square.width() * 0.28, 0));
        painter.drawLine(QPointF(square.left(), square.center().y()), QPointF(square.right(), square.center().y()));
        const double quarter = square.height() / 4;
        for (double y : {square.center().y() - quarter, square.center().y() + quarter}) {
            // Half the chord of the circle at height y, by Pythagoras, so the parallels end on the
            // outline. With a square of 34 the radius is 17 and y lies 8.5 from the center: the
            // root of 289 - 72.25 is about 14.7. The max keeps a rounding error from putting a
            // negative number under the root.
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
        // 0.7071 is the cosine of 45 degrees, so the handle starts on the lens's rim at its lower
        // right and runs on to the corner of the square.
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

WorldClockCityListModel::WorldClockCityListModel(std::vector<WorldClockCity> cities, QObject* parent)
    : QAbstractListModel(parent), cities_(std::move(cities)) {}

// Each position must be a valid index into cities_, as city looks it up unchecked. The reset also
// makes an attached view forget its current row, so after a search the Down key starts again from
// the first row.
void WorldClockCityListModel::showPositions(std::vector<std::size_t> positions) {
    beginResetModel();
    shown_ = std::move(positions);
    endResetModel();
}

int WorldClockCityListModel::rowCount(const QModelIndex& parent) const {
    // The rows of a flat list have no children, so a valid parent has to report none.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant WorldClockCityListModel::data(const QModelIndex& index, int role) const {
    // This check guards city, which does no range check itself.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const WorldClockCity& place = city(index.row());
    switch (role) {
        case Qt::DisplayRole: return qt(place.name);
        case Qt::AccessibleTextRole: return qt(WorldClockCityPickerModel::accessibilityLabel(place));
        case detailRole: return qt(WorldClockCityPickerModel::detailText(place));
        default: return {};
    }
}

// The height is the two text lines, the gap and both insets: lines of 17 and 14 pixels give 12 +
// 17 + 2 + 14 = 45. The width is only nominal, since paint shortens the texts to the row it is
// given. Keep the sums in step with the offsets in paint, or the texts will not fit the row.
QSize WorldClockCityRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics name(option.font);
    const QFontMetrics detail(captionFont(option.font));
    return {rowHorizontalInset * 2 + 1, rowVerticalInset * 2 + name.height() + lineSpacing + detail.height()};
}

void WorldClockCityRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const bool pressed = (option.state & QStyle::State_Sunken) != 0;
    if (pressed || (option.state & QStyle::State_MouseOver) != 0) {
        // A faint veil of the text color darkens a light background and lightens a dark one.
        QColor highlight = palette.color(QPalette::WindowText);
        highlight.setAlphaF(pressed ? 0.12 : 0.06);
        painter->fillRect(row, highlight);
    }
    if ((option.state & QStyle::State_HasFocus) != 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centered on a path 1.5 inside the row, so the ring covers 0.5 to
        // 2.5 from the edge and does not spill into the neighboring rows.
        painter->drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
    const QRect inner = row.adjusted(rowHorizontalInset, rowVerticalInset, -rowHorizontalInset, -rowVerticalInset);
    const QFontMetrics nameMetrics(option.font);
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, inner.width()));
    const QFont caption = captionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    painter->setPen(secondaryColor(palette));
    // The second line starts below the name by the name's own line height plus the gap, the same
    // terms that sizeHint adds up.
    painter->drawText(
        QRect(inner.left(), inner.top() + nameMetrics.height() + lineSpacing, inner.width(), captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
        captionMetrics.elidedText(index.data(WorldClockCityListModel::detailRole).toString(), Qt::ElideRight,
                                  inner.width()));
    painter->restore();
}

WorldClockCityListView::WorldClockCityListView(std::function<void(const WorldClockCity&)> pick, QWidget* parent)
    : QListView(parent), pick_(std::move(pick)) {
    setItemDelegate(new WorldClockCityRowDelegate(this));
    // Lets the view measure one row and use that size for the rest. It holds because sizeHint
    // ignores the index.
    setUniformItemSizes(true);
    setMouseTracking(true);
    // Nothing is ever selected, but the view still keeps a current row, which is what the keyboard
    // moves and Return picks.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The rows lie on the sheet's own background, as the rest of it does.
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

// The cast is unchecked, so this view may only be given a WorldClockCityListModel.
const WorldClockCityListModel* WorldClockCityListView::cityModel() const {
    return static_cast<const WorldClockCityListModel*>(model());
}

void WorldClockCityListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex under = indexAt(event->position().toPoint());
    // Forgetting the earlier press first means that a press with another button, or below the last
    // row, leaves nothing for the release to pick. What is kept is a copy of the place, as a row
    // number could mean another place after a search.
    pressed_.reset();
    if (event->button() == Qt::LeftButton && under.isValid()) pressed_ = cityModel()->city(under.row());
    QListView::mousePressEvent(event);
}

void WorldClockCityListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressed_) return;
    // The place pressed, even when the rows changed under the pointer meanwhile.
    const WorldClockCity picked = *std::exchange(pressed_, std::nullopt);
    // The release may come over another row and still picks the place pressed, but letting go
    // outside the viewport gives the pick up. pressed_ is already empty here, so one press cannot
    // pick twice.
    if (viewport()->rect().contains(event->position().toPoint()) && pick_) pick_(picked);
}

void WorldClockCityListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        if (pick_) pick_(cityModel()->city(currentIndex().row()));
        // The key is used up here, so neither the base view nor the dialog acts on it as well.
        return;
    }
    QListView::keyPressEvent(event);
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
    // The symbol's class is known only in this source file, so the header holds no member for it
    // and it is found by the object name given in the constructor. The cast relies on no other
    // kind of child having that name.
    if (auto* symbol = findChild<QWidget*>(QStringLiteral("emptyStateSymbol"))) {
        static_cast<EmptyStateSymbol*>(symbol)->setName(state.symbolName);
    }
    // Title and explanation are joined into one name, so assistive technology gets the whole
    // message from this one widget.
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
      rows_(nullptr),
      list_(new WorldClockCityListView([this](const WorldClockCity& city) {
          if (add_) add_(city);
      }, this)),
      empty_(new WorldClockCityPickerEmptyView(this)) {
    // From here the order matters: the list of places is reduced first, then the search index and
    // the list model are built from that same reduced list. This is why rows_ starts as null and
    // is filled in only now.
    auto offered = WorldClockCityPickerModel::withoutPlainSpellings(std::move(cities));
    model_.cities = std::move(offered.cities);
    searchIndex_ = WorldClockCitySearch(model_.cities, offered.plainSpellings);
    rows_ = new WorldClockCityListModel(model_.cities, this);
    list_->setModel(rows_);
    setWindowTitle(QString::fromLatin1(WorldClockCityPickerModel::title));
    setFixedSize(sheetWidth, sheetHeight);

    auto* cancelButton = new QPushButton(QString::fromLatin1(WorldClockCityPickerModel::cancelTitle), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return in the search
    // field would then press Cancel.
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
    // A blank as wide as the Cancel button balances it on the other side, so the two stretches
    // hold the title in the middle of the bar.
    bar->addSpacing(cancelButton->sizeHint().width());

    search_->setPlaceholderText(QString::fromLatin1(WorldClockCityPickerModel::searchPrompt));
    search_->setAccessibleName(QString::fromLatin1(WorldClockCityPickerModel::searchPrompt));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &WorldClockCityPicker::setSearchText);
    // The filter sees keys before the field does, which is how Down gets from the field to the
    // list.
    search_->installEventFilter(this);

    pages_->addWidget(list_);
    pages_->addWidget(empty_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(search_);
    layout->addWidget(pages_, 1);
    // No text has changed yet, so the first filling has to be asked for. It needs rows_ and both
    // pages in place.
    refilter();
}

std::vector<WorldClockCity> WorldClockCityPicker::shownCities() const {
    std::vector<WorldClockCity> shown;
    for (int row = 0; row < rows_->rowCount(); ++row) shown.push_back(rows_->city(row));
    return shown;
}

QRect WorldClockCityPicker::rowRect(int row) const {
    // A row out of range gives an invalid index, for which the view returns an empty rectangle.
    return list_->visualRect(rows_->index(row));
}

bool WorldClockCityPicker::showsEmptyState() const {
    return pages_->currentWidget() == empty_;
}

void WorldClockCityPicker::dismiss() {
    // The dialog's own closing, which neither asks `cancel` again nor sends a close event.
    QDialog::done(QDialog::Rejected);
}

// Escape arrives here too. The base version is deliberately left out, so without a cancel callback
// the sheet stays open.
void WorldClockCityPicker::reject() {
    // The caller decides whether the sheet closes.
    if (cancel_) cancel_();
}

void WorldClockCityPicker::closeEvent(QCloseEvent* event) {
    // A close from the window system is a cancel; the sheet goes only if the caller dismissed it.
    reject();
    // dismiss hides the dialog, so its visibility after reject tells whether the callback closed
    // it.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

bool WorldClockCityPicker::eventFilter(QObject* watched, QEvent* event) {
    // Down in the search field moves into the list, onto its first row unless one is current.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && rows_->rowCount() > 0) {
        // A current row left from before is kept, so going back to the field and down again
        // returns to the same place.
        if (!list_->currentIndex().isValid()) list_->setCurrentIndex(rows_->index(0));
        list_->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void WorldClockCityPicker::setSearchText(const QString& text) {
    model_.searchText = text.toStdString();
    refilter();
}

void WorldClockCityPicker::refilter() {
    auto positions = searchIndex_.matches(model_.searchText);
    if (positions.empty()) {
        // The rows are emptied although their page gets hidden, because shownCities and the Down
        // key go by the row count and not by the visible page.
        rows_->showPositions({});
        // Without search text an empty result means there is no place left to offer; with text it
        // means that nothing matched.
        empty_->showState(model_.searchText.empty() ? WorldClockCityPickerModel::noMoreCities()
                                                    : WorldClockCityPickerModel::noMatchingCities());
        pages_->setCurrentWidget(empty_);
        return;
    }
    rows_->showPositions(std::move(positions));
    pages_->setCurrentWidget(list_);
}

}  // namespace pelorix::views
