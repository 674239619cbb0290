/*
 * Builds two article pages on one base. The base constructor lays out a scroll area with an empty
 * body column and binds the document keys to its scroll bar; each derived constructor then inserts
 * an app bar above the scroll area, builds its own card and adds it to the body. Content comes
 * from buildContent, which reads the base's copy of the post, while the margins are recomputed on
 * each resize from the window's width. The like state of the detail page is held in two members,
 * and redrawLike turns them into the button's look.
 */
#include "community/blog_post_screen.h"

#include "community/blog_format.h"
#include "community/blog_widgets.h"
#include "ui/app_theme.h"
#include "ui/flow_layout.h"
#include "ui/material_icons.h"
#include "ui/safe_html_view.h"
#include "ui/wrap_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavimo::community {
namespace {

const QColor kBodyGrey(0x42, 0x42, 0x42);
// A reference rather than a copy: copying a colour defined in another source file during static
// initialisation could read it before it is set up.
const QColor &kLikeRed = ui::colors::kRed;
const QColor kPageGrey(0xFA, 0xFA, 0xFA);
constexpr int kMaxCardWidth = 780;

// A white rounded card with a soft shadow 2 below, painted by hand: an
// effect would render the whole (possibly very long) article off screen.
class ShadowCard : public QFrame {
public:
    // Keeps the layout out of the bottom 4 pixels, the strip that paintEvent leaves to the shadow.
    ShadowCard() { setContentsMargins(0, 0, 0, 4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(1, 0, -1, -4);
        painter.setPen(Qt::NoPen);
        // Four faint layers, widest first, overlap so that the shadow is darkest near the card and
        // fades outwards. At spread 4 the layer reaches 2 pixels past each side and 4 below the
        // card, which just fills the strip kept free at the bottom.
        for (int spread = 4; spread >= 1; --spread) {
            painter.setBrush(QColor(0, 0, 0, 6));
            painter.drawRoundedRect(card.adjusted(-spread / 2.0, 2, spread / 2.0, spread / 2.0 + 2), 16 + spread / 2.0,
                                    16 + spread / 2.0);
        }
        // Painted after the shadow, so that it covers the layers lying under the card itself.
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(card, 16, 16);
    }
};

QLabel *titleLabel(const QString &title, qreal pixels)
{
    auto *label = new ui::WrapLabel(title);
    label->setObjectName(QStringLiteral("postTitle"));
    // Shows any markup in a title as typed, where the label's automatic detection could render it
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixelFont(pixels, true));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kGrey900.name()));
    return label;
}

QString readingTimeText(const BlogPost &post)
{
    return QString::number(post.readingTime) + QStringLiteral(" min read");
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ui::colors::kGrey300.name()));
    return line;
}

} // namespace

// Builds only the frame that both pages share and leaves the body column empty. Derived
// constructors rely on the outer layout being a QVBoxLayout with the scroll area as its sole item,
// since they insert their app bar at index 0.
BlogArticlePage::BlogArticlePage(const BlogPost &post, QWidget *parent) : QWidget(parent), m_post(post)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("postScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // What cannot narrow further in a small window scrolls sideways inside
    // the page rather than being cut at its edge.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("postBodyColumn"));
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setSpacing(0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // Needs m_bodyLayout, so it follows the body's creation. The width seen here may not be the
    // final one; resizeEvent corrects the margins later.
    fitToWindow();
    scrollWithKeys(scroll);
}

void BlogArticlePage::scrollWithKeys(QScrollArea *scroll)
{
    // The keys that move through a document move through the article, from
    // wherever the keyboard's focus stands on the page, the body included.
    QScrollBar *bar = scroll->verticalScrollBar();
    const std::pair<QKeySequence, QAbstractSlider::SliderAction> keys[] = {
        {QKeySequence(Qt::Key_Home), QAbstractSlider::SliderToMinimum},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), QAbstractSlider::SliderToMinimum},
        {QKeySequence(Qt::Key_End), QAbstractSlider::SliderToMaximum},
        {QKeySequence(Qt::CTRL | Qt::Key_End), QAbstractSlider::SliderToMaximum},
        {QKeySequence(Qt::Key_PageUp), QAbstractSlider::SliderPageStepSub},
        {QKeySequence(Qt::Key_PageDown), QAbstractSlider::SliderPageStepAdd},
    };
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(key, this);
        // Limits the keys to focus on this page or its descendants, so other widgets in the same
        // window keep their own Home, End and paging keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The bar is the connection's context, so the lambda cannot run after the bar is gone. The
        // action is copied into the lambda because the key table is local to this method.
        connect(shortcut, &QShortcut::activated, bar, [bar, action = action] { bar->triggerAction(action); });
    }
}

