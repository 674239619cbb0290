#pragma once

#include "community/blog_post.h"
#include "community/blog_service.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavimo::ui {
class LazyColumn;
}

namespace tavimo::community {

class BlogPostCard;

// The blog's articles page by page, with a search field, category chips, a
// running count and "Load More". A card opens the article's page.
class BlogScreen : public QWidget {
    Q_OBJECT
public:
    explicit BlogScreen(QWidget *parent = nullptr);

    const QList<BlogPost> &displayedPosts() const { return m_displayedPosts; }
    const QStringList &categories() const { return m_categories; }
    const QString &selectedCategory() const { return m_selectedCategory; }
    const QString &searchQuery() const { return m_searchQuery; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMore() const { return m_hasMore; }
    bool isOffline() const { return m_isOffline; }
    int currentPage() const { return m_currentPage; }

    QCoro::Task<void> loadInitialBlogData();
    QCoro::Task<void> loadPosts(bool refresh = false);
    QCoro::Task<void> loadMorePosts();
    QCoro::Task<void> loadCategories();
    void selectCategory(const QString &category);
    void submitSearch(const QString &text);
    void clearFilters();
    QCoro::Task<void> refreshBlog();

    BlogPostCard *buildPostCard(const BlogPost &post);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Loads `page` of the present filters. The counter moves to `page` only
    // once it has arrived, so a failed page is asked for again; an answer
    // of an older filter (an older generation) is dropped.
    QCoro::Task<void> loadPage(int page, bool refresh);
    // A new filter or a refresh: answers still on their way become stale.
    void startGeneration();
    void openPost(const BlogPost &post);

    // What the list area shows below the count line.
    enum class ListView { Loading, Offline, Cards, Empty };
    ListView listView() const;
    // The column's items: the header, the chips and the count line, then
    // the list area (one item per card, or one view), then "Load More".
    // Only the items in view are built.
    QWidget *buildItem(int index);
    int estimateItem(int index) const;
    int listItemCount() const;

    QWidget *buildHeader();
    QWidget *buildChips();
    QWidget *buildCountRow();
    QWidget *buildOfflineView();
    QWidget *buildEmptyView();
    QWidget *buildSpinner();
    QWidget *buildLoadMore();
    void redraw();
    void redrawChips();
    void redrawList();
    void redrawLoadMore();
    void fitToWindow();

    BlogService m_blogService;
    QList<BlogPost> m_displayedPosts;
    QStringList m_categories{QStringLiteral("All")};
    QString m_selectedCategory = QStringLiteral("All");
    bool m_isLoading = true;
    bool m_isLoadingMore = false;
    bool m_hasMore = true;
    int m_currentPage = 1;
    QString m_searchQuery;
    bool m_isOffline = false;
    quint64 m_generation = 0;
    // Moves on whenever displayedPosts changes, so that the list knows its
    // cards are out of date.
    quint64 m_postsVersion = 0;
    ListView m_shownView = ListView::Loading;
    quint64 m_shownVersion = 0;

    ui::LazyColumn *m_list = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_chips = nullptr;
    QWidget *m_countRow = nullptr;
    QLineEdit *m_searchField = nullptr;
    QAction *m_clearSearch = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_clearFilters = nullptr;
    // Built with the column's last item, when it comes into view.
    QPointer<QPushButton> m_loadMore;
    QPointer<QWidget> m_loadMoreSpinner;
};

} // namespace tavimo::community
