/*
 * Shows the blog's articles as a scrolling column with a search field, category chips and paging.
 * A user's action changes the filter fields and starts a load, which raises a generation number; a
 * load that finds another number after a wait drops its result. Finished loads write their outcome
 * into the members and call redraw(), which brings the widgets into line with them. The column
 * asks for its items by index, and its list part is rebuilt only when the kind of view or the
 * version of the articles has changed.
 */
#include "community/blog_list_screen.h"

#include "community/blog_post_card.h"
#include "community/blog_post_screen.h"
#include "community/blog_widgets.h"
#include "platform/logging.h"
#include "ui/app_bar.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/focus_keeper.h"
#include "ui/lazy_column.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/side_column_host.h"
#include "ui/wrap_label.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::community {
namespace {

const QString kAll = QStringLiteral("All");
const QColor &kTitle = ui::colors::kGrey900;
const QColor &kMuted = ui::colors::kGrey600;
const QColor kLightRed(0xFF, 0xEB, 0xEE);
constexpr int kColumnMargin = 24;
constexpr int kCardGap = 12;
// The column's first item of the list area, after the header, the chips
// and the count line.
constexpr int kListItem = 3;

// The label comes back without a parent; the caller adds it to a layout, which gives it one.
QLabel *textLabel(const QString &text, qreal pixels, bool bold, const QColor &color)
{
    auto *label = new ui::WrapLabel(text);
    label->setFont(pixelFont(pixels, bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// The common frame of the loading, empty and offline views. Its layout must stay a QVBoxLayout,
// because two of those views cast it to that type unchecked.
QWidget *centredColumn(const QString &name)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 48, 0, 48);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignCenter);
    return box;
}

} // namespace

BlogScreen::BlogScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blogScreen"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // sets.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the children do not take over the background.
    setStyleSheet(QStringLiteral("QWidget#blogScreen { background: %1; }").arg(ui::colors::kGrey100.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ui::AppBar *bar = buildAppBar(this, QStringLiteral("Blog"), Qt::white, kTitle);
    QToolButton *refresh = bar->addAction(QStringLiteral("refreshButton"), QStringLiteral("refresh"), QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { refreshBlog(); });
    outer->addWidget(bar);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("blogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // What cannot narrow further in a small window scrolls sideways inside
    // the page rather than being cut at its edge.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#blogScroll, QWidget#lazyColumn { background: %1; }")
                              .arg(ui::colors::kGrey100.name()));
    // The header, chips and count line are built once and kept: the search
    // field keeps its text and focus while the list below changes.
    m_header = buildHeader();
    m_chips = buildChips();
    m_countRow = buildCountRow();
    m_list = new ui::LazyColumn(scroll);
    m_list->setSpacing(kCardGap);
    // These are indexes 0 to 2. buildItem() hands out the same three widgets for them each time,
    // while list items are made anew.
    m_list->setKeptItems(kListItem);
    outer->addWidget(new ui::SideColumnHost(scroll, 0), 1);

    // Must follow the three build calls, since it writes to the labels, actions and chip row they
    // create. The "Load More" button may not exist yet, which redrawLoadMore() allows for.
    redraw();
    // The extra 1 is the footer. With 20 articles the column has 24 items: 0 to 2 kept, 3 to 22
    // cards, 23 the footer. While loading it has 5, the spinner taking the place of the cards.
    m_list->reset(
        kListItem + listItemCount() + 1, [this](int index) { return buildItem(index); },
        [this](int index) { return estimateItem(index); });
    fitToWindow();
    // The task is not awaited: the coroutine starts at once and runs on after the constructor has
    // returned, so it has to watch for the screen's end by itself.
    loadInitialBlogData();
}

QWidget *BlogScreen::buildHeader()
{
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    // The column's top margin.
    layout->setContentsMargins(0, kColumnMargin, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(textLabel(QStringLiteral("Latest Articles"), 26, true, kTitle));
    layout->addWidget(textLabel(QStringLiteral("Exam tips, study guides, and updates to help you excel."), 14, false, kMuted));
    layout->addSpacing(10);

    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("blogSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search articles..."));
    m_searchField->setFixedHeight(44);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 10px; "
                                                "padding: 0 8px; font-size: 14px; color: %2; }"
                                                "QLineEdit:focus { border-color: %3; }")
                                     .arg(ui::colors::kGrey300.name(), kTitle.name(), ui::colors::kDeepPurple.name()));
    m_searchField->addAction(ui::materialIcon(QStringLiteral("search"), ui::colors::kGrey500, 20), QLineEdit::LeadingPosition);
    m_clearSearch = m_searchField->addAction(ui::materialIcon(QStringLiteral("close"), ui::colors::kGrey600, 20),
                                             QLineEdit::TrailingPosition);
    m_clearSearch->setObjectName(QStringLiteral("blogClearSearch"));
    m_clearSearch->setToolTip(QStringLiteral("Clear"));
    // This resets the chosen category as well as the search text.
    connect(m_clearSearch, &QAction::triggered, this, &BlogScreen::clearFilters);
    // Typing alone loads nothing. Until Return is pressed the field may differ from m_searchQuery,
    // which is the text a load sends.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { submitSearch(m_searchField->text()); });
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchField, 1);
    // Takes the width left over once the field reaches the maximum set in fitToWindow(), so that a
    // capped field stays at the left.
    searchRow->addStretch(0);
    layout->addLayout(searchRow);
    return header;
}

