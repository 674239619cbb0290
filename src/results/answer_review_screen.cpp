/*
 * Shows the answers of one practice session as a scrolling page with figures, a subject chart and
 * one folding section per subject. The constructor draws a first view and starts the load; when
 * the data arrives, redraw swaps in the empty or the review view, and cacheReviewImages then looks
 * up the pictures one by one. Each finished look-up is stored in m_images and announced by
 * imagesChanged, which makes the picture boxes of opened sections refresh. Both loading steps are
 * coroutines that may outlive the screen, so they check a QPointer after waiting and before
 * touching members. Choosing a filter does not change this screen but replaces it with a new one.
 */
#include "results/answer_review_screen.h"

#include "database/app_database.h"
#include "platform/logging.h"
#include "questions/question_images.h"
#include "results/chart_painters.h"
#include "results/chart_view.h"
#include "results/results_widgets.h"
#include "ui/app_bar.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/busy_indicator.h"
#include "ui/navigator.h"

#include "ui/side_column_host.h"
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace tavimo::results {

namespace {
using ui::colors::kInk;
// A reference, so no colour value is copied from the other definition during start-up.
const QColor &kMuted = ui::colors::kGrey600;
const QColor kLight{0xFFF5F3FA};

QWidget *statTile(const QString &name, const QString &label, const QString &value, const QColor &color)
{
    return figureColumn(name, label, value, color, 500, kMuted);
}

// The two pictures of an answer, in the order they are looked up. A named
// array rather than a braced list: the loop below waits inside its body.
struct ImageColumn {
    const char *column;
    // Must differ between the two entries, because both pictures of an answer share its question
    // id in the key.
    const char *prefix;
};
constexpr ImageColumn kImageColumns[] = {{"question_image", "q_"}, {"explanation_image", "e_"}};

QFrame *verticalLine()
{
    auto *line = new QFrame;
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    return line;
}
} // namespace

AnswerReviewScreen::AnswerReviewScreen(qint64 sessionId, ReviewFilter filter, QWidget *parent)
    : QWidget(parent), m_sessionId(sessionId), m_filter(std::move(filter)), m_views(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("answerReviewScreen"));
    // Gives the layout a view before the load starts, as the load may finish much later.
    redraw();
    loadAnswerReview();
    // The screen is the context object, so the connection ends when it is destroyed. A replaced
    // store loads the same session and filter again.
    connect(&db::AppDatabase::events(), &db::StoreEvents::storeReplaced, this, [this] { loadAnswerReview(); });
}

// Loads the data and rebuilds the page from it. m_loading is not set back to true here, so a
// reload leaves the present view standing until its result arrives.
QCoro::Task<> AnswerReviewScreen::loadAnswerReview()
{
    // The screen can be closed during the wait; the pointer then turns null, and from there on
    // only local data may be used.
    QPointer<AnswerReviewScreen> self(this);
    const auto data = co_await loadAnswerReviewData(m_sessionId, m_filter);
    if (!data) {
        logLine(QString::fromUtf8("Error loading review: ") + data.error());
        logLine(QString::fromUtf8("Stack trace: not available"));
        // The members keep what they held: a failed first load leads to the empty view, a failed
        // reload redraws the earlier answers.
        if (self) {
            m_loading = false;
            redraw();
        }
        co_return;
    }
    // With the screen gone, the count has to come from the local data, not from m_answers.
    if (!self) {
        logLine(QString::fromUtf8("Loaded ") + QString::number(data->answers.size()) + QString::fromUtf8(" answers"));
        co_return;
    }
    m_session = data->session;
    m_answers = data->answers;
    m_subjectShares = data->subjectShares;
    m_loading = false;
    redraw();
    // Comes after redraw, so the page is already usable while the pictures are being looked up.
    cacheReviewImages();
    logLine(QString::fromUtf8("Loaded ") + QString::number(m_answers.size()) + QString::fromUtf8(" answers"));
}

