#pragma once

#include "community/blog_post.h"
#include "community/blog_service.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tavimo::community {

// One article of the dashboard's news: title, short excerpt, relative time
// and category badge; the whole card is one button.
class LatestPostCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit LatestPostCard(const BlogPost &post, QWidget *parent = nullptr);
    const BlogPost &post() const { return m_post; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BlogPost m_post;
};

// The five newest articles of the blog, for the news panel of the home
// dashboard. Loads once when it is made; only its "Retry" loads again.
class LatestPostsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPosts = 5;
    static constexpr int kExcerptLength = 60;

    explicit LatestPostsSection(QWidget *parent = nullptr);

    const QList<BlogPost> &posts() const { return m_posts; }
    bool isLoading() const { return m_isLoading; }
    bool isOffline() const { return m_isOffline; }

    QCoro::Task<void> loadLatestPosts();
    LatestPostCard *buildPostCard(const BlogPost &post);

    // The excerpt as a card shows it: plain text, at most 60 characters
    // followed by "..." when it was longer.
    static QString excerptPreview(const std::optional<QString> &excerpt);

signals:
    // A card was tapped; the article page opens from here.
    void postOpened(const tavimo::community::BlogPost &post);

private:
    void redraw();
    QWidget *buildSpinner();
    QWidget *buildEmptyView();
    QWidget *buildOfflineView();

    BlogService m_blogService;
    QList<BlogPost> m_posts;
    bool m_isLoading = true;
    bool m_isOffline = false;

    QVBoxLayout *m_layout;
    QWidget *m_view = nullptr;
};

} // namespace tavimo::community