QWidget *BlogScreen::buildChips()
{
    auto *chips = new QScrollArea;
    chips->setObjectName(QStringLiteral("blogChips"));
    chips->setFrameShape(QFrame::NoFrame);
    // The holder follows its layout's size, so chips put in later widen the area that can be
    // scrolled.
    chips->setWidgetResizable(true);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setFixedHeight(46); // the 36 of the chips and room for a thin scroll bar
    chips->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                        "QScrollBar:horizontal { height: 6px; background: transparent; }"
                                        "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; }"
                                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }")
                             .arg(ui::colors::kGrey400.name()));
    auto *chipHolder = new QWidget;
    // Stays empty here; redrawChips() fills it and needs this pointer.
    m_chipRow = new QHBoxLayout(chipHolder);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    m_chipRow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chips->setWidget(chipHolder);
    return chips;
}

QWidget *BlogScreen::buildCountRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_count = textLabel(QString(), 14, true, kMuted);
    m_count->setObjectName(QStringLiteral("blogCount"));
    layout->addWidget(m_count, 1);
    m_clearFilters = new QPushButton(QStringLiteral("Clear filters"));
    m_clearFilters->setObjectName(QStringLiteral("blogClearFilters"));
    m_clearFilters->setCursor(Qt::PointingHandCursor);
    m_clearFilters->setFlat(true);
    m_clearFilters->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; padding: 4px 8px; }"
                                                 "QPushButton:hover { background: %2; border-radius: 6px; }")
                                      .arg(ui::colors::kDeepPurple.name(), ui::colors::kPurple50.name()));
    connect(m_clearFilters, &QPushButton::clicked, this, &BlogScreen::clearFilters);
    layout->addWidget(m_clearFilters);
    return row;
}

