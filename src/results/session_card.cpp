/*
 * Builds the card of one session: a header to tap and, while the card is open, the subject figures
 * and the answers listed by subject. The constructor makes the whole widget tree from the screen's
 * history and open state, and nothing here updates it afterwards. A tap calls the screen, which
 * records the change and has the list build the card anew, as it also does when the session's
 * detail arrives. The entry is looked up by its position, so a card belongs to the history it was
 * built for.
 */
#include "results/session_card.h"

#include "questions/display_labels.h"
#include "questions/question_text.h"
#include "results/chart_painters.h"
#include "results/chart_view.h"
#include "results/results_format.h"
#include "results/results_history_screen.h"
#include "results/results_widgets.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/busy_indicator.h"
#include "ui/flow_layout.h"
#include "ui/keyboard_convention.h"

#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tavimo::results {

using namespace historyColors;

namespace {
using ui::colors::kInk;
const QColor &kMuted = ui::colors::kGrey600;

// A frame that reports clicks anywhere on it, and Space or Enter while it
// has the keyboard, as a button does.
class Tappable : public QFrame {
public:
    explicit Tappable(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // A plain frame takes no focus, and without it no key press would arrive. StrongFocus
        // accepts it from both Tab and a click.
        setFocusPolicy(Qt::StrongFocus);
        setProperty(ui::KeyboardConvention::kFocusRingProperty, true);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (ui::KeyboardConvention::isPressKey(event)) {
            // A held key sends repeats, which would flip the card open and shut. They are
            // swallowed without acting, and keys that are not press keys go on to the base class.
            if (!event->isAutoRepeat())
                m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the frame, so dragging off before letting go cancels the
        // tap. The callback comes last because it can have the card holding this frame rebuilt, so
        // nothing here may be used after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The history runs oldest first, so the entry before `i` is the older session. The first session
// and one that follows a null percentage have nothing to compare with, which is told apart from a
// previous score of 0.
std::optional<double> previousPercentage(const ResultsHistory &history, int i)
{
    if (i < 1)
        return std::nullopt;
    const QVariant v = history.at(i - 1).overall.value(QStringLiteral("percentage"));
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}
} // namespace

SessionCard::SessionCard(ResultsHistoryScreen *screen, int index, QWidget *parent)
    : QFrame(parent), m_screen(screen), m_index(index)
{
    const SessionHistoryEntry &entry = screen->history().at(index);
    // Must match the key made in ResultsHistoryScreen::setCardOpen(). The group keys below start
    // with it, and the screen finds the card of a toggled group by that prefix.
    m_key = QStringLiteral("session_") + entry.overall.value(QStringLiteral("session_id")).toString();
    m_open = screen->isCardOpen(m_key);
    setObjectName(QStringLiteral("sessionCard"));
    setProperty("cardKey", m_key);
    setStyleSheet(QStringLiteral("QFrame#sessionCard { background: white; border: 1px solid #E6E1EC; border-radius: 12px; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());
    // A closed card builds its header only, which keeps scrolling through a long history cheap.
    if (m_open)
        col->addWidget(buildContent());
}

QWidget *SessionCard::buildHeader()
{
    const ResultsHistory &history = m_screen->history();
    const SessionHistoryEntry &entry = history.at(m_index);
    // The number is the place in the history, counted from the oldest as 1, not the stored session
    // id.
    const int n = m_index + 1;
    const double p = historyPercentage(entry);
    const std::optional<double> prev = previousPercentage(history, m_index);
    const SessionTrend trend = sessionTrend(p, prev);

    // The header is a child of the card, so capturing `this` cannot outlive it. m_open is the
    // state the card was built with, and its opposite is what the tap asks for.
    auto *header = new Tappable([this] { m_screen->setCardOpen(m_index, !m_open); });
    header->setObjectName(QStringLiteral("sessionHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto *number = circleBadge(historyScoreBandColor(p), 44, {}, QString::number(n));
    number->setObjectName(QStringLiteral("sessionNumber"));
    number->setProperty("badgeColor", historyScoreBandColor(p));
    row->addWidget(number);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    auto *title = textLabel(QStringLiteral("Session ") + QString::number(n), 16, 700, kInk);
    title->setObjectName(QStringLiteral("sessionTitle"));
    titleRow->addWidget(title, 1);
    // Reads like "UP 72.5%": the trend against the session before, then this session's own score.
    auto *trendPill = pill(trend.label + QLatin1Char(' ') + formatFixed(p, 1) + QLatin1Char('%'), tint(trend.color, 0.12),
                           trend.color);
    trendPill->setObjectName(QStringLiteral("trendPill"));
    trendPill->setProperty("trendColor", trend.color);
    titleRow->addWidget(trendPill);
    texts->addLayout(titleRow);

    auto *subtitleRow = new QWidget;
    auto *subtitle = new ui::FlowLayout(10, 4, subtitleRow);
    subtitle->setContentsMargins(0, 0, 0, 0);
    // The icon and the count share a box so that the subtitle's layout treats them as one item and
    // cannot part them.
    auto *countsBox = new QWidget;
    auto *countsRow = new QHBoxLayout(countsBox);
    countsRow->setContentsMargins(0, 0, 0, 0);
    countsRow->setSpacing(4);
    countsRow->addWidget(iconLabel(QStringLiteral("quiz"), kMuted, 14));
    auto *counts = textLabel(entry.overall.value(QStringLiteral("correct_answers")).toString() + QLatin1Char('/')
                                 + entry.overall.value(QStringLiteral("total_questions")).toString()
                                 + QStringLiteral(" correct"),
                             12, 500, kMuted);
    counts->setObjectName(QStringLiteral("sessionCounts"));
    countsRow->addWidget(counts);
    subtitle->addWidget(countsBox);
    const QVariant category = entry.overall.value(QStringLiteral("setup_exam_category"));
    if (!category.isNull()) {
        auto *label = textLabel(questions::examCategoryLabel(category.toString()), 12, 500, kMuted);
        label->setObjectName(QStringLiteral("sessionCategory"));
        subtitle->addWidget(label);
    }
    const QVariant year = entry.overall.value(QStringLiteral("setup_exam_year"));
    if (!year.isNull()) {
        auto *chip = pill(year.toString(), ui::colors::kGrey100, kMuted, QStringLiteral("event"), 11);
        chip->setObjectName(QStringLiteral("sessionYear"));
        subtitle->addWidget(chip);
    }
    // Tests whether there is a previous figure, not its value: an earlier score of 0 still gets
    // its change text.
    if (prev) {
        auto *change = textLabel(progressChangeText(p, *prev), 12, 600, trend.color);
        change->setObjectName(QStringLiteral("sessionChange"));
        subtitle->addWidget(change);
    }
    texts->addWidget(subtitleRow);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(m_open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), kMuted, 22));
    return header;
}

// Has two shapes: a spinner while the entry has no detail, and the full content once it has. The
// spinner is never swapped in place, since the screen builds a new card when the read ends.
QWidget *SessionCard::buildContent()
{
    const SessionHistoryEntry &entry = m_screen->history().at(m_index);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sessionContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 0, 16, 16);
    col->setSpacing(12);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
    col->addWidget(divider);
    // Nothing is read from here. ResultsHistoryScreen::buildItem() starts the read when it sees an
    // open card without detail.
    if (!entry.detail) {
        // The session's figures and answers are read on opening.
        auto *spinner = new ui::BusyIndicator(nullptr, 24, 3);
        spinner->setObjectName(QStringLiteral("sessionDetailLoading"));
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        return content;
    }
    // With no subject figures the block is left out, as the donut would have nothing to show. The
    // heading for the questions appears either way.
    if (!entry.detail->subjects.isEmpty())
        col->addWidget(buildSubjectPerformanceCard(entry.detail->subjects, historyPercentage(entry)));
    col->addWidget(textLabel(QStringLiteral("Questions by Subject"), 14, 700, kInk));
    for (const SubjectGroup &group : entry.detail->questionsBySubject)
        col->addWidget(buildQuestionsBySubject(group));
    return content;
}

// Sets the donut beside a legend of the first four subjects. `p` is the session's overall
// percentage, shown in the middle; it is not worked out from `subjects`.
QWidget *SessionCard::buildSubjectPerformanceCard(const QList<SubjectSessionStats> &subjects, double p)
{
    auto *block = new QFrame;
    block->setObjectName(QStringLiteral("subjectPerformance"));
    block->setStyleSheet(QStringLiteral("QFrame#subjectPerformance { background: #FAFAFA; border-radius: 10px; }"));
    auto *col = new QVBoxLayout(block);
    auto *heading = new QHBoxLayout;
    heading->addWidget(iconLabel(QStringLiteral("pie_chart"), ui::colors::kDeepPurple, 18));
    heading->addWidget(textLabel(QStringLiteral("Subject Performance"), 14, 700, kInk), 1);
    col->addLayout(heading);
    auto *row = new QHBoxLayout;
    // Counts of correct answers for every subject, in the order of `subjects`. The legend picks
    // its colours by position in that same list, so the order must not change between the two.
    QList<int> correct;
    for (const SubjectSessionStats &s : subjects)
        correct << s.value(QStringLiteral("correct_answers")).toInt();
    auto *donut = new PainterView<SubjectPerformanceDonutPainter>;
    donut->setObjectName(QStringLiteral("performanceDonut"));
    donut->setFixedHeight(150);
    // The counts are copied into a shared constant list, because `correct` ends with this method
    // while the painter goes on being used.
    donut->setPainter(SubjectPerformanceDonutPainter(std::make_shared<const QList<int>>(correct), m_screen->subjectPalette()));
    // A layout on the donut itself lays the hole over the middle of the painting.
    auto *centre = new QVBoxLayout(donut);
    auto *hole = new QFrame;
    hole->setObjectName(QStringLiteral("donutHole"));
    // 70 across with a corner radius of 35 makes a circle; the two must change together.
    hole->setFixedSize(70, 70);
    hole->setStyleSheet(QStringLiteral("QFrame#donutHole { background: white; border-radius: 35px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(hole);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 40));
    // The frame takes ownership of the effect.
    hole->setGraphicsEffect(shadow);
    auto *holeCol = new QVBoxLayout(hole);
    holeCol->setContentsMargins(0, 10, 0, 10);
    holeCol->setSpacing(0);
    auto *value = textLabel(formatFixed(p, 0), 18, 800, kInk);
    value->setObjectName(QStringLiteral("donutValue"));
    value->setAlignment(Qt::AlignCenter);
    holeCol->addWidget(value);
    auto *percent = textLabel(QStringLiteral("%"), 11, 500, kMuted);
    percent->setAlignment(Qt::AlignCenter);
    holeCol->addWidget(percent);
    centre->addWidget(hole, 0, Qt::AlignCenter);
    row->addWidget(donut, 4);
    auto *legend = new QVBoxLayout;
    legend->setSpacing(8);
    // The subjects come highest percentage first, so the legend names the best four. With 6
    // subjects it has rows 0 to 3 and the line below says "+ 2 more subjects"; with 3 it has three
    // rows and no such line. The template argument is needed because size() and 4 differ in type.
    for (int i = 0; i < std::min<qsizetype>(subjects.size(), 4); ++i)
        legend->addWidget(buildSubjectPerformanceRow(subjects.at(i), i));
    legend->addStretch();
    row->addLayout(legend, 6);
    col->addLayout(row);
    if (subjects.size() > 4) {
        auto *more = textLabel(QStringLiteral("+ ") + QString::number(subjects.size() - 4) + QStringLiteral(" more subjects"), 12,
                               400, ui::colors::kGrey500);
        more->setObjectName(QStringLiteral("moreSubjects"));
        // The label's font is copied, changed and set back, so its size and weight stay as they
        // were.
        QFont italic = more->font();
        italic.setItalic(true);
        more->setFont(italic);
        col->addWidget(more);
    }
    return block;
}

QWidget *SessionCard::buildSubjectPerformanceRow(const SubjectSessionStats &stats, int position)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("performanceRow"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto *dot = new QFrame;
    dot->setFixedSize(10, 10);
    // The remainder would start the colours over after ten. The legend passes positions 0 to 3
    // only, so each row has its own entry of the palette.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;")
                           .arg(m_screen->subjectPalette().at(position % 10).name()));
    row->addWidget(dot, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = textLabel(stats.value(QStringLiteral("subject_name")).toString(), 13, 600, kInk);
    // Ignored drops the text's width from the layout's sums, so a long subject name is cut off
    // instead of widening the whole card.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    // Reads like "7/10 - 70%". A null percentage converts to 0.
    auto *figures = textLabel(stats.value(QStringLiteral("correct_answers")).toString() + QLatin1Char('/')
                                  + stats.value(QStringLiteral("total_answers")).toString() + QStringLiteral(" - ")
                                  + formatFixed(stats.value(QStringLiteral("percentage")).toDouble(), 0)
                                  + QLatin1Char('%'),
                              12, 400, kMuted);
    figures->setObjectName(QStringLiteral("performanceFigures"));
    texts->addWidget(figures);
    row->addLayout(texts, 1);
    return w;
}

// Builds one subject's block: a header with its figures and, while expanded, a row for each
// answer. The figures are counted from the answers themselves, so the chips and the rows below
// them agree.
QWidget *SessionCard::buildQuestionsBySubject(const SubjectGroup &group)
{
    // For example "session_12_Biology". The screen keeps the expanded state under this key, so a
    // group stays open when its card is dropped and built again.
    const QString key = m_key + QLatin1Char('_') + group.name;
    const bool open = m_screen->expandedSubjectKeys().contains(key);
    const HistoryGroupFigures f = historyGroupFigures(group.answers);
    // One band colour serves the badge and the percentage pill, so both change together at the
    // same score.
    const QColor band = historyScoreBandColor(f.percentage);

    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("subjectGroup"));
    w->setProperty("groupKey", key);
    w->setStyleSheet(QStringLiteral("QFrame#subjectGroup { border: 1px solid #EEEEEE; border-radius: 10px; background: white; }"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The callback holds a guarded pointer and a copy of the key and nothing of this card, since
    // the toggle has the card rebuilt while the call is still running.
    QPointer<ResultsHistoryScreen> screen(m_screen);
    auto *header = new Tappable([screen, key] {
        if (screen)
            screen->toggleSubjectGroupExpanded(key);
    });
    header->setObjectName(QStringLiteral("groupHeader"));
    // The object name in the selector keeps the fill off the labels within. name() gives the
    // colour without its alpha, which loses nothing as kOpenGroup is opaque.
    header->setStyleSheet(open ? QStringLiteral("QFrame#groupHeader { background: %1; border-radius: 10px; }").arg(kOpenGroup.name())
                               : QStringLiteral("QFrame#groupHeader { background: transparent; }"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(circleBadge(band, 34, QStringLiteral("book")));
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(textLabel(group.name, 14, 700, kInk));
    auto *chips = new QHBoxLayout;
    auto *right = pill(QString::number(f.correct) + QStringLiteral(" correct"), kCorrectTint, kCorrectText, {}, 11);
    right->setObjectName(QStringLiteral("correctChip"));
    chips->addWidget(right);
    auto *wrong = pill(QString::number(f.wrong) + QStringLiteral(" wrong"), kWrongTint, kWrongText, {}, 11);
    wrong->setObjectName(QStringLiteral("wrongChip"));
    chips->addWidget(wrong);
    chips->addStretch();
    names->addLayout(chips);
    row->addLayout(names, 1);
    auto *pct = pill(QString::number(f.percentage) + QLatin1Char('%'), tint(band, 0.15), band);
    pct->setObjectName(QStringLiteral("groupPercentage"));
    row->addWidget(pct);
    row->addWidget(iconLabel(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), kMuted, 20));
    col->addWidget(header);
    // Rows are made only for an expanded group: each has several widgets and a question text to
    // lay out, and a session may hold many.
    if (open) {
        auto *list = new QVBoxLayout;
        list->setContentsMargins(10, 6, 10, 10);
        list->setSpacing(6);
        // Counts within the group, so numbering starts again for each subject. The same index goes
        // on to the detail dialog.
        for (int i = 0; i < group.answers.size(); ++i)
            list->addWidget(buildHistoryQuestionRow(i, group.answers.at(i), group.name));
        col->addLayout(list);
    }
    return w;
}

QWidget *SessionCard::buildHistoryQuestionRow(int index, const HistoryAnswer &answer, const QString &groupName)
{
    // Null or anything but 1 is wrong, as in historyGroupFigures() and
    // openHistoryQuestionDetail(). The three must keep one rule, or a row would contradict the
    // chips above it or the dialog it opens.
    const bool correct = !answer.value(QStringLiteral("is_correct")).isNull()
        && answer.value(QStringLiteral("is_correct")).toLongLong() == 1;
    const QColor text = correct ? kCorrectText : kWrongText;
    QPointer<ResultsHistoryScreen> screen(m_screen);
    // The answer and the name are captured by value, so the tap does not depend on the history
    // entry, which a refresh may have replaced.
    auto *row = new Tappable([screen, answer, index, groupName] {
        if (screen)
            screen->openHistoryQuestionDetail(answer, index, groupName);
    });
    row->setObjectName(QStringLiteral("questionRow"));
    // The border, the number's circle and the verdict all take their colours from `correct`, each
    // from its own shade of green or red.
    row->setStyleSheet(QStringLiteral("QFrame#questionRow { background: white; border: 1px solid %1; border-radius: 8px; }")
                           .arg((correct ? kCorrectBorder : kWrongBorder).name()));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    auto *number = new QLabel(QString::number(index + 1));
    number->setObjectName(QStringLiteral("questionNumber"));
    number->setAlignment(Qt::AlignCenter);
    // A radius of 14 on a side of 28 makes the circle, and the fixed size keeps it round for
    // numbers of two or three digits.
    number->setFixedSize(28, 28);
    number->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-weight: 700; font-size: 12px;")
                              .arg((correct ? kCorrectTint : kWrongTint).name(), text.name()));
    h->addWidget(number, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QVariant questionText = answer.value(QStringLiteral("question_text"));
    questions::QuestionTextStyle style;
    style.fontSize = 12;
    style.color = QColor(0, 0, 0, 0xDD);
    style.fontWeight = QFont::Medium;
    // Two lines at most, with an ellipsis, keep the rows compact however long the question is.
    style.maxLines = 2;
    style.overflow = questions::TextOverflow::Ellipsis;
    // A question whose row was lost keeps its answers' place with an empty text.
    auto *question = new questions::QuestionText(
        questionText.toString().isEmpty() ? QStringLiteral("No question text") : questionText.toString(), style);
    question->setObjectName(QStringLiteral("questionText"));
    texts->addWidget(question);
    auto *verdictRow = new QHBoxLayout;
    verdictRow->addWidget(iconLabel(correct ? QStringLiteral("check_circle") : QStringLiteral("cancel"), text, 14));
    auto *verdict = textLabel(correct ? QStringLiteral("Correct") : QStringLiteral("Incorrect"), 11, 600, text);
    verdict->setObjectName(QStringLiteral("verdict"));
    verdictRow->addWidget(verdict);
    const QVariant year = answer.value(QStringLiteral("exam_year"));
    // The year is optional, and an answer without one gets no empty pill.
    if (!year.isNull())
        verdictRow->addWidget(pill(year.toString(), ui::colors::kGrey100, kMuted, {}, 10));
    verdictRow->addStretch();
    texts->addLayout(verdictRow);
    h->addLayout(texts, 1);
    // Only a hint that the row can be opened. A plain label with a picture ignores mouse events,
    // so a click on it goes on to the row, which handles it.
    auto *eye = new QLabel;
    eye->setFixedSize(30, 30);
    eye->setAlignment(Qt::AlignCenter);
    eye->setPixmap(ui::materialPixmap(QStringLiteral("visibility"), kMuted, 16, 2.0));
    eye->setStyleSheet(QStringLiteral("background: #F5F5F5; border-radius: 15px;"));
    h->addWidget(eye);
    return row;
}

} // namespace tavimo::results
