/*
 * Builds the promotional cards for a school product as plain widget trees, and opens a demo page
 * in answer to their buttons. Small helpers make the labels, icons and framed cards; the card
 * builders put these together, and two panels show the result, one with all three cards in a
 * scroll area and one with the product card alone. The `host` widget given to a panel is passed
 * down to the buttons. A click starts a coroutine that asks the launcher first whether it can open
 * the address and then to open it, and reports failure on the host if that is still alive and
 * visible.
 */
#include "ui/school_promo_panel.h"

#include "platform/app_settings.h"
#include "platform/logging.h"
#include "platform/url_launcher.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/snack_bar.h"
#include "ui/flow_layout.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tavimo::ui {
namespace {

// Style sheets take these colours through `name()`, which writes them as hex text: this one
// becomes "#475569".
const QColor kSlate(0x47, 0x55, 0x69);
const QColor kAmber(0xFF, 0xC1, 0x07);

// "Recommended for schools" beside its badge, always on one line: at its
// full size where the column leaves room for it, in a smaller type down to
// kSmallestPixels where it does not. Its least width is the whole line in
// that smallest type, so the strip's layout never gives it less, and the
// card, and any column holding it, never narrows below the badge, the line
// and the icon side by side.
class BadgeLine : public QLabel {
public:
    // The range pixelsFor() searches. The largest also sets the line's height and the smallest its
    // least width, so changing either one changes the strip's layout as well as the drawing.
    static constexpr int kLargestPixels = 12;
    static constexpr int kSmallestPixels = 9;

