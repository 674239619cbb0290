/*
 * Shows the news panel as a column with one view at a time: a spinner, an offline notice with a
 * retry button, a list of article cards or an empty notice. loadLatestPosts sets the loading and
 * offline flags and the kept articles, and calls redraw after each change; redraw picks the view
 * from those members alone and swaps it in. The load is a coroutine that can outlive the widget,
 * so after a wait it touches members only behind a guard. A click on a card leaves through
 * postOpened with the article that card holds.
 */
#include "community/latest_posts_section.h"

#include "community/blog_format.h"
#include "community/blog_widgets.h"
#include "ui/material_icons.h"
#include "ui/elided_label.h"
#include "platform/logging.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavimo::community {
using ui::ElidedLabel;

namespace {

const QColor &kPressed = ui::colors::kPurple50;
const QColor &kMuted = ui::colors::kGrey600;
const QColor &kTitle = ui::colors::kGrey900;
const QColor kLightRed(0xFF, 0xEB, 0xEE);

// Sized in pixels like the px sizes of the style sheets here; a point size would change with the
// screen's DPI and drift away from them.
QFont pixelFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel *centredText(const QString &text, const QString &style)
{
    auto *label = new ui::WrapLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

} // namespace

LatestPostCard::LatestPostCard(const BlogPost &post, QWidget *parent) : QAbstractButton(parent), m_post(post)
{
    setObjectName(QStringLiteral("latestPostCard"));
    setCursor(Qt::PointingHandCursor);
    // As tall as its lines need at the width it gets: a height fixed at the
    // size hint's narrower guess would cut the second line of a title.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto *title = new ElidedLabel(post.title, 2);
    title->setObjectName(QStringLiteral("latestPostTitle"));
    title->setFont(pixelFont(13, true));
    title->setTextColor(kTitle);
    column->addWidget(title);

    // Shortened twice: excerptPreview first cuts to kExcerptLength characters, then the label
    // elides whatever does not fit on two lines at the card's width.
    auto *excerpt = new ElidedLabel(LatestPostsSection::excerptPreview(post.excerpt), 2);
    excerpt->setObjectName(QStringLiteral("latestPostExcerpt"));
    excerpt->setFont(pixelFont(12));
    excerpt->setTextColor(kMuted);
    column->addWidget(excerpt);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(4);
    meta->addWidget(iconLabel(QStringLiteral("calendar_today"), kMuted, 11));
    auto *when = new QLabel(formatRelativeTime(post.publishedAt));
    when->setObjectName(QStringLiteral("latestPostTime"));
    when->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(kMuted.name()));
    meta->addWidget(when);
    meta->addSpacing(4);
    // One colour gives both the badge's text and, at 0.1 opacity, its background, so a category
    // needs no second colour.
    const QColor colour = latestPostCategoryColor(post.category);
    auto *badge = new QLabel(categoryLabel(post.category));
    badge->setObjectName(QStringLiteral("latestPostCategory"));
    badge->setTextFormat(Qt::PlainText);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; "
                                        "padding: 1px 6px; font-size: 10px; font-weight: 600;")
                             .arg(colour.name(), ui::rgba(colour, 0.1)));
    meta->addWidget(badge);
    meta->addStretch(1);
    column->addLayout(meta);

    makeOneTapTarget(this);
}

// QAbstractButton leaves painting to its subclass. Only the face is drawn here, with isDown()
// choosing the pressed look; the labels are child widgets and paint themselves above it.
void LatestPostCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardFace(painter, rect(), 12, isDown());
}