QCoro::Task<> AnswerReviewScreen::cacheReviewImages()
{
    QPointer<AnswerReviewScreen> self(this);
    // A reload may replace m_answers while this loop waits, so it walks its own copy, which stays
    // valid throughout.
    const QList<ReviewAnswer> answers = m_answers;
    for (const ReviewAnswer &answer : answers) {
        for (const ImageColumn &image : kImageColumns) {
            const QVariant value = answer.value(QString::fromUtf8(image.column));
            if (value.isNull() || value.toString().isEmpty())
                continue;
            const QString key = reviewImageKey(QString::fromUtf8(image.prefix), answer);
            // Keys found here were settled by an earlier pass, so a reload does not look them up
            // again.
            if (m_images.resolvedImageKeys.contains(key))
                continue;
            const std::optional<QString> path = co_await questions::localQuestionImagePath(reviewImageRequestValue(value));
            if (!self)
                co_return;
            // Both entries must be in place before the signal, as the connected boxes read
            // m_images when it arrives. A look-up without a file is stored as an empty path and
            // still marked resolved, which tells "no local file" from "not looked up yet".
            m_images.localImagePaths.insert(key, path);
            m_images.resolvedImageKeys.insert(key);
            emit imagesChanged();
        }
    }
}

// The bound is exclusive: a width of 900 gives 16, 901 gives 32.
int AnswerReviewScreen::sideMargin() const
{
    // The screen fills the window's width, so its own width is the window's.
    return width() > 900 ? 32 : 16;
}

void AnswerReviewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the review view has a column; in the loading and empty views the pointer is null.
    // Changing the margins in place avoids a rebuild, which would fold every opened section.
    if (m_column) {
        const int p = sideMargin();
        m_column->setContentsMargins(p, 0, p, 24);
    }
}

// Builds a fresh view from the current members and puts it in place of the old one. Nothing of the
// old view's state is carried over, so sections start closed again.
void AnswerReviewScreen::redraw()
{
    // Must be reset before building: the old column goes with its view, and buildReviewView sets
    // the pointer to the new one.
    m_column = nullptr;
    // Loading comes first, because before the first result the members are as empty as for a
    // session without answers.
    QWidget *view = m_loading ? buildLoadingView()
        : (!m_session || m_answers.isEmpty()) ? buildEmptyView()
                                              : buildReviewView();
    // Runs before the new view is added, so it meets only earlier views.
    clearViews(m_views);
    m_views->addWidget(view);
}

QWidget *AnswerReviewScreen::buildLoadingView()
{
    return spinnerView(QStringLiteral("reviewLoading"), new ui::BusyIndicator);
}

QWidget *AnswerReviewScreen::buildEmptyView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("reviewEmpty"));
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = new ui::AppBar(reviewFilterTitle(m_filter), Qt::white, kInk);
    connect(bar, &ui::AppBar::backClicked, this, &AnswerReviewScreen::close);
    col->addWidget(bar);
    col->addStretch();
    // An absent filter equals neither text and falls through to the general icon.
    const QString icon = m_filter == QStringLiteral("correct") ? QStringLiteral("check_circle_outline")
        : m_filter == QStringLiteral("wrong")                  ? QStringLiteral("outlined/cancel")
                                                               : QStringLiteral("outlined/assignment");
    col->addWidget(iconLabel(icon, ui::colors::kGrey400, 72), 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("No answers found"), 20, 700, kInk), 0, Qt::AlignHCenter);
    auto *sentence = textLabel(QStringLiteral("This session has no ") + m_filter.value_or(QStringLiteral("answers"))
                                   + QStringLiteral(" to review"),
                               14, 400, kMuted);
    sentence->setObjectName(QStringLiteral("emptySentence"));
    col->addWidget(sentence, 0, Qt::AlignHCenter);
    auto *goBack = new QPushButton(ui::materialIcon(QStringLiteral("arrow_back"), ui::colors::kDeepPurple, 18),
                                   QStringLiteral("Go Back"));
    goBack->setObjectName(QStringLiteral("goBackButton"));
    goBack->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #673AB7; border: 1px solid #673AB7; "
                                         "border-radius: 8px; padding: 8px 16px; }"));
    connect(goBack, &QPushButton::clicked, this, &AnswerReviewScreen::close);
    col->addSpacing(12);
    col->addWidget(goBack, 0, Qt::AlignHCenter);
    col->addStretch();
    return view;
}

