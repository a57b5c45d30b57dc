/*
 * Builds the About page as one centred vertical stack and opens a feedback mail from it. The
 * constructor first settles its inputs, filling in the info, the icon and each unset callback, and
 * only then creates widgets, because the labels and the links row read those members. Qt's parent
 * chain owns the widgets, so nothing here deletes them. The machine model and OS text are read
 * when feedback is sent, not while the page is built.
 */
#include "Pelorix/app/views/AboutView.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Pelorix/app/views/DesktopUrlOpener.h"
#include "platform/OperatingSystemVersion.h"
#include "platform/views/DerivedPaletteColor.h"

namespace pelorix::views {

namespace {

// The icon with its thin rounded outline.
class AboutIconView final : public QWidget {
public:
    explicit AboutIconView(QIcon icon) : icon_(std::move(icon)) {
        setFixedSize(AboutView::iconSide, AboutView::iconSide);
        setAccessibleName(QString());  // decorative
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        icon_.paint(&painter, rect());
        // Taken from the palette at each paint, so the outline follows a change between light and
        // dark colours.
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.10F);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the whole 1-pixel stroke inside the widget: with a side of
        // 112 the path runs from 0.5 to 111.5, so the pen covers 0 to 1 and 111 to 112.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 25, 25);
    }

private:
    QIcon icon_;
};

// Both strings are escaped because they land inside HTML, where a quote or ampersand would break
// the tag. They go through a single arg call, so a percent sequence in the URL is not taken for
// another place marker. An empty accessibility text leaves the label's own text as its accessible
// name.
QLabel* linkLabel(const std::string& title, const std::string& url, const std::string& accessibility = {}) {
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(QString::fromStdString(url).toHtmlEscaped(),
                                      QString::fromStdString(title).toHtmlEscaped()));
    label->setOpenExternalLinks(true);
    label->setTextFormat(Qt::RichText);
    if (!accessibility.empty()) label->setAccessibleName(QString::fromStdString(accessibility));
    return label;
}

QLabel* middleDot() {
    auto* dot = new QLabel(QStringLiteral("·"));
    platform::views::deriveColor(*dot, QPalette::WindowText, [](const QPalette& inherited) {
        QColor tertiary = inherited.color(QPalette::WindowText);
        tertiary.setAlphaF(0.35F);
        return tertiary;
    });
    dot->setAccessibleName(QString());
    return dot;
}

// Sizes are relative to the base, which must be sized in points: 10 points with factor 1.5 gives
// 15. The weight is replaced, not inherited, so a bold base turns normal by default.
QFont scaledFont(const QFont& base, double factor, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

}  // namespace

QIcon iconForResource(const std::string& resourceName) {
    const QString path = QStringLiteral(":/%1.svg").arg(QString::fromStdString(resourceName));
    // An empty name would look up ":/.svg", so it goes straight to the fallback, which is the
    // application icon as set at the time of this call.
    if (!resourceName.empty() && QFile::exists(path)) return QIcon(path);
    return QApplication::windowIcon();
}

// The initialisers rely on the order in which the class declares its fields: info_ reads the
// property list from sources_, and icon_ reads the resource name from info_.
AboutView::AboutView(Sources sources, std::optional<AboutInfo> info, std::optional<QIcon> icon, QWidget* parent)
    : QWidget(parent),
      sources_(std::move(sources)),
      info_(info ? *info : AboutInfo::from(sources_.propertyList)),
      icon_(icon ? *icon : iconForResource(info_.iconResourceName)) {
    // sendFeedback calls these three without checking them, so they must be filled in here.
    if (!sources_.urlOpener) sources_.urlOpener = std::make_shared<DesktopUrlOpener>();
    if (!sources_.readModel) sources_.readModel = [] { return platform::hardwareModelIdentifier(); };
    if (!sources_.readOSVersion) sources_.readOSVersion = [] { return platform::operatingSystemVersionText(); };

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 32, 0, 32);
    stack->setSpacing(8);
    stack->setAlignment(Qt::AlignHCenter);

    stack->addWidget(new AboutIconView(icon_), 0, Qt::AlignHCenter);
    stack->addSpacing(4);

    auto* name = new QLabel(QString::fromStdString(info_.appName));
    name->setObjectName(QStringLiteral("appName"));
    name->setFont(scaledFont(font(), 1.5, QFont::DemiBold));
    stack->addWidget(name, 0, Qt::AlignHCenter);

    auto* version = new QLabel(QString::fromStdString(info_.versionLine()));
    version->setObjectName(QStringLiteral("versionLine"));
    version->setFont(scaledFont(font(), 0.92));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(version, 0, Qt::AlignHCenter);

    stack->addSpacing(6);
    stack->addWidget(makeLinksRow(), 0, Qt::AlignHCenter);

    stack->addSpacing(2);
    auto* copyright = new QLabel(QString::fromStdString(info_.copyrightLine));
    copyright->setObjectName(QStringLiteral("copyrightLine"));
    copyright->setFont(scaledFont(font(), 0.8));
    copyright->setWordWrap(true);
    copyright->setAlignment(Qt::AlignHCenter);
    // A wrapped label's height depends on its width, which layouts of a centred item never ask
    // about: at a fixed width its height is known and every line of the notice shows.
    copyright->setFixedWidth(copyrightWidth);
    // Must follow the text, font and word wrap, since the height depends on them. heightForWidth
    // may return -1, which max turns into 0.
    copyright->setMinimumHeight(std::max(0, copyright->heightForWidth(copyrightWidth)));
    stack->addWidget(copyright, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the content stays at the top.
    stack->addStretch(1);
}

QWidget* AboutView::makeLinksRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto& links = sources_.links;
    layout->addWidget(linkLabel("Blog", links.blogURL));
    layout->addWidget(middleDot());
    layout->addWidget(linkLabel(links.socialHandle, links.socialURL, links.socialAccessibilityLabel));
    layout->addWidget(middleDot());
    layout->addWidget(linkLabel(links.channelName, links.channelURL, links.channelAccessibilityLabel));
    layout->addWidget(middleDot());
    auto* feedback = new QPushButton(QStringLiteral("Feedback"));
    feedback->setObjectName(QStringLiteral("feedbackButton"));
    feedback->setFlat(true);
    feedback->setCursor(Qt::PointingHandCursor);
    feedback->setAccessibleName(QStringLiteral("Send feedback by email"));
    connect(feedback, &QPushButton::clicked, this, [this] { sendFeedback(); });
    layout->addWidget(feedback);
    // Runs last because it reaches only children already in the row. Scaling starts from the
    // page's font, not each child's own, so the factor applies once.
    for (auto* child : row->findChildren<QWidget*>()) child->setFont(scaledFont(font(), 0.92));
    return row;
}

void AboutView::sendFeedback() {
    // No share service on this desktop: always the mailto link.
    const FeedbackMail mail = feedbackMailContent(info_, sources_.readModel(), sources_.readOSVersion());
    // When no URL can be built, nothing is opened.
    if (const auto url = feedbackMailURL(sources_.links.feedbackAddress, mail.subject, mail.body)) {
        sources_.urlOpener->open(*url);
    }
}

}  // namespace pelorix::views