// Runs again whenever the column asks for the footer, so m_loadMore and m_loadMoreSpinner point
// into the footer made last.
QWidget *BlogScreen::buildLoadMore()
{
    // The last item; below it the column's bottom margin closes the list.
    auto *footer = new QWidget;
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    m_loadMore = new QPushButton(QStringLiteral("Load More"));
    m_loadMore->setObjectName(QStringLiteral("blogLoadMore"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    m_loadMore->setFixedHeight(44);
    m_loadMore->setMinimumWidth(180);
    m_loadMore->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                                             "border-radius: 8px; font-weight: 600; padding: 0 24px; }"
                                             "QPushButton:hover { background: %2; }"
                                             "QPushButton:disabled { border-color: %3; }")
                                  .arg(ui::colors::kDeepPurple.name(), ui::colors::kPurple50.name(),
                                       ui::colors::kGrey300.name()));
    // A layout on the button itself places the spinner inside it, where redrawLoadMore() blanks
    // the text during a load.
    auto *spinnerBox = new QHBoxLayout(m_loadMore);
    spinnerBox->setContentsMargins(0, 0, 0, 0);
    m_loadMoreSpinner = new ui::BusyIndicator(nullptr, 20, 2.5);
    m_loadMoreSpinner->setObjectName(QStringLiteral("blogLoadMoreSpinner"));
    spinnerBox->addWidget(m_loadMoreSpinner, 0, Qt::AlignCenter);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { loadMorePosts(); });
    layout->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    // A new footer starts with default texts and visibility, so the present state is put in before
    // it is shown.
    redrawLoadMore();
    return footer;
}

// The first load. Without a connection it stops before asking for categories, which refreshBlog()
// makes up for later.
QCoro::Task<void> BlogScreen::loadInitialBlogData()
{
    QPointer<BlogScreen> self(this);
    const quint64 generation = m_generation;
    if (!co_await connectedNow()) {
        // If a search, chip or refresh came during the check, the generation has moved on and the
        // newer load decides what is shown.
        if (self && self->m_generation == generation) {
            m_isOffline = true;
            m_isLoading = false;
            redraw();
        }
        co_return;
    }
    if (!self)
        co_return;
    // Started but not yet awaited, so the categories are fetched alongside the articles instead of
    // after them.
    QCoro::Task<void> categories = loadCategories();
    // A search submitted during the check has started its own load.
    if (m_generation == generation)
        co_await loadPosts();
    // Uses only the coroutine's own local task, because the screen may have been closed while the
    // articles loaded.
    co_await categories;
}

// A refresh empties the list and starts again at page 1 with the present filter; otherwise the
// current page is loaded as it stands.
QCoro::Task<void> BlogScreen::loadPosts(bool refresh)
{
    if (refresh) {
        // Has to come before loadPage(), which notes the generation when it starts. In the other
        // order the new load would see itself as outdated.
        startGeneration();
        m_isLoading = true;
        m_currentPage = 1;
        m_displayedPosts.clear();
        // Marks the articles as changed. Each change to m_displayedPosts needs this, or
        // redrawList() would leave the old cards standing.
        ++m_postsVersion;
        redraw();
    }
    co_await loadPage(refresh ? 1 : m_currentPage, refresh);
}

void BlogScreen::startGeneration()
{
    // Outdates the loads still waiting: one begun under generation 4 finds 5 when its answer
    // arrives and drops it.
    ++m_generation;
    // A further page of the old filter will not arrive; its button may
    // serve the new list.
    m_isLoadingMore = false;
}