// Puts the page together from the header band, the figures, the chart and one section per subject.
// The header goes straight into the outer column, so the side margins that depend on the window
// width apply only to the body below it.
QWidget *AnswerReviewScreen::buildReviewView()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reviewView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("reviewPage"));
    page->setStyleSheet(QStringLiteral("QWidget#reviewPage { background: %1; }").arg(cssColor(kLight)));
    // A column at most 1100 wide, centred. This view is built only when there
    // are answers to show; the promotion column stands beside it in wide windows.
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setMaximumWidth(1100);
    centre->addWidget(content);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(16);
    col->addWidget(buildHeader());
    auto *body = new QVBoxLayout;
    // Kept so that resizeEvent can adjust the side margins while this view stands.
    m_column = body;
    body->setSpacing(16);
    body->addWidget(buildStatistics());
    if (!m_subjectShares.isEmpty())
        body->addWidget(buildDistribution());
    for (const ReviewSubjectGroup &group : reviewSubjectGroups(m_answers))
        body->addWidget(buildSubjectSummary(group));
    col->addLayout(body);
    col->addStretch();
    // Set here as well, because building a view on a window that keeps its size triggers no resize
    // of the screen.
    const int p = sideMargin();
    body->setContentsMargins(p, 0, p, 0);
    scroll->setWidget(page);
    return new ui::SideColumnHost(scroll, 1200, ui::SideColumnHost::kWideColumnWidth);
}