LatestPostsSection::LatestPostsSection(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("latestPostsSection"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Comes last because the redraw inside needs the layout. The task runs at once up to its first
    // wait, so the spinner is in place when the constructor returns, and dropping the returned
    // task does not stop the load.
    loadLatestPosts();
}

QString LatestPostsSection::excerptPreview(const std::optional<QString> &excerpt)
{
    // The namespace is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function.
    return community::excerptPreview(excerpt, kExcerptLength);
}

// While the widget lives, each way out clears m_isLoading and redraws; a path that forgot either
// would leave the spinner up for good.
QCoro::Task<void> LatestPostsSection::loadLatestPosts()
{
    // Turns null when the widget is destroyed during a wait, while `this` would dangle. It has to
    // be tested again after every co_await before a member is used.
    QPointer<LatestPostsSection> self(this);
    m_isLoading = true;
    m_isOffline = false;
    redraw();

    // Offline, the articles of an earlier load stay in m_posts; redraw tests the offline flag
    // first, so the notice hides them until a later load ends online.
    if (!co_await connectedNow()) {
        if (self) {
            self->m_isOffline = true;
            self->m_isLoading = false;
            self->redraw();
        }
        co_return;
    }
    if (!self)
        co_return;
    // The copy lives in the coroutine, so the request does not depend on a member of a widget that
    // may be gone before the answer comes.
    const BlogService service = m_blogService;
    const Result<BlogPostPage> page = co_await service.fetchPosts(1);
    if (page) {
        if (self) {
            // mid stops at the end of the list: a page of 20 gives the first five, a page of three
            // gives three.
            self->m_posts = page->posts.mid(0, kMaxPosts);
            self->m_isOffline = false;
            self->m_isLoading = false;
            self->redraw();
        }
        co_return;
    }
    logLine(QString::fromUtf8("Error fetching latest posts: ") + page.error());
    // Earlier articles stay; after a failed first load that means the empty view.
    const bool online = co_await connectedNow();
    // The connection may have dropped since the first check, so the second answer decides. Online
    // with five articles kept from before, a failed retry shows those five again; offline it shows
    // the notice instead.
    if (self) {
        self->m_isOffline = !online;
        self->m_isLoading = false;
        self->redraw();
    }
}

// The card has no parent yet; the layout it is added to gives it one. The signal carries the
// card's own copy of the article, so it does not depend on m_posts staying unchanged.
LatestPostCard *LatestPostsSection::buildPostCard(const BlogPost &post)
{
    auto *card = new LatestPostCard(post);
    connect(card, &QAbstractButton::clicked, this, [this, card] { emit postOpened(card->post()); });
    return card;
}

// The order of the tests is the rule: loading hides everything, offline hides kept articles, and
// the empty view appears only when neither flag is set and no article is held.
void LatestPostsSection::redraw()
{
    QWidget *view = nullptr;
    if (m_isLoading) {
        view = buildSpinner();
    } else if (m_isOffline) {
        view = buildOfflineView();
    } else if (!m_posts.isEmpty()) {
        view = new QWidget;
        view->setObjectName(QStringLiteral("latestPostsList"));
        auto *list = new QVBoxLayout(view);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(12);
        for (const BlogPost &post : std::as_const(m_posts))
            list->addWidget(buildPostCard(post));
    } else {
        view = buildEmptyView();
    }
    swapView(m_layout, m_view, view);
}

QWidget *LatestPostsSection::buildSpinner()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("latestPostsLoading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->addWidget(new ui::BusyIndicator(nullptr, 24, 3), 0, Qt::AlignCenter);
    return box;
}

QWidget *LatestPostsSection::buildEmptyView()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("latestPostsEmpty"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(QStringLiteral("newspaper"), ui::colors::kGrey400, 40), 0, Qt::AlignCenter);
    layout->addWidget(centredText(QStringLiteral("No posts available"),
                                  QStringLiteral("color: %1; font-size: 13px;").arg(kMuted.name())));
    return box;
}

QWidget *LatestPostsSection::buildOfflineView()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("latestPostsOffline"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(8);

    auto *circle = new QLabel;
    circle->setFixedSize(56, 56);
    circle->setAlignment(Qt::AlignCenter);
    // The radius is half of the 56 pixel side, which turns the square label into a circle.
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 28px;").arg(kLightRed.name()));
    circle->setPixmap(ui::materialPixmap(QStringLiteral("wifi_off"), ui::colors::kRed, 28));
    layout->addWidget(circle, 0, Qt::AlignCenter);
    layout->addWidget(centredText(QStringLiteral("No internet connection"),
                                  QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(kTitle.name())));
    layout->addWidget(centredText(QStringLiteral("Check your network and try again."),
                                  QStringLiteral("color: %1; font-size: 12px;").arg(kMuted.name())));

    auto *retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("latestPostsRetry"));
    retry->setIcon(ui::materialIcon(QStringLiteral("refresh"), ui::colors::kPrimary, 14));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1; "
                                        "border-radius: 6px; padding: 4px 12px; font-size: 12px; }"
                                        "QPushButton:pressed { background: %2; }")
                             .arg(ui::colors::kPrimary.name(), kPressed.name()));
    // loadLatestPosts redraws before its first wait, so the view that holds this button is swapped
    // out while its click is still being handled.
    connect(retry, &QPushButton::clicked, this, [this] { loadLatestPosts(); });
    layout->addWidget(retry, 0, Qt::AlignCenter);
    return box;
}

} // namespace tavimo::community
