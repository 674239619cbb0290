/*
 * Shows the result of one session and switches between a loading, a not-found and a result view.
 * The constructor, the refresh button and the storeReplaced signal all start the same load, whose
 * outcome lands in m_session, m_answers and m_loading. redraw then builds a new view from these
 * members and puts it in place of the old one, so no label is ever updated in place. Anything a
 * view should show must therefore be stored before redraw runs.
 */
#include "results/session_result_screen.h"

#include "database/app_database.h"
#include "results/answer_review_screen.h"
#include "results/results_widgets.h"
#include "results/session_result.h"
#include "ui/app_bar.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/busy_indicator.h"
#include "ui/navigator.h"

#include "ui/side_column_host.h"
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavimo::results {

namespace {
using ui::colors::kDeepPurple;
const QColor kLight{0xFFF5F3FA};
using ui::colors::kInk;

// Builds one count tile: icon badge, number and caption. `key` names only the number label, so
// "tileTotal" gives "tileTotalValue", while the box itself is named "card". The tile is returned
// without a parent and belongs to whichever layout the caller adds it to.
QWidget *tile(const QString &key, const QString &caption, const QString &icon, const QColor &color, int value)
{
    auto *box = card();
    box->setObjectName(QStringLiteral("card"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 16, 12, 16);
    col->setSpacing(6);
    col->addWidget(circleBadge(color, 40, icon), 0, Qt::AlignHCenter);
    auto *number = textLabel(QString::number(value), 22, 700, kInk);
    number->setObjectName(key + QStringLiteral("Value"));
    number->setAlignment(Qt::AlignCenter);
    col->addWidget(number);
    auto *label = textLabel(caption, 13, 400, ui::colors::kGrey600);
    label->setAlignment(Qt::AlignCenter);
    col->addWidget(label);
    return box;
}
} // namespace

SessionResultScreen::SessionResultScreen(qint64 sessionId, QWidget *parent)
    : QWidget(parent), m_sessionId(sessionId), m_views(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("sessionResultScreen"));
    setAutoFillBackground(true);
    // m_loading starts out true, so this puts up the loading view for the time the first load
    // takes.
    redraw();
    loadSessionResult();
    // A replaced store may hold other data under the same id, or none, so the session is read
    // again. With `this` as the receiver the connection ends when the screen is destroyed.
    connect(&db::AppDatabase::events(), &db::StoreEvents::storeReplaced, this,
            &SessionResultScreen::loadSessionResult);
}

void SessionResultScreen::loadSessionResult()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Nobody waits for the result, so runLoad has to handle failure itself.
    runLoad();
}

QCoro::Task<> SessionResultScreen::runLoad()
{
    // The screen can be destroyed while the load is suspended. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<SessionResultScreen> self(this);
    const auto detail = co_await loadSessionDetail(m_sessionId);
    if (!self)
        co_return;
    if (detail) {
        applySessionResult(*detail);
    } else {
        // A failed load leaves m_session and m_answers alone. After a failed refresh the earlier
        // result stays on show; after a failed first load there is no session, and the not-found
        // view appears.
        m_loading = false;
        redraw();
    }
}

void SessionResultScreen::applySessionResult(const SessionDetail &detail)
{
    // An empty session is stored as well, so a reload that no longer finds the row moves from the
    // result to the not-found view.
    m_session = detail.session;
    m_answers = detail.answers;
    m_loading = false;
    redraw();
}

void SessionResultScreen::redraw()
{
    // m_loading is tested first and is never set back to true, so the loading view is seen only
    // until the first load ends; a refresh keeps the current view until its data arrives.
    // buildResultView dereferences m_session and may be called only when it holds a row.
    QWidget *view = m_loading ? buildLoadingView() : (m_session ? buildResultView() : buildNotFoundView());
    clearViews(m_views);
    m_views->addWidget(view);
}

QWidget *SessionResultScreen::buildLoadingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("resultLoading"));
    // The selector names this one widget, so the background is not passed on to the widgets inside
    // it. The object name and the selector have to be changed together.
    view->setStyleSheet(QStringLiteral("QWidget#resultLoading { background: %1; }").arg(cssColor(kLight)));
    auto *col = new QVBoxLayout(view);
    col->addStretch();
    col->addWidget(new ui::BusyIndicator, 0, Qt::AlignHCenter);
    auto *text = textLabel(QStringLiteral("Calculating results..."), 15, 500, ui::colors::kGrey700);
    col->addWidget(text, 0, Qt::AlignHCenter);
    col->addStretch();
    return view;
}