QWidget *AnswerReviewScreen::buildHeader()
{
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("reviewHeader"));
    band->setStyleSheet(QStringLiteral("QFrame#reviewHeader { background: %1; }").arg(cssColor(reviewColors::kHeader)));
    auto *col = new QVBoxLayout(band);
    col->setContentsMargins(12, 8, 12, 24);
    auto *top = new QHBoxLayout;
    // The band stands where an app bar would; its Back is the app bar's.
    QToolButton *back = ui::AppBar::iconButton(QStringLiteral("arrow_back"), Qt::white, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QToolButton::clicked, this, &AnswerReviewScreen::close);
    top->addWidget(back);
    top->addStretch();
    // Only the unfiltered screen offers the menu; a filtered one has just its Back button.
    if (!m_filter) {
        auto *filterButton = iconButton(QStringLiteral("filter_list"), Qt::white, QStringLiteral("Filter"));
        filterButton->setObjectName(QStringLiteral("filterButton"));
        // setMenu does not take ownership, so the button is made the parent and deletes the menu
        // with itself.
        auto *menu = new QMenu(filterButton);
        menu->setObjectName(QStringLiteral("filterMenu"));
        // The first text is what selectFilter receives, the second what the user sees; "all"
        // stands for no filter.
        const std::pair<const char *, const char *> entries[] = {
            {"all", "All Answers"}, {"correct", "Correct Only"}, {"wrong", "Incorrect Only"}};
        for (const auto &[value, label] : entries) {
            QAction *action = menu->addAction(QString::fromUtf8(label));
            action->setData(QString::fromUtf8(value));
            // Each action captures its own QString copy, since the loop variables are gone by the
            // time it is triggered.
            connect(action, &QAction::triggered, this, [this, v = QString::fromUtf8(value)] { selectFilter(v); });
        }
        filterButton->setMenu(menu);
        // Opens the menu at the first click; the button has no action of its own.
        filterButton->setPopupMode(QToolButton::InstantPopup);
        top->addWidget(filterButton);
    }
    col->addLayout(top);
    auto *badge = new QLabel;
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::materialPixmap(QStringLiteral("assignment_turned_in"), Qt::white, 32, 2.0));
    badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); border-radius: 32px;"));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("Practice Review"), 24, 800, Qt::white), 0, Qt::AlignHCenter);
    auto *title = textLabel(reviewFilterTitle(m_filter), 15, 500, tint(Qt::white, 0.85));
    title->setObjectName(QStringLiteral("reviewTitle"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    return band;
}

// Counts over the loaded answers, so under a filter the figures describe only that part of the
// session. Correct and Wrong can add up to less than Total when an answer has no mark. The four
// tiles share the width equally through their stretch of 1.
QWidget *AnswerReviewScreen::buildStatistics()
{
    const ReviewFigures f = reviewFigures(m_answers);
    auto *frame = card();
    frame->setObjectName(QStringLiteral("card"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 14, 8, 14);
    row->addWidget(statTile(QStringLiteral("statTotal"), QStringLiteral("Total"), QString::number(f.total), kInk), 1);
    row->addWidget(verticalLine());
    row->addWidget(statTile(QStringLiteral("statCorrect"), QStringLiteral("Correct"), QString::number(f.correct),
                            reviewColors::kRight), 1);
    row->addWidget(verticalLine());
    row->addWidget(statTile(QStringLiteral("statWrong"), QStringLiteral("Wrong"), QString::number(f.wrong),
                            reviewColors::kWrong), 1);
    row->addWidget(verticalLine());
    row->addWidget(statTile(QStringLiteral("statAccuracy"), QStringLiteral("Accuracy"), f.accuracyText + QLatin1Char('%'),
                            reviewColors::kHeader), 1);
    return frame;
}

QWidget *AnswerReviewScreen::buildDistribution()
{
    const QList<QColor> &palette = reviewChartPalette();
    auto *frame = card();
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(16, 14, 16, 14);
    col->addWidget(textLabel(QStringLiteral("SUBJECT DISTRIBUTION"), 12, 700, kMuted));
    auto *row = new QHBoxLayout;

    // Same order as the legend below, so both run through the palette in step.
    QList<int> counts;
    for (const SubjectShare &share : m_subjectShares)
        counts << share.count;
    auto *donut = new PainterView<SubjectDistributionDonutPainter>;
    donut->setObjectName(QStringLiteral("distributionDonut"));
    donut->setFixedHeight(150);
    donut->setPainter(SubjectDistributionDonutPainter(std::make_shared<const QList<int>>(counts), palette));
    // A layout on the chart itself keeps the white disc centred over it at any width; a radius of
    // 32 on a 64 pixel square makes the disc round.
    auto *centre = new QVBoxLayout(donut);
    auto *hole = new QFrame;
    hole->setObjectName(QStringLiteral("donutHole"));
    hole->setFixedSize(64, 64);
    hole->setStyleSheet(QStringLiteral("QFrame#donutHole { background: white; border-radius: 32px; }"));
    auto *holeCol = new QVBoxLayout(hole);
    holeCol->setContentsMargins(0, 6, 0, 6);
    holeCol->setSpacing(0);
    // Equals the sum of the counts given to the chart, since each answer belongs to exactly one
    // share.
    auto *total = textLabel(QString::number(m_answers.size()), 18, 800, kInk);
    total->setObjectName(QStringLiteral("donutTotal"));
    total->setAlignment(Qt::AlignCenter);
    holeCol->addWidget(total);
    auto *totalCaption = textLabel(QStringLiteral("Total"), 10, 500, kMuted);
    totalCaption->setAlignment(Qt::AlignCenter);
    holeCol->addWidget(totalCaption);
    centre->addWidget(hole, 0, Qt::AlignCenter);
    row->addWidget(donut, 2);

    auto *legend = new QVBoxLayout;
    legend->setSpacing(8);
    // The legend lists at most five subjects, the largest ones because the shares are sorted by
    // count; the chart still gets them all.
    const int shown = int(std::min<qsizetype>(m_subjectShares.size(), 5));
    for (int i = 0; i < shown; ++i) {
        const SubjectShare &share = m_subjectShares.at(i);
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("legendRow"));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto *dot = new QFrame;
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(palette.at(i % 10).name()));
        h->addWidget(dot);
        auto *name = textLabel(share.name, 13, 500, kInk);
        name->setMinimumWidth(40);
        // Ignoring the name's preferred width lets a long subject be squeezed, down to 40 pixels,
        // instead of pushing the figure out of the row.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(name, 1);
        auto *figure = textLabel(QString::number(share.count) + QString::fromUtf8(" · ") + QString::number(share.percentage)
                                     + QLatin1Char('%'),
                                 13, 600, kMuted);
        figure->setObjectName(QStringLiteral("legendFigure"));
        h->addWidget(figure);
        legend->addWidget(line);
    }
    legend->addStretch();
    row->addLayout(legend, 3);
    col->addLayout(row);
    if (m_subjectShares.size() > 5) {
        // Eight subjects give "+ 3 more subjects", six give "+ 1 more subject".
        const qsizetype more = m_subjectShares.size() - 5;
        auto *label = textLabel(QStringLiteral("+ ") + QString::number(more) + QStringLiteral(" more subject")
                                    + (more > 1 ? QStringLiteral("s") : QString()),
                                12, 400, kMuted);
        label->setObjectName(QStringLiteral("moreSubjects"));
        col->addWidget(label);
    }
    return frame;
}