    // The fixed vertical policy holds the label to the height of its size hint, while the
    // preferred horizontal one lets it grow with the row or shrink as far as minimumSizeHint().
    explicit BadgeLine(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setObjectName(QStringLiteral("promoRecommended"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The largest type in which the whole line fits `width`.
    int pixelsFor(int width) const
    {
        // Tries each size from the largest down. If the line needed 150 pixels at size 12, 138 at
        // 11 and 126 at 10, a width of 130 would give 10. The smallest size is returned without
        // asking whether it fits, which is why paintEvent() still elides.
        int px = kLargestPixels;
        while (px > kSmallestPixels && widthAt(px) > width)
            --px;
        return px;
    }

    // Both hints take their height from the largest type, so the strip keeps one height whichever
    // size is drawn.
    QSize sizeHint() const override { return {widthAt(kLargestPixels), lineHeight()}; }
    QSize minimumSizeHint() const override { return {widthAt(kSmallestPixels), lineHeight()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Draws the text itself in place of QLabel's own painting. The size is worked out from the
        // present width at each paint, so there is nothing to store or update when the label is
        // resized.
        QPainter painter(this);
        const QFont font = fontOf(pixelsFor(width()));
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Only a window smaller than the least size it allows could leave
        // less than the smallest type needs; an ellipsis then says so.
        const QString shown = QFontMetrics(font, this).elidedText(text(), Qt::ElideRight, width());
        // The rectangle may be taller than a smaller type needs; centring vertically keeps the
        // line level with the badge and the icon, which are centred in the row too.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    // The regular weight: semi-bold would ask some fourteen pixels more of
    // the narrowest column.
    QFont fontOf(int px) const
    {
        // Works on a copy of the label's font, so measuring a size does not alter the widget or
        // ask for a new layout.
        QFont f = font();
        f.setPixelSize(px);
        return f;
    }
    // Rounded up, and a pixel over: drawn text can reach a fraction beyond
    // its advance.
    int widthAt(int px) const { return int(std::ceil(QFontMetricsF(fontOf(px), this).horizontalAdvance(text()))) + 1; }
    int lineHeight() const { return QFontMetrics(fontOf(kLargestPixels), this).height(); }
};

// The order here is the order on the card, and the numbers shown come from it: putting an entry in
// the middle renumbers those after it.
const char *const kFeatures[] = {
    "CBT exam module for internal exams & mocks (online & offline)",
    "Student enrollment & records",
    "Automatic result computation",
    "Fee collection & invoicing",
    "Attendance tracking",
    "Teacher & staff management",
    "Parent portal & reports",
    "Timetable & scheduling",
    "SMS & email notifications",
    "Library & inventory management",
};

// Without a parent the label belongs to nobody until a layout installed on a widget takes it in.
// The style has no selector, so it would reach the label's children as well.
QLabel *label(const QString &text, const QString &style, QWidget *parent = nullptr)
{
    auto *l = new WrapLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

// The pixmap is asked for at the label's own device pixel ratio, and the fixed size keeps a row
// from stretching or squeezing the icon.
QLabel *iconLabel(const QString &icon, const QColor &color, int size)
{
    auto *l = new QLabel;
    l->setPixmap(materialPixmap(icon, color, size, l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

// The style is tied to the object name because QLabel is itself a QFrame: a plain "QFrame" rule
// would draw the border and background round every label inside the card. The name must therefore
// be usable as a style sheet id.
QFrame *card(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                             .arg(name, colors::kPurple100.name()));
    return frame;
}

// Both demo buttons open the request page; the host may be gone by the time
// the button is clicked, so it is held by a guard.
void opensDemoRequest(QPushButton *button, QWidget *host)
{
    QPointer<QWidget> guard(host);
    // The button is also the context object, so the connection ends with it. The task returned is
    // not kept; a QCoro task starts at once and runs on to its end without its handle.
    QObject::connect(button, &QPushButton::clicked, button, [guard] { openDemoRequest(guard); });
}

QPushButton *learnMoreButton(QWidget *host)
{
    auto *button = new QPushButton(QStringLiteral("Learn More"));
    button->setObjectName(QStringLiteral("promoLearnMore"));
    button->setIcon(materialIcon(QStringLiteral("arrow_forward"), Qt::white, 16));
    // Right-to-left order puts the arrow after the words, since a button otherwise draws its icon
    // before them.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 10px; "
                                         "font-weight: bold; } QPushButton:hover { background: %2; }")
                              .arg(colors::kPurple700.name(), colors::kPurple900.name()));
    opensDemoRequest(button, host);
    return button;
}

QWidget *productCard(QWidget *host)
{
    QFrame *frame = card(QStringLiteral("promoProductCard"));
    auto *outer = new QVBoxLayout(frame);
    // No margins here, so that the coloured strip reaches the card's edges; the body below brings
    // its own.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *strip = new QFrame;
    strip->setObjectName(QStringLiteral("promoHeaderStrip"));
    // A frame does not clip its children to its rounded corners, so the strip rounds its top two
    // by the same 12 pixels as the card. The two radii have to change together.
    strip->setStyleSheet(QStringLiteral("QFrame#promoHeaderStrip { background: %1; border-top-left-radius: 12px; "
                                        "border-top-right-radius: 12px; }")
                             .arg(colors::kPurple700.name()));
    auto *stripRow = new QHBoxLayout(strip);
    // Tight, so that the badge, its line and the icon ask little of the
    // dashboard's narrow right-hand column.
    stripRow->setContentsMargins(6, 8, 6, 8);
    stripRow->setSpacing(4);
    auto *badge = new QLabel(QStringLiteral("SPONSORED"));
    badge->setObjectName(QStringLiteral("promoSponsoredBadge"));
    // Its padding spaces the word; the indent a styled label adds on top
    // would only widen the strip.
    badge->setIndent(0);
    badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.22); color: white; font-size: 8px; "
                                        "font-weight: 600; border-radius: 4px; padding: 2px 3px;"));
    stripRow->addWidget(badge, 0, Qt::AlignVCenter);
    // The stretch of 1 gives this line all the width the badge and the icon leave, and that width
    // decides its type size.
    stripRow->addWidget(new BadgeLine(QStringLiteral("Recommended for schools")), 1);
    QLabel *opensElsewhere = iconLabel(QStringLiteral("open_in_new"), Qt::white, 14);
    opensElsewhere->setObjectName(QStringLiteral("promoOpensElsewhere"));
    stripRow->addWidget(opensElsewhere, 0, Qt::AlignVCenter);
    outer->addWidget(strip);

    // Nested in the outer layout before it is filled, so each widget added to it becomes a child
    // of the card's frame straight away.
    auto *body = new QVBoxLayout;
    // Narrow enough sides that the card, with the column's own margins and
    // its scroll bar, fits the 320-wide side column without being cut.
    body->setContentsMargins(12, 14, 12, 14);
    body->setSpacing(10);
    outer->addLayout(body);

    auto *logoRow = new QHBoxLayout;
    auto *tile = new QLabel;
    tile->setObjectName(QStringLiteral("promoLogoTile"));
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(colors::kPurple700.name()));
    const QPixmap logo(QStringLiteral(":/assets/images/quillora.png"));
    // If the logo cannot be loaded, an icon stands in for it. A loaded logo is fitted into 30 by
    // 30 with its proportions kept, so one of 60 by 30 becomes 30 by 15, centred in the 36 pixel
    // tile.
    tile->setPixmap(logo.isNull() ? materialPixmap(QStringLiteral("school"), Qt::white, 22, tile->devicePixelRatioF())
                                  : logo.scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Held at the top, so that the tile stays beside the first line when the product's name wraps.
    logoRow->addWidget(tile, 0, Qt::AlignTop);
    logoRow->addWidget(label(QStringLiteral("Quillora School Management System"),
                             QStringLiteral("font-size: 14px; font-weight: bold; color: %1;").arg(colors::kPurple900.name())),
                       1);
    body->addLayout(logoRow);

    body->addWidget(label(QStringLiteral("Everything your school needs, in one place:"),
                          QStringLiteral("font-size: 13px; color: %1;").arg(kSlate.name())));
    // Counted from 1 and raised after each use, so the ten features are numbered 1 to 10.
    int number = 1;
    for (const char *feature : kFeatures)
        body->addWidget(buildPromoFeatureRow(number++, QString::fromUtf8(feature)));
    body->addWidget(learnMoreButton(host));

    // The telephone and the web address side by side, or one under the
    // other in a narrow column.
    auto *phoneGroup = new QWidget;
    // Icon, number and divider share one widget, so that the flow layout moves them as a unit and
    // cannot part the icon from its number.
    auto *phoneRow = new QHBoxLayout(phoneGroup);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    phoneRow->addWidget(iconLabel(QStringLiteral("phone"), colors::kPurple700, 14));
    QLabel *phone = label(QString::fromUtf8(settings::kSupportPhone), QStringLiteral("font-size: 11px; color: %1;").arg(kSlate.name()));
    // Kept on one line: a narrow column should move the whole group to another row, not break the
    // number.
    phone->setWordWrap(false);
    phoneRow->addWidget(phone);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors::kGrey300.name()));
    divider->setFixedHeight(14);
    phoneRow->addWidget(divider);
    auto *webGroup = new QWidget;
    auto *webRow = new QHBoxLayout(webGroup);
    webRow->setContentsMargins(0, 0, 0, 0);
    webRow->addWidget(iconLabel(QStringLiteral("language"), colors::kPurple700, 14));
    QLabel *web = label(QString::fromUtf8(settings::kPromoWebAddress), QStringLiteral("font-size: 11px; color: %1;").arg(kSlate.name()));
    web->setWordWrap(false);
    webRow->addWidget(web);
    auto *contact = new FlowLayout(6, 4);
    contact->setObjectName(QStringLiteral("promoContactStrip"));
    contact->setAlignment(Qt::AlignHCenter);
    phoneGroup->setObjectName(QStringLiteral("promoPhone"));
    webGroup->setObjectName(QStringLiteral("promoWeb"));
    contact->addWidget(phoneGroup);
    contact->addWidget(webGroup);
    body->addLayout(contact);

    QLabel *trusted = label(QStringLiteral("Trusted by schools nationwide"),
                            QStringLiteral("font-size: 11px; font-style: italic; color: %1;").arg(colors::kGrey600.name()));
    trusted->setAlignment(Qt::AlignCenter);
    body->addWidget(trusted);
    return frame;
}

// Takes no host, because nothing on this card can be clicked.
QWidget *reasonsCard()
{
    QFrame *frame = card(QStringLiteral("promoReasonsCard"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("trending_up"), colors::kPurple700, 18));
    title->addWidget(label(QStringLiteral("Why schools choose Quillora"),
                           QStringLiteral("font-size: 14px; font-weight: bold; color: %1;").arg(colors::kPurple900.name())),
                     1);
    layout->addLayout(title);
    layout->addWidget(label(QStringLiteral("Save hours every week on admin work, reduce errors in results and fees, and "
                                           "give parents real-time visibility into their children's progress."),
                            QStringLiteral("font-size: 12px; color: %1;").arg(kSlate.name())));
    auto *rating = new QFrame;
    rating->setObjectName(QStringLiteral("promoRating"));
    // Tied to the name for the same reason as in card(): the labels in the row are frames too.
    rating->setStyleSheet(QStringLiteral("QFrame#promoRating { background: #FFF8E1; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(rating);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(iconLabel(QStringLiteral("star"), kAmber, 18));
    row->addWidget(label(QStringLiteral("4.9"), QStringLiteral("font-size: 14px; font-weight: bold; color: %1;").arg(colors::kGrey900.name())));
    // The last label takes the spare width, which keeps the star and the figure together at the
    // left.
    row->addWidget(label(QStringLiteral("from 200+ schools"), QStringLiteral("font-size: 12px; color: %1;").arg(kSlate.name())), 1);
    layout->addWidget(rating);
    return frame;
}

QWidget *demoCard(QWidget *host)
{
    QFrame *frame = card(QStringLiteral("promoDemoCard"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(label(QStringLiteral("Need more info?"),
                            QStringLiteral("font-size: 14px; font-weight: bold; color: %1;").arg(colors::kPurple900.name())));
    layout->addWidget(label(QStringLiteral("Talk to our team about a demo of Quillora School Management System."),
                            QStringLiteral("font-size: 12px; color: %1;").arg(kSlate.name())));
    auto *button = new QPushButton(QStringLiteral("Request a demo"));
    button->setObjectName(QStringLiteral("promoRequestDemo"));
    button->setIcon(materialIcon(QStringLiteral("outlined/chat_bubble_outline"), colors::kPurple700, 16));
    button->setCursor(Qt::PointingHandCursor);
    // `%1` stands twice, and arg() fills both places, so the text and the border share a colour.
    // The border of 1 and the padding of 9 add up to the 10 pixels of padding on "Learn More".
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                                         "border-radius: 8px; padding: 9px; font-weight: bold; } "
                                         "QPushButton:hover { background: %2; }")
                              .arg(colors::kPurple700.name(), colors::kPurple50.name()));
    opensDemoRequest(button, host);
    layout->addWidget(button);
    return frame;
}

} // namespace

// The row is returned without a parent; the caller takes it over by adding it to a layout. The
// number is shown as given, with no check on its range.
QWidget *buildPromoFeatureRow(int number, const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *tile = new QLabel(QString::number(number));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(22, 22);
    tile->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 11px; font-weight: bold; border-radius: 6px;")
                            .arg(colors::kPurple50.name(), colors::kPurple700.name()));
    // Keeps the number beside the first line of a feature that wraps over several.
    layout->addWidget(tile, 0, Qt::AlignTop);
    layout->addWidget(label(text, QStringLiteral("font-size: 12px; color: %1;").arg(kSlate.name())), 1);
    return row;
}

SchoolPromoPanel::SchoolPromoPanel(QWidget *host, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("schoolPromoPanel"));
    // Makes the content follow the viewport's width, so the labels wrap to the column. With the
    // sideways scroll bar off, whatever is still wider is cut, so the cards' least widths matter.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("schoolPromoContent"));
    content->setStyleSheet(QStringLiteral("QWidget#schoolPromoContent { background: transparent; }"));
    auto *layout = new QVBoxLayout(content);
    // In a column of 320, these sides leave 304 for a card, and the product card's body margins of
    // 12 leave 280 for its contents, before the border and the scroll bar take their share.
    layout->setContentsMargins(8, 16, 8, 16);
    layout->setSpacing(16);
    layout->addWidget(productCard(host));
    layout->addWidget(reasonsCard());
    layout->addWidget(demoCard(host));
    // Takes up any spare height, so that the cards stay at the top at their own heights.
    layout->addStretch();
    // Called once the layout is in place, as QScrollArea requires for its widget to show. The
    // scroll area owns the content from here on.
    setWidget(content);
    // With the viewport unfilled and both style sheets transparent, the page behind shows between
    // the cards.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea#schoolPromoPanel { background: transparent; }"));
}

// A plain frame with no scrolling of its own: the page holding it must give it room for the whole
// card.
CompactSchoolPromoPanel::CompactSchoolPromoPanel(QWidget *host, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("compactSchoolPromoPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dashboard has no demo opener of its own, so this button does what
    // the full panel's "Learn More" does.
    layout->addWidget(productCard(host));
}

QCoro::Task<void> openDemoRequest(QWidget *host)
{
    // Made before the first wait, since the host may be destroyed during one. After that, only the
    // guard may be used, not the raw pointer. A null host stops just the message, not the opening
    // of the page.
    QPointer<QWidget> guard(host);
    const QString failure = QString::fromUtf8("Could not open the demo request page");
    // Capturing by reference holds across the waits because the guard and the text live in the
    // coroutine's frame, as the lambda does. A host that is hidden by then gets no message.
    auto tell = [&guard, &failure] {
        if (guard && guard->isVisible())
            showSnackBar(guard, failure, SnackBarHost::kDefaultMs);
    };
    const QUrl url(QString::fromUtf8(settings::kDemoRequestUrl));
    // This copy of the pointer keeps the launcher alive until both calls have been answered.
    const std::shared_ptr<UrlLauncher> launcher = urlLauncher();
    const LaunchAnswer can = co_await launcher->canLaunch(url);
    // An error is looked for before the answer itself, so that its text reaches the log. A plain
    // "no" carries no error text, so the branch below shows the message without logging.
    if (!can.error.isEmpty()) {
        logLine(QString::fromUtf8("Error opening demo request: ") + can.error);
        tell();
        co_return;
    }
    if (!can.yes) {
        tell();
        co_return;
    }
    const LaunchAnswer opened = co_await launcher->launch(url);
    if (!opened.error.isEmpty()) {
        logLine(QString::fromUtf8("Error opening demo request: ") + opened.error);
        tell();
    }
}

} // namespace tavimo::ui