QWidget *SessionResultScreen::buildNotFoundView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("resultNotFound"));
    view->setStyleSheet(QStringLiteral("QWidget#resultNotFound { background: %1; }").arg(cssColor(kLight)));
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    // The bar is built with Back::None; the way out of this view is the button below.
    col->addWidget(new ui::AppBar(QStringLiteral("Results"), kDeepPurple, Qt::white, ui::AppBar::Back::None));
    col->addStretch();
    col->addWidget(iconLabel(QStringLiteral("error_outline"), ui::colors::kRed, 64), 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("No results found"), 20, 700, kInk), 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("Session may have expired"), 14, 400, ui::colors::kGrey600), 0,
                   Qt::AlignHCenter);
    auto *back = new QPushButton(ui::materialIcon(QStringLiteral("arrow_back"), Qt::white, 18),
                                 QStringLiteral("Go Back"));
    back->setObjectName(QStringLiteral("goBackButton"));
    back->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 10px 20px; "
                                       "font-weight: 600; }")
                            .arg(kDeepPurple.name()));
    connect(back, &QPushButton::clicked, this, &SessionResultScreen::close);
    col->addSpacing(12);
    col->addWidget(back, 0, Qt::AlignHCenter);
    col->addStretch();
    return view;
}

QWidget *SessionResultScreen::buildResultView()
{
    // Only the number of answers is used here, as the total when the session row has none. All
    // figures are worked out once, so header and tiles cannot disagree.
    const SessionResultFigures f = sessionResultFigures(*m_session, int(m_answers.size()));
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("resultView"));
    view->setStyleSheet(QStringLiteral("QWidget#resultView { background: %1; }").arg(cssColor(kLight)));
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new ui::AppBar(f.title, kDeepPurple, Qt::white, ui::AppBar::Back::None);
    QToolButton *refresh = bar->addAction(QStringLiteral("refreshButton"), QStringLiteral("refresh"), QStringLiteral("Refresh"));
    // The load ends in redraw, which replaces this whole view including the button and the scroll
    // area, so the page starts again at the top.
    connect(refresh, &QToolButton::clicked, this, &SessionResultScreen::loadSessionResult);
    outer->addWidget(bar);

    // The view exists only for a session that was found, so the promotion
    // column needs nothing more than a wide enough window.
    auto *scroll = new QScrollArea;
    // Lets the content follow the width of the scroll area; otherwise it would keep its own size
    // and leave the header short of the edges.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("resultContent"));
    content->setStyleSheet(QStringLiteral("QWidget#resultContent { background: %1; }").arg(cssColor(kLight)));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(16);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("scoreHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#scoreHeader { background: %1; border-bottom-left-radius: 28px; "
                                         "border-bottom-right-radius: 28px; }")
                              .arg(cssColor(kDeepPurple)));
    auto *h = new QVBoxLayout(header);
    h->setContentsMargins(24, 20, 24, 28);
    h->setSpacing(10);
    h->addWidget(textLabel(QStringLiteral("SCORE"), 13, 600, tint(Qt::white, 0.8)), 0, Qt::AlignHCenter);
    auto *scoreRow = new QHBoxLayout;
    // The stretches on both sides keep the pair centred, and the bottom alignment sets the small
    // total at the foot of the large score.
    scoreRow->addStretch();
    auto *score = textLabel(QString::number(f.score), 56, 800, Qt::white);
    score->setObjectName(QStringLiteral("scoreValue"));
    scoreRow->addWidget(score, 0, Qt::AlignBottom);
    auto *total = textLabel(QStringLiteral("/") + QString::number(f.total), 24, 500, tint(Qt::white, 0.8));
    total->setObjectName(QStringLiteral("scoreTotal"));
    scoreRow->addWidget(total, 0, Qt::AlignBottom);
    scoreRow->addStretch();
    h->addLayout(scoreRow);

    auto *pillBox = new QFrame;
    pillBox->setObjectName(QStringLiteral("percentagePill"));
    pillBox->setStyleSheet(QStringLiteral("QFrame#percentagePill { background: rgba(255,255,255,0.2); border-radius: 16px; }"));
    auto *pr = new QHBoxLayout(pillBox);
    pr->setContentsMargins(14, 6, 8, 6);
    auto *pct = textLabel(f.percentageText, 18, 700, Qt::white);
    pct->setObjectName(QStringLiteral("percentageText"));
    pr->addWidget(pct);
    auto *badge = pill(f.badgeText, f.bandColor, Qt::white);
    badge->setObjectName(QStringLiteral("bandBadge"));
    // This replaces the badge's own style sheet and matches it by the name just set; with another
    // name the band colour would not apply.
    badge->setStyleSheet(QStringLiteral("QFrame#bandBadge { background: %1; border-radius: 10px; }").arg(cssColor(f.bandColor)));
    pr->addWidget(badge);
    h->addWidget(pillBox, 0, Qt::AlignHCenter);
    // The chip appears only when the setup gave a year, which the title in the bar then carries
    // too.
    if (f.examYear) {
        auto *chip = pill(QStringLiteral("Year: ") + QString::number(*f.examYear), tint(Qt::white, 0.15), Qt::white);
        chip->setObjectName(QStringLiteral("yearChip"));
        h->addWidget(chip, 0, Qt::AlignHCenter);
    }
    auto *message = textLabel(f.message, 17, 600, Qt::white);
    message->setObjectName(QStringLiteral("resultMessage"));
    h->addWidget(message, 0, Qt::AlignHCenter);
    col->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(16);
    auto *review = new QPushButton(ui::materialIcon(QStringLiteral("rate_review"), kDeepPurple, 20),
                                   QStringLiteral("Review Questions"));
    review->setObjectName(QStringLiteral("reviewQuestionsButton"));
    // The single arg call fills both places marked %1, the text and the border.
    review->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 2px solid %1; "
                                         "border-radius: 10px; padding: 12px; font-size: 15px; font-weight: 600; }")
                              .arg(kDeepPurple.name()));
    connect(review, &QPushButton::clicked, this, &SessionResultScreen::openAnswerReview);
    body->addWidget(review);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // Equal stretch gives the three tiles the same width. Wrong is the total less the score, so a
    // score of 2 out of 3 shows 3, 2 and 1.
    tiles->addWidget(tile(QStringLiteral("tileTotal"), QStringLiteral("Total"), QStringLiteral("quiz"), ui::colors::kBlue, f.total), 1);
    tiles->addWidget(tile(QStringLiteral("tileCorrect"), QStringLiteral("Correct"), QStringLiteral("check_circle"),
                          ui::colors::kGreen, f.score), 1);
    tiles->addWidget(tile(QStringLiteral("tileWrong"), QStringLiteral("Wrong"), QStringLiteral("cancel"), ui::colors::kRed, f.wrong), 1);
    body->addLayout(tiles);

    auto *back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; padding: 12px; "
                                       "font-size: 15px; font-weight: 600; }")
                            .arg(kDeepPurple.name()));
    connect(back, &QPushButton::clicked, this, &SessionResultScreen::close);
    body->addWidget(back);
    col->addLayout(body);
    // Takes up the spare height in a tall window, so that header and body stay together at the
    // top.
    col->addStretch();
    scroll->setWidget(content);
    // The stretch of 1 gives the host all the height below the bar.
    outer->addWidget(new ui::SideColumnHost(scroll, 1000), 1);
    return view;
}

// Hands over only the session id, not the answers loaded here. Does nothing when no navigator is
// found for this widget.
void SessionResultScreen::openAnswerReview()
{
    if (auto *navigator = ui::Navigator::of(this))
        navigator->push(new AnswerReviewScreen(m_sessionId, std::nullopt));
}

// Hides QWidget::close, which is not virtual: the buttons here pop the screen off the navigator,
// while a call through a QWidget pointer would still get Qt's own close.
void SessionResultScreen::close()
{
    if (auto *navigator = ui::Navigator::of(this))
        navigator->pop();
}

} // namespace tavimo::results