// Fetches one page and stores the outcome. The screen may be closed or the filter changed during
// any wait, so stale() is asked after each one before the state is changed.
QCoro::Task<void> BlogScreen::loadPage(int page, bool refresh)
{
    QPointer<BlogScreen> self(this);
    const quint64 generation = m_generation;
    // The pointer is tested first, so the generation is not read from a destroyed screen.
    const auto stale = [&self, generation] { return !self || self->m_generation != generation; };

    if (!co_await connectedNow()) {
        if (stale())
            co_return;
        m_isOffline = true;
        m_isLoading = false;
        m_isLoadingMore = false;
        redraw();
        co_return;
    }
    if (stale())
        co_return;
    // A copy held by the coroutine, so the request does not run on a member of a screen that may
    // be closed meanwhile.
    const BlogService service = m_blogService;
    // An empty search and the chip "All" both mean no filter, so no value is passed for them.
    const std::optional<QString> search = m_searchQuery.isEmpty() ? std::nullopt : std::optional(m_searchQuery);
    const std::optional<QString> category =
        m_selectedCategory == kAll ? std::nullopt : std::optional(m_selectedCategory);
    const Result<BlogPostPage> answer = co_await service.fetchPosts(page, search, category);
    if (answer) {
        if (stale())
            co_return;
        m_isOffline = false;
        // Page 1 replaces the list and later pages are added at its end.
        if (refresh || page == 1)
            m_displayedPosts = answer->posts;
        else
            m_displayedPosts += answer->posts;
        ++m_postsVersion;
        m_currentPage = page;
        // The answer's own numbers decide: page 2 of 3 leaves more to load, page 3 of 3 hides the
        // button.
        m_hasMore = answer->currentPage < answer->lastPage;
        m_isLoading = false;
        m_isLoadingMore = false;
        redraw();
        co_return;
    }
    logLine(QString::fromUtf8("Error loading posts: ") + answer.error());
    // Asked again to tell a lost connection, which brings the offline view, from a server error,
    // which leaves the cards or the empty view.
    const bool online = co_await connectedNow();
    if (stale())
        co_return;
    // The articles loaded so far stay, and the counter stays on the last
    // page that arrived, so "Load More" asks for the failed page again.
    m_isOffline = !online;
    m_isLoading = false;
    m_isLoadingMore = false;
    redraw();
}

QCoro::Task<void> BlogScreen::loadMorePosts()
{
    // A second click while a page is on its way would fetch the same page twice and add its
    // articles twice.
    if (m_isLoadingMore || !m_hasMore)
        co_return;
    m_isLoadingMore = true;
    // Swaps the button's text for the spinner. The cards stay, as neither the view nor the version
    // has changed.
    redraw();
    co_await loadPage(m_currentPage + 1, false);
}

QCoro::Task<void> BlogScreen::loadCategories()
{
    QPointer<BlogScreen> self(this);
    const BlogService service = m_blogService;
    // The service answers an empty list on any failure: "All" alone then.
    const QStringList names = co_await service.fetchCategories();
    // Only the screen's existence matters here. The categories do not depend on the filter, so a
    // newer generation does not outdate them.
    if (!self)
        co_return;
    // "All" goes first whatever the service answers, so there is a chip that lifts the category
    // filter.
    m_categories = QStringList{kAll} + names;
    redrawChips();
}

void BlogScreen::selectCategory(const QString &category)
{
    // Copied before loadPosts(), whose redraw replaces the chips: the text passed in belongs to
    // the clicked chip's handler.
    m_selectedCategory = category;
    m_currentPage = 1;
    m_isLoading = true;
    // loadPosts() redraws before its first wait, so the chosen chip and the spinner show at once.
    loadPosts(true);
}

void BlogScreen::submitSearch(const QString &text)
{
    m_searchQuery = text;
    m_currentPage = 1;
    m_isLoading = true;
    loadPosts(true);
}

void BlogScreen::clearFilters()
{
    // Clearing the field starts no load of its own, since only Return is connected. The single
    // load is the one below.
    m_searchField->clear();
    m_selectedCategory = kAll;
    m_searchQuery.clear();
    m_currentPage = 1;
    m_isLoading = true;
    loadPosts(true);
}

// Reloads articles and then categories, keeping the search and the chosen category. Both the
// refresh button and "Try Again" come here.
QCoro::Task<void> BlogScreen::refreshBlog()
{
    QPointer<BlogScreen> self(this);
    m_currentPage = 1;
    m_isOffline = false;
    co_await loadPosts(true);
    if (self)
        co_await loadCategories();
}

BlogPostCard *BlogScreen::buildPostCard(const BlogPost &post)
{
    auto *card = new BlogPostCard(post);
    // The card is asked for its article at the click; a captured index could point elsewhere after
    // a reload.
    connect(card, &QAbstractButton::clicked, this, [this, card] { openPost(card->post()); });
    return card;
}

void BlogScreen::openPost(const BlogPost &post)
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->push(new BlogPostDetailScreen(post));
}

