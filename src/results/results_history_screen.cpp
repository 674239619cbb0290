/*
 * Shows the saved practice sessions as a lazily built column of cards, read through coroutines
 * that may end after the screen is gone. A load fills m_history and calls redraw(), which swaps
 * the page in m_body for the empty state or a new list, and the list then asks buildItem() for its
 * items. Open cards, expanded groups and running detail reads are remembered here by session, so a
 * card can be thrown away and built again at any moment. A change to one session goes through
 * rebuildCard() and leaves the other cards standing.
 */
#include "results/results_history_screen.h"

#include "database/app_database.h"
#include "platform/logging.h"
#include "ui/app_bar.h"
#include "ui/lazy_column.h"
#include "results/progress_trend_card.h"
#include "results/question_detail_dialog.h"
#include "results/results_widgets.h"
#include "results/session_card.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/navigator.h"

#include "ui/side_column_host.h"
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavimo::results {

namespace {
using ui::colors::kInk;
const QColor kLight{0xFFF7F5FA};
// Heights that unbuilt items count with; a closed card is about this tall.
constexpr int kClosedCardHeight = 84;
constexpr int kHeaderHeight = 76;
constexpr int kTrendHeight = 380;
} // namespace

ResultsHistoryScreen::ResultsHistoryScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resultsHistoryScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new ui::AppBar(QStringLiteral("Practice Results"), Qt::white, kInk);
    connect(bar, &ui::AppBar::backClicked, this, &ResultsHistoryScreen::close);
    QToolButton *refresh = bar->addAction(QStringLiteral("refreshButton"), QStringLiteral("refresh"), QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &ResultsHistoryScreen::loadResultsHistory);
    outer->addWidget(bar);

    auto *bodyHost = new QWidget;
    m_body = new QStackedLayout(bodyHost);
    outer->addWidget(bodyHost, 1);
    // m_loading starts true, so this first draw puts up the spinner, which stands until runLoad()
    // ends.
    redraw();
    loadResultsHistory();
    // A damaged file set aside under the screen: what failed to load, or was
    // read from the old file, is read again from the new one.
    connect(&db::AppDatabase::events(), &db::StoreEvents::storeReplaced, this,
            &ResultsHistoryScreen::loadResultsHistory);
}

int ResultsHistoryScreen::sideMargin() const
{
    // The screen spans the window, so its width is the window's.
    return width() > 1400 ? 40 : 24;
}

void ResultsHistoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // There is no list while the spinner or the empty state is up.
    if (m_list)
        m_list->setSideMargin(sideMargin());
}

void ResultsHistoryScreen::loadResultsHistory()
{
    // The task is dropped here: the coroutine runs on by itself and reports by redrawing.
    runLoad();
}

QCoro::Task<> ResultsHistoryScreen::runLoad()
{
    // Taken before the wait, because the screen can be deleted while the read is pending. Until
    // the pointer has been tested below, only locals may be used.
    QPointer<ResultsHistoryScreen> self(this);
    auto loaded = co_await fetchResultsHistory();
    if (!loaded)
        logLine(QString::fromUtf8("Error loading results: ") + loaded.error());
    if (!self)
        co_return;
    // A failed read keeps the history already held. On the first load that is an empty one, so the
    // empty state appears.
    if (loaded)
        m_history = std::move(loaded).value();
    m_loading = false;
    redraw();
}

void ResultsHistoryScreen::redraw()
{
    // Read before the views are cleared and put back at the end; without it every refresh would
    // jump to the top.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    clearViews(m_body);
    // The old views are only waiting to be deleted now. resizeEvent() and rebuildCard() test
    // m_list, so it must not go on pointing at one of them.
    m_scroll = nullptr;
    m_list = nullptr;
    if (m_loading) {
        m_body->addWidget(spinnerView(QStringLiteral("historyLoading"), new ui::BusyIndicator));
        return;
    }
    // Once loaded, the promotion column stands at the right at any width.
    if (m_history.isEmpty()) {
        auto *view = new QWidget;
        view->setObjectName(QStringLiteral("historyEmpty"));
        // Selecting by object name keeps this background off the labels inside.
        view->setStyleSheet(QStringLiteral("QWidget#historyEmpty { background: %1; }").arg(cssColor(kLight)));
        auto *col = new QVBoxLayout(view);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(buildHeader());
        col->addWidget(buildEmptyState(), 1);
        m_body->addWidget(new ui::SideColumnHost(view, 0));
        return;
    }
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("historyList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#historyList, QWidget#lazyColumn { background: %1; }").arg(cssColor(kLight)));
    m_list = new ui::LazyColumn(m_scroll);
    m_list->setSideMargin(sideMargin());
    m_list->setFullWidthItems(1); // the header band spans the whole width
    // The header and the trend chart are kept while scrolled away: the chart
    // of a long history is the most costly item to draw.
    m_list->setKeptItems(cardOffset());
    m_body->addWidget(new ui::SideColumnHost(m_scroll, 0));
    // Item numbers run over the header, the trend card and then the sessions. Five sessions give
    // an offset of 2 and 7 items: 0 is the header, 1 the trend card, 2 to 6 the cards. A single
    // session gives an offset of 1 and 2 items, with no trend card.
    const int offset = cardOffset();
    m_list->reset(
        int(m_history.size()) + offset, [this](int item) { return buildItem(item); },
        [offset](int item) { return item == 0 ? kHeaderHeight : item < offset ? kTrendHeight : kClosedCardHeight; });
    // Has to follow reset(), since a scroll bar clamps the value to the range it has at that
    // moment.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *ResultsHistoryScreen::buildItem(int item)
{
    if (item == 0)
        return buildHeader();
    // True only for item 1 with two or more sessions. With one session the offset is 1 and item 1
    // is already the first card.
    if (item < cardOffset())
        return buildProgressTrendCard(m_history);
    const int index = item - cardOffset();
    auto *card = new SessionCard(this, index);
    const SessionHistoryEntry &entry = m_history.at(index);
    // An open card without its detail shows a spinner, and building it is what starts the read.
    // The same card may be built several times before the read ends, so m_detailLoads allows one
    // read per session at a time.
    if (card->isOpen() && !entry.detail) {
        const qint64 id = entry.overall.value(QStringLiteral("session_id")).toLongLong();
        // Started after the list has placed this card: the load may end at
        // once and rebuild it.
        if (!m_detailLoads.contains(id)) {
            // Marked now and not only in the queued call, or a second build before the event loop
            // runs would queue a second read.
            m_detailLoads.insert(id);
            QMetaObject::invokeMethod(this, [this, id] { loadCardDetail(id); }, Qt::QueuedConnection);
        }
    }
    return card;
}