// Builds one folding section: a checkable button as header and a hidden body whose cards wait for
// the first opening. The group is needed only during this call, as the parts used later are
// copied.
QWidget *AnswerReviewScreen::buildSubjectSummary(const ReviewSubjectGroup &group)
{
    auto *frame = card();
    frame->setObjectName(QStringLiteral("card"));
    // Lets the frames be told apart, as they share one object name.
    frame->setProperty("subject", group.name);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new QPushButton;
    header->setObjectName(QStringLiteral("subjectSectionHeader"));
    header->setCheckable(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 16, 12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = textLabel(group.name, 15, 700, kInk);
    // As in the legend, a long name gives way so that the percentage and the arrow stay in view.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(name);
    auto *counts = textLabel(QStringLiteral("%1 of %2 correct").arg(group.correct).arg(group.answers.size()), 12, 400, kMuted);
    counts->setObjectName(QStringLiteral("sectionCounts"));
    names->addWidget(counts);
    h->addLayout(names, 1);
    auto *pct = textLabel(QString::number(group.percentage) + QLatin1Char('%'), 16, 800, reviewGroupColor(group.percentage));
    pct->setObjectName(QStringLiteral("sectionPercentage"));
    h->addWidget(pct);
    auto *arrow = iconLabel(QStringLiteral("expand_more"), kMuted, 20);
    h->addWidget(arrow);
    // A push button takes its size from its own text and icon, not from a layout placed inside it,
    // so without this minimum the labels could be cut off.
    header->setMinimumHeight(64);
    col->addWidget(header);

    // The answer cards of a section are built when it is first opened.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("sectionBody"));
    body->hide();
    auto *cards = new QVBoxLayout(body);
    cards->setContentsMargins(12, 0, 12, 12);
    cards->setSpacing(12);
    col->addWidget(body);
    QPointer<AnswerReviewScreen> self(this);
    // The caller's group is gone when the header is clicked, so the handler captures this list by
    // value.
    const QList<ReviewAnswer> answers = group.answers;
    // The body is the context object, so the connection ends with the section when redraw discards
    // the view.
    connect(header, &QPushButton::toggled, body, [=, this](bool open) {
        // The cards stay in the layout after closing, so a second opening only shows them again.
        if (open && cards->isEmpty()) {
            for (int i = 0; i < answers.size(); ++i) {
                // Numbering starts at 1 in every section. Passing m_images as it is now lets
                // pictures already looked up appear without waiting for a signal.
                QWidget *answerCard = buildAnswerCard(answers.at(i), i + 1, m_images);
                // A box built before its look-up has finished learns the result this way. The
                // signal names no key, so each connected box refreshes on each one; the box as
                // context ends the connection when it is deleted.
                for (auto *box : answerCard->findChildren<ReviewImageBox *>())
                    connect(this, &AnswerReviewScreen::imagesChanged, box, [this, box] { box->refresh(m_images); });
                cards->addWidget(answerCard);
            }
        }
        arrow->setPixmap(ui::materialPixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), kMuted, 20, 2.0));
        body->setVisible(open);
    });
    return frame;
}

// Turns the menu value into a filter, "all" into none, and opens a screen that loads its own data:
// "wrong" leads to a query limited to is_correct = 0. Without a navigator no screen is created.
void AnswerReviewScreen::selectFilter(const QString &value)
{
    ReviewFilter next;
    if (value != QStringLiteral("all"))
        next = value;
    if (auto *navigator = ui::Navigator::of(this))
        navigator->replace(new AnswerReviewScreen(m_sessionId, next));
}

// Hides QWidget::close for calls through this class, so the Back buttons leave by the navigator
// instead of closing the widget. Without a navigator it does nothing.
void AnswerReviewScreen::close()
{
    if (auto *navigator = ui::Navigator::of(this))
        navigator->pop();
}

} // namespace tavimo::results
