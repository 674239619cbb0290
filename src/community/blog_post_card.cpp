/*
 * Builds one list card from labels in a column layout and paints the rest by hand. The constructor
 * copies the post, derives one category colour and fills a column to the right of a space kept
 * free for the icon tile. paintEvent then draws the card face and that tile from the stored post
 * and colour, so the layout margins and the tile rectangle must stay in step through the shared
 * constants. Pressing the button changes only the face, whose fill follows isDown().
 */
#include "community/blog_post_card.h"

#include "community/blog_format.h"
#include "community/blog_widgets.h"
#include "ui/app_theme.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavimo::community {
namespace {

constexpr int kMargin = 12;
// The tile is square and fills the height between the margins: 150 - 2 * 12 = 126 pixels. The text
// column therefore starts at 12 + 126 + 16 = 154.
constexpr int kTile = BlogPostCard::kHeight - 2 * kMargin;
constexpr int kTileIcon = 32;

} // namespace

BlogPostCard::BlogPostCard(const BlogPost &post, QWidget *parent)
    : QAbstractButton(parent), m_post(post), m_colour(blogCategoryColor(post.category))
{
    setObjectName(QStringLiteral("blogPostCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    // The tile is painted in the left margin.
    column->setContentsMargins(kMargin + kTile + 16, kMargin, 16, kMargin);
    column->setSpacing(4);

    auto *category = new QLabel(categoryLabel(post.category).toUpper());
    category->setObjectName(QStringLiteral("blogCardCategory"));
    category->setTextFormat(Qt::PlainText);
    QFont small = pixelFont(11, true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    category->setFont(small);
    category->setStyleSheet(QStringLiteral("color: %1;").arg(m_colour.name()));
    column->addWidget(category);

    auto *title = new ui::ElidedLabel(post.title, 2);
    title->setObjectName(QStringLiteral("blogCardTitle"));
    title->setFont(pixelFont(16, true));
    title->setTextColor(ui::colors::kGrey900);
    column->addWidget(title);

    const QString excerptText = excerptPreview(post.excerpt, kExcerptLength);
    // An empty preview adds no label, so it costs no spacing either; the stretch below takes up
    // the free height and keeps the date row at the bottom.
    if (!excerptText.isEmpty()) {
        auto *excerpt = new ui::ElidedLabel(excerptText, 3);
        excerpt->setObjectName(QStringLiteral("blogCardExcerpt"));
        excerpt->setFont(pixelFont(13));
        excerpt->setTextColor(ui::colors::kGrey700);
        column->addWidget(excerpt);
    }
    column->addStretch(1);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    meta->addWidget(iconLabel(QStringLiteral("outlined/schedule"), ui::colors::kGrey500, 14));
    auto *date = new ui::ElidedLabel(formatBlogDate(post.publishedAt), 1);
    date->setObjectName(QStringLiteral("blogCardDate"));
    date->setFont(pixelFont(12));
    date->setTextColor(ui::colors::kGrey600);
    date->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    meta->addWidget(date);
    auto *dot = new QFrame;
    dot->setFixedSize(4, 4);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(ui::colors::kGrey400.name()));
    meta->addWidget(dot);
    auto *minutes = new QLabel(QString::number(post.readingTime) + QStringLiteral(" min"));
    minutes->setObjectName(QStringLiteral("blogCardReadingTime"));
    minutes->setFont(pixelFont(12));
    minutes->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kGrey600.name()));
    meta->addWidget(minutes);
    meta->addStretch(1);
    column->addLayout(meta);

    // Must come last: it reaches only widgets that are already children, and those of the meta row
    // become children when addLayout attaches that row.
    makeOneTapTarget(this);
}

void BlogPostCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardFace(painter, rect(), 10, isDown());

    const QRectF tile(kMargin, kMargin, kTile, kTile);
    QColor fill = m_colour;
    fill.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 8, 8);
    QColor iconColour = m_colour;
    iconColour.setAlphaF(0.55);
    const QPixmap icon =
        ui::materialPixmap(blogCategoryIcon(m_post.category), iconColour, kTileIcon, devicePixelRatioF());
    // Centres the icon on the tile: the tile's centre is 12 + 63 = 75, so the icon covers 59 to 91
    // both ways.
    const QRectF iconRect(tile.center() - QPointF(kTileIcon / 2.0, kTileIcon / 2.0), QSizeF(kTileIcon, kTileIcon));
    painter.drawPixmap(iconRect.toRect(), icon);
}

} // namespace tavimo::community