// Brings the changing parts into line with the members, so it is called after each change of
// state. The chips are rebuilt each time, the list only when needed.
void BlogScreen::redraw()
{
    if (m_isLoading) {
        m_count->setText(QStringLiteral("Loading..."));
    } else {
        const qsizetype n = m_displayedPosts.size();
        // Counts the articles loaded so far, not those on the server: "1 article", but "0
        // articles".
        m_count->setText(QString::number(n) + QStringLiteral(" article") + (n == 1 ? QString() : QStringLiteral("s")));
    }
    m_clearFilters->setVisible(m_selectedCategory != kAll || !m_searchQuery.isEmpty());
    m_clearSearch->setVisible(!m_searchQuery.isEmpty());
    redrawChips();
    redrawList();
    redrawLoadMore();
}

void BlogScreen::redrawLoadMore()
{
    if (!m_loadMore)
        return;
    // m_isLoading stays false while a further page loads, so the button remains visible then,
    // disabled and with its spinner.
    const bool shown = m_hasMore && !m_displayedPosts.isEmpty() && !m_isLoading && !m_isOffline;
    m_loadMore->setVisible(shown);
    m_loadMore->setEnabled(!m_isLoadingMore);
    m_loadMore->setText(m_isLoadingMore ? QString() : QStringLiteral("Load More"));
    m_loadMoreSpinner->setVisible(m_isLoadingMore);
    // Under the button the column's margin; without it the cards' gap and
    // the margin already make that space.
    m_loadMore->parentWidget()->layout()->setContentsMargins(0, 0, 0, shown ? kColumnMargin - kCardGap : 0);
}

void BlogScreen::redrawChips()
{
    // Called while the old chips are still in the row, since one of them may have the keyboard
    // focus.
    ui::FocusKeeper::keepFocusThroughRebuild(m_chipRow->parentWidget());
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        // The chip whose click led here may be in the row with its signal still running, so it
        // goes to dropLater() instead of being deleted here. The layout item is separate from the
        // widget and is deleted below.
        if (QWidget *chip = item->widget())
            dropLater(chip);
        delete item;
    }
    for (const QString &category : std::as_const(m_categories)) {
        const bool selected = category == m_selectedCategory;
        auto *chip = new QPushButton(ui::plainButtonText(category));
        chip->setObjectName(QStringLiteral("blogChip"));
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(36);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                                      "border: 1px solid %1; border-radius: 18px; padding: 0 16px; }")
                                           .arg(ui::colors::kDeepPurple.name())
                                     : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; "
                                                      "border-radius: 18px; padding: 0 16px; }"
                                                      "QPushButton:hover { background: %3; }")
                                           .arg(kTitle.name(), ui::colors::kGrey300.name(), ui::colors::kPurple50.name()));
        // The category is captured by value, because the loop variable refers into m_categories,
        // which loadCategories() replaces.
        connect(chip, &QPushButton::clicked, this, [this, category] { selectCategory(category); });
        m_chipRow->addWidget(chip);
    }
}

// The order of the tests is the order of precedence: loading hides an earlier offline state, and
// offline hides articles already loaded.
BlogScreen::ListView BlogScreen::listView() const
{
    if (m_isLoading)
        return ListView::Loading;
    if (m_isOffline)
        return ListView::Offline;
    return m_displayedPosts.isEmpty() ? ListView::Empty : ListView::Cards;
}

// The loading, offline and empty views each fill one item. The footer is not counted.
int BlogScreen::listItemCount() const
{
    return listView() == ListView::Cards ? int(m_displayedPosts.size()) : 1;
}

void BlogScreen::redrawList()
{
    const ListView view = listView();
    // Pressing "Load More" changes neither value, so the cards stay; the arriving page raises the
    // version and the list is rebuilt.
    if (!m_list || (view == m_shownView && m_postsVersion == m_shownVersion))
        return;
    m_shownView = view;
    m_shownVersion = m_postsVersion;
    m_list->resetFrom(kListItem, kListItem + listItemCount() + 1);
}