void BlogArticlePage::setVerticalMargin(int margin)
{
    m_verticalMargin = margin;
    fitToWindow();
}

// Returns a widget without a parent, which the caller must place in a layout. Only missing content
// gives the notice; content that is present but empty still goes to the HTML view.
QWidget *BlogArticlePage::buildContent(qreal pixels, const QColor &color, qreal lineHeight)
{
    if (!m_post.content) {
        auto *none = new QLabel(QStringLiteral("No content available."));
        none->setObjectName(QStringLiteral("postNoContent"));
        none->setFont(pixelFont(pixels));
        none->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        return none;
    }
    auto *view = new ui::SafeHtmlView;
    view->setObjectName(QStringLiteral("postBody"));
    view->showHtml(*m_post.content, pixelFont(pixels), color, lineHeight);
    return view;
}

void BlogArticlePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToWindow();
}

void BlogArticlePage::fitToWindow()
{
    // Measured on the top-level window, not on this page: a window 900 wide gets side margins of
    // 16, one of 901 gets 32.
    const int side = window()->width() > 900 ? 32 : 16;
    m_bodyLayout->setContentsMargins(side, m_verticalMargin, side, m_verticalMargin);
}

BlogPostDetailScreen::BlogPostDetailScreen(const BlogPost &post, QWidget *parent)
    : BlogArticlePage(post, parent), m_likeCount(post.likes)
{
    setObjectName(QStringLiteral("blogPostDetailScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selectors below use object names so that the grey does not spread to the widgets inside, and
    // they name the body column because it covers the page.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#blogPostDetailScreen, QWidget#postBodyColumn { background: %1; }")
                      .arg(ui::colors::kGrey100.name()));
    // The cast holds because the base constructor installs a QVBoxLayout. Index 0 puts the bar
    // above the scroll area, so it stays in place while the article scrolls.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, buildAppBar(this, post.title, Qt::white, ui::colors::kGrey900));

    const QColor colour = blogCategoryColor(post.category);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("postCard"));
    card->setMaximumWidth(kMaxCardWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The object name in the selector matters: QLabel is a QFrame too, so a plain QFrame rule
    // would draw this border around the labels in the card as well.
    card->setStyleSheet(QStringLiteral("QFrame#postCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                            .arg(ui::colors::kGrey300.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    column->addWidget(categoryChip(post.category, colour, 0.08, 6, 11), 0, Qt::AlignLeft);
    column->addSpacing(14);
    column->addWidget(titleLabel(post.title, 26));
    column->addSpacing(14);

    auto *meta = new QWidget;
    meta->setObjectName(QStringLiteral("postMeta"));
    auto *flow = new ui::FlowLayout(18, 8, meta);
    flow->setContentsMargins(0, 0, 0, 0);
    // The fallback applies only when the author's name is absent; a name that is present but empty
    // is shown as it is.
    flow->addWidget(buildMetaItem(QStringLiteral("outlined/person"), post.authorName.value_or(QStringLiteral("Quillora"))));
    flow->addWidget(buildMetaItem(QStringLiteral("outlined/calendar_today"), formatBlogDate(post.publishedAt)));
    flow->addWidget(buildMetaItem(QStringLiteral("outlined/schedule"), readingTimeText(post)));
    column->addWidget(meta);
    column->addSpacing(24);

    auto *banner = new QLabel;
    banner->setObjectName(QStringLiteral("postBanner"));
    banner->setFixedHeight(220);
    banner->setAlignment(Qt::AlignCenter);
    // Keeps the icon's name readable on the label, since the pixmap set below does not carry it.
    banner->setProperty("iconName", blogBannerIcon(post.category));
    banner->setStyleSheet(QStringLiteral("QLabel#postBanner { background: %1; border-radius: 10px; border: none; }")
                              .arg(ui::rgba(colour, 0.08)));
    QColor iconColour = colour;
    iconColour.setAlphaF(0.5);
    banner->setPixmap(ui::materialPixmap(blogBannerIcon(post.category), iconColour, 56, devicePixelRatioF()));
    column->addWidget(banner);
    column->addSpacing(24);

    column->addWidget(buildContent(15.5, kBodyGrey, 1.7));
    column->addSpacing(28);
    column->addWidget(divider());
    column->addSpacing(20);

    m_likeButton = new QPushButton;
    m_likeButton->setObjectName(QStringLiteral("likeButton"));
    m_likeButton->setCursor(Qt::PointingHandCursor);
    m_likeButton->setIconSize(QSize(18, 18));
    connect(m_likeButton, &QPushButton::clicked, this, &BlogPostDetailScreen::toggleLike);
    column->addWidget(m_likeButton, 0, Qt::AlignLeft);
    // Gives the button its first icon, count and colours, so it must follow the button's creation.
    redrawLike();

    // Centred, and as wide as the column allows up to its maximum.
    auto *centred = new QHBoxLayout;
    // The card takes the width first and the stretches get what it cannot use: with 936 pixels
    // free it stops at 780 and each side receives 78.
    centred->addStretch(0);
    centred->addWidget(card, 1);
    centred->addStretch(0);
    bodyLayout()->addLayout(centred);
    bodyLayout()->addStretch(1);
}

// Changes only this page's members and button. The count must be adjusted before the flag flips,
// because the old flag decides the direction: from 12 likes a first click gives 13 and a second
// gives 12 again.
void BlogPostDetailScreen::toggleLike()
{
    m_likeCount += m_isLiked ? -1 : 1;
    m_isLiked = !m_isLiked;
    redrawLike();
}

// Derives the whole look from m_isLiked and m_likeCount, so any change to either needs a call
// here. The liked fill and border go through ui::rgba because QColor::name() drops the opacity.
void BlogPostDetailScreen::redrawLike()
{
    const QColor colour = m_isLiked ? kLikeRed : ui::colors::kGrey600;
    m_likeButton->setIcon(ui::materialIcon(m_isLiked ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                                           colour, 18));
    m_likeButton->setText(QString::number(m_likeCount));
    const QString fill = m_isLiked ? ui::rgba(kLikeRed, 0.08) : ui::colors::kGrey100.name();
    const QString border = m_isLiked ? ui::rgba(kLikeRed, 0.3) : ui::colors::kGrey300.name();
    m_likeButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                               "border-radius: 8px; padding: 8px 14px; font-weight: bold; }")
                                    .arg(colour.name(), fill, border));
}

LatestPostDetailScreen::LatestPostDetailScreen(const BlogPost &post, QWidget *parent) : BlogArticlePage(post, parent)
{
    setObjectName(QStringLiteral("latestPostDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#latestPostDetailScreen, QWidget#postBodyColumn { background: %1; }")
                      .arg(kPageGrey.name()));
    static_cast<QVBoxLayout *>(layout())
        ->insertWidget(0, buildAppBar(this, post.title, ui::colors::kDeepPurple, Qt::white));
    // Replaces the base's default of 24 and applies it at once through fitToWindow.
    setVerticalMargin(20);

    auto *card = new ShadowCard;
    card->setObjectName(QStringLiteral("postCard"));
    auto *column = new QVBoxLayout;
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // The outer layout belongs to the card and respects its reserved shadow strip; the inner
    // column adds the padding of 24. Attaching the column before filling it makes the card the
    // parent of each widget as it is added.
    auto *holder = new QVBoxLayout(card);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addLayout(column);

    // Asks for a radius of 20, which categoryChip lowers to what the chip's height can show.
    column->addWidget(categoryChip(post.category, latestPostCategoryColor(post.category), 0.1, 20, 11), 0,
                      Qt::AlignLeft);
    column->addSpacing(16);
    column->addWidget(titleLabel(post.title, 24));
    column->addSpacing(12);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(16);
    meta->addWidget(buildMetaItem(QStringLiteral("outlined/calendar_today"), formatBlogDate(post.publishedAt)));
    meta->addWidget(buildMetaItem(QStringLiteral("outlined/schedule"), readingTimeText(post)));
    meta->addStretch(1);
    column->addLayout(meta);
    column->addSpacing(20);
    column->addWidget(buildContent(16, ui::colors::kGrey900, 1.6));
    column->addSpacing(24);

    bodyLayout()->addWidget(card);
    bodyLayout()->addStretch(1);
}

} // namespace tavimo::community
