#pragma once

#include "community/blog_post.h"

#include <QWidget>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavimo::community {

// What both article pages share: an app bar, then one card in a scrolling
// body whose side margin follows the window's width.
class BlogArticlePage : public QWidget {
    Q_OBJECT
public:
    explicit BlogArticlePage(const BlogPost &post, QWidget *parent = nullptr);
    const BlogPost &post() const { return m_post; }

protected:
    // The body's column; `verticalMargin` above and below the card.
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    void setVerticalMargin(int margin);
    // The article's HTML, or "No content available." when it has none.
    QWidget *buildContent(qreal pixels, const QColor &color, qreal lineHeight);
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitToWindow();
    void scrollWithKeys(QScrollArea *scroll);

    BlogPost m_post;
    QVBoxLayout *m_bodyLayout = nullptr;
    int m_verticalMargin = 24;
};

// The article opened from the blog list: author, category banner and a like
// that lives only while the page is open.
class BlogPostDetailScreen : public BlogArticlePage {
    Q_OBJECT
public:
    explicit BlogPostDetailScreen(const BlogPost &post, QWidget *parent = nullptr);

    bool isLiked() const { return m_isLiked; }
    qint64 likeCount() const { return m_likeCount; }
    void toggleLike();

private:
    void redrawLike();

    bool m_isLiked = false;
    qint64 m_likeCount = 0;
    QPushButton *m_likeButton = nullptr;
};

// The plainer article page opened from the dashboard's latest posts.
class LatestPostDetailScreen : public BlogArticlePage {
    Q_OBJECT
public:
    explicit LatestPostDetailScreen(const BlogPost &post, QWidget *parent = nullptr);
};

} // namespace tavimo::community