QWidget *BlogScreen::buildItem(int index)
{
    if (index == 0)
        return m_header;
    if (index == 1)
        return m_chips;
    if (index == 2)
        return m_countRow;
    const int listIndex = index - kListItem;
    // Tested before the views, because this index is one past the last article. With 20 articles,
    // index 23 gives 20, which is the footer.
    if (listIndex == listItemCount())
        return buildLoadMore();
    switch (listView()) {
    case ListView::Loading:
        return buildSpinner();
    case ListView::Offline:
        return buildOfflineView();
    case ListView::Empty:
        return buildEmptyView();
    case ListView::Cards:
        break;
    }
    return buildPostCard(m_displayedPosts.at(listIndex));
}

// Heights for items by index, in the same order as buildItem(). 46 and 44 repeat the fixed heights
// of the chip strip and the button, and 240 the spinner box's minimum, so they should change
// together.
int BlogScreen::estimateItem(int index) const
{
    if (index < kListItem)
        return index == 0 ? 150 : index == 1 ? 46 : 30;
    if (index - kListItem == listItemCount())
        return 44;
    return listView() == ListView::Cards ? BlogPostCard::kHeight : 240;
}

QWidget *BlogScreen::buildSpinner()
{
    QWidget *box = centredColumn(QStringLiteral("blogLoading"));
    box->setMinimumHeight(240);
    box->layout()->addWidget(new ui::BusyIndicator(nullptr, 28, 3));
    return box;
}

QWidget *BlogScreen::buildEmptyView()
{
    QWidget *box = centredColumn(QStringLiteral("blogEmpty"));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(iconLabel(QStringLiteral("outlined/article"), ui::colors::kGrey400, 56), 0, Qt::AlignCenter);
    QLabel *title = textLabel(QStringLiteral("No articles found"), 18, true, kTitle);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *hint = textLabel(QStringLiteral("Try adjusting your search or filters"), 14, false, kMuted);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    return box;
}

QWidget *BlogScreen::buildOfflineView()
{
    QWidget *box = centredColumn(QStringLiteral("blogOffline"));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    auto *circle = new QLabel;
    circle->setFixedSize(80, 80);
    circle->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 80 pixels, which makes the square a circle.
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 40px;").arg(kLightRed.name()));
    // Drawn for the screen's pixel ratio, so the icon stays sharp on a high-density display.
    circle->setPixmap(ui::materialPixmap(QStringLiteral("wifi_off"), ui::colors::kRed, 40, circle->devicePixelRatioF()));
    layout->addWidget(circle, 0, Qt::AlignCenter);
    QLabel *title = textLabel(QStringLiteral("No internet connection"), 18, true, kTitle);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *hint = textLabel(QStringLiteral("Please check your network and try again."), 14, false, kMuted);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);

    auto *retry = new QPushButton(QStringLiteral("Try Again"));
    retry->setObjectName(QStringLiteral("blogTryAgain"));
    retry->setIcon(ui::materialIcon(QStringLiteral("refresh"), Qt::white, 18));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                                        "padding: 10px 20px; font-weight: 600; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(ui::colors::kDeepPurple.name(), ui::colors::kPrimary.name()));
    connect(retry, &QPushButton::clicked, this, [this] { refreshBlog(); });
    layout->addSpacing(6);
    layout->addWidget(retry, 0, Qt::AlignCenter);
    return box;
}

void BlogScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToWindow();
}

void BlogScreen::fitToWindow()
{
    // Measured on the whole window, not on this widget, which may be narrower.
    const int windowWidth = window()->width();
    const int side = windowWidth > 1400 ? 40 : 24;
    m_list->setSideMargin(side);
    // The largest widget size lifts the cap again when the window narrows. At 1300 pixels the
    // field stops at 420 while the side margin is still 24.
    m_searchField->setMaximumWidth(windowWidth > 1200 ? 420 : QWIDGETSIZE_MAX);
}

} // namespace tavimo::community