QWidget *ResultsHistoryScreen::buildHeader() const
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("historyHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#historyHeader { background: white; }"));
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(sideMargin(), 16, sideMargin(), 16);
    col->addWidget(textLabel(QStringLiteral("Your Performance"), 22, 800, kInk));
    auto *subtitle = textLabel(QStringLiteral("Review your practice sessions and track your progress over time."), 14, 400,
                               ui::colors::kGrey600);
    subtitle->setWordWrap(true);
    col->addWidget(subtitle);
    return header;
}

QWidget *ResultsHistoryScreen::buildEmptyState() const
{
    auto *view = new QWidget;
    auto *col = new QVBoxLayout(view);
    col->addStretch();
    col->addWidget(iconLabel(QStringLiteral("outlined/assignment_turned_in"), ui::colors::kGrey400, 72), 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("No Results Available"), 18, 700, kInk), 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("Complete a practice test to see your results"), 14, 400, ui::colors::kGrey600),
                   0, Qt::AlignHCenter);
    col->addStretch();
    return view;
}

// `index` counts sessions in m_history, not items of the list. The key must be spelled as
// SessionCard spells its own, because the rebuilt card looks up its open state by it.
void ResultsHistoryScreen::setCardOpen(int index, bool open)
{
    const QString key = QStringLiteral("session_") + m_history.at(index).overall.value(QStringLiteral("session_id")).toString();
    if (open)
        m_openCards.insert(key);
    else
        m_openCards.remove(key);
    rebuildCard(index);
}

void ResultsHistoryScreen::rebuildCard(int index)
{
    if (m_list)
        m_list->rebuildItem(index + cardOffset());
}

// Reads one session's detail and hands it to the card by rebuilding it. The session is followed by
// its id, since its position may change during the wait.
QCoro::Task<> ResultsHistoryScreen::loadCardDetail(qint64 sessionId)
{
    QPointer<ResultsHistoryScreen> self(this);
    m_detailLoads.insert(sessionId);
    auto detail = co_await fetchSessionCardDetail(sessionId);
    if (!detail)
        logLine(QString::fromUtf8("Error loading results: ") + detail.error());
    if (!self)
        co_return;
    // Cleared on success and failure alike, before the outcome is applied, so that a later opening
    // can start a new read.
    m_detailLoads.remove(sessionId);
    // The history may have been replaced meanwhile: apply to the session's
    // current entry, if it is still listed.
    for (int i = 0; i < m_history.size(); ++i) {
        if (m_history[i].overall.value(QStringLiteral("session_id")).toLongLong() == sessionId) {
            if (detail) {
                m_history[i].detail = std::move(detail).value();
                rebuildCard(i);
            } else {
                // Nothing to show: the card closes rather than wait for ever,
                // and opening it again reads again.
                setCardOpen(i, false);
            }
            break;
        }
    }
}

void ResultsHistoryScreen::toggleSubjectGroupExpanded(const QString &key)
{
    // remove() returns true when the key was there, so one call both tests for an expanded group
    // and collapses it.
    if (!m_expandedSubjectKeys.remove(key))
        m_expandedSubjectKeys.insert(key);
    // Only the card that holds the group changes.
    for (int i = 0; i < m_history.size(); ++i) {
        const QString card = QStringLiteral("session_") + m_history[i].overall.value(QStringLiteral("session_id")).toString();
        // The underscore ends the id: "session_1_" does not match the key "session_12_Biology",
        // where "session_1" would.
        if (key.startsWith(card + QLatin1Char('_'))) {
            rebuildCard(i);
            break;
        }
    }
}

void ResultsHistoryScreen::openHistoryQuestionDetail(const HistoryAnswer &answer, int index, const QString &groupName)
{
    // A null or any value other than 1 counts as wrong, the same rule the card's rows follow.
    const bool isCorrect = !answer.value(QStringLiteral("is_correct")).isNull()
        && answer.value(QStringLiteral("is_correct")).toLongLong() == 1;
    const QVariant correct = answer.value(QStringLiteral("correct_option"));
    const QVariant selected = answer.value(QStringLiteral("selected_option"));
    showQuestionDetailDialog(this, answer, index, groupName, isCorrect,
                             correct.isNull() ? QStringLiteral("A") : correct.toString(),
                             selected.isNull() ? QString() : selected.toString());
}

// Hides QWidget::close(): the back button takes the screen off its navigator instead of closing
// the widget. Without a navigator nothing happens.
void ResultsHistoryScreen::close()
{
    if (auto *navigator = ui::Navigator::of(this))
        navigator->pop();
}

} // namespace tavimo::results
