/*
 * Draws a dashboard card whose tiles follow from two pieces of state: whether a database look-up
 * is running, and the unfinished session it found. The constructor draws the busy state and starts
 * the look-up; when that ends, redraw() replaces the tiles. A press on the exam tile rebuilds the
 * session and pushes a question screen, whose callback starts the look-up again. The coroutines
 * can outlive the card, so they test a QPointer to it after each wait before they touch a member.
 */
#include "practice/resume_exam_card.h"

#include "platform/logging.h"
#include "ui/keyboard_convention.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/flow_layout.h"
#include "ui/material_icons.h"
#include "questions/display_labels.h"
#include "practice/question_screen.h"
#include "practice/session_resumption.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tavimo::practice {

using questions::shortClassLevelLabel;
namespace {


// A tile that runs its action on a press, or on Space or Enter while it has
// the keyboard.
class Tile : public QFrame {
public:
    // Without an action the tile is a plain frame: it takes no focus, shows no hand cursor, and
    // leaves key and mouse presses to QFrame.
    explicit Tile(std::function<void()> onTap = {}) : m_onTap(std::move(onTap))
    {
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
            setProperty(ui::KeyboardConvention::kFocusRingProperty, true);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_onTap && ui::KeyboardConvention::isPressKey(event)) {
            // A held key sends auto-repeats. They are consumed here without running the action, so
            // holding Enter opens one screen and not several.
            if (!event->isAutoRepeat())
                m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler still runs on this tile after the action, so an action must not delete
        // the tile directly, even when it leads to a redraw.
        if (m_onTap && event->button() == Qt::LeftButton)
            m_onTap();
        QFrame::mousePressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// A tile's row: its Material icon, the title over the line, and the trailing
// icon (none when empty).
QWidget *tileContent(Tile *tile, const QString &icon, const QString &iconColour, QWidget *titleRow,
                     const QString &line, const QString &trailing)
{
    // Slim margins: the card stands in the dashboard's narrower column.
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(6);
    row->addWidget(ui::materialIconLabel(icon, QColor(iconColour), 22));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleRow);
    auto *sub = new ui::WrapLabel(line);
    sub->setTextFormat(Qt::PlainText);
    // The name is built from the tile's own, as "resumeTile" gives "resumeTileLine", so callers
    // must name the tile before they pass it here.
    sub->setObjectName(tile->objectName() + QStringLiteral("Line"));
    sub->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px; background: transparent; border: none;"));
    texts->addWidget(sub);
    // The stretch gives the texts all the spare width, which keeps the trailing icon at the right
    // edge.
    row->addLayout(texts, 1);
    if (!trailing.isEmpty()) {
        row->addWidget(ui::materialIconLabel(trailing, QColor(0x75, 0x75, 0x75), 20));
    }
    return tile;
}

QLabel *tileTitle(const QString &text)
{
    auto *title = new ui::WrapLabel(text);
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: #212121; background: transparent; border: none;"));
    return title;
}

} // namespace

ResumeExamCard::ResumeExamCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("resumeExamCard"));
    // The style is bound to the object name because the tiles and labels inside are QFrames too,
    // and a bare QFrame rule would put the border on them as well.
    setStyleSheet(QStringLiteral("QFrame#resumeExamCard { background: white; border: 1px solid #E0E0E0; "
                                 "border-radius: 12px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 14, 10, 14);
    auto *header = new QHBoxLayout;
    header->addWidget(ui::materialIconLabel(QStringLiteral("bolt"), QColor(0xFB, 0x8C, 0x00), 22));
    auto *title = new ui::WrapLabel(QStringLiteral("Quick Actions"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px; color: #311B92;"));
    header->addWidget(title, 1);
    column->addLayout(header);
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(8);
    column->addLayout(m_tiles);
    column->addStretch(1);
    // m_loading starts as true, so this first draw shows the busy indicator. It needs m_tiles,
    // which is why it comes after the layout is built.
    redraw();
    findAbandonedSession();
}

QCoro::Task<void> ResumeExamCard::findAbandonedSession()
{
    // The card may be destroyed while a query is awaited; self is then null, and the coroutine has
    // to end without using any member.
    QPointer<ResumeExamCard> self(this);
    // The table's columns are asked for once per card. Later look-ups, such as the one after a
    // question screen, reuse the kept answer.
    if (!m_questionIdsColumnKnown) {
        const bool known = co_await hasQuestionIdsColumn();
        if (!self)
            co_return;
        m_questionIdsColumnKnown = known;
    }
    const auto found = co_await loadAbandonedSession(*m_questionIdsColumnKnown);
    if (!found) {
        logLine(QString::fromUtf8("Error checking abandoned sessions: ") + found.error());
        if (self) {
            m_loading = false;
            redraw();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_abandonedSession = *found;
    if (m_abandonedSession)
        logLine(QString::fromUtf8("Found abandoned session: %1").arg(m_abandonedSession->id));
    else
        logLine(QString::fromUtf8("No abandoned sessions found"));
    // Cleared before redraw(), which would otherwise draw the busy indicator again.
    m_loading = false;
    redraw();
}

// Rebuilds the found session and opens it. There are three ways to end without a screen: a failed
// query, a plan that holds only a message, and a card that stands in no navigator.
QCoro::Task<void> ResumeExamCard::resumeSession()
{
    // A second tap while a resumption runs is ignored.
    if (!m_abandonedSession || m_resuming)
        co_return;
    m_resuming = true;
    QPointer<ResumeExamCard> self(this);
    const auto plan = co_await buildResumedSession(*m_abandonedSession);
    if (!self)
        co_return;
    // Cleared before the outcomes are told apart, so that after a failure another tap can try
    // again.
    m_resuming = false;
    if (!plan) {
        logLine(QString::fromUtf8("Error resuming session: ") + plan.error());
        logLine(QString::fromUtf8("Stack trace: not available"));
        ui::showSnackBar(this, QString::fromUtf8("Failed to resume session: ") + plan.error(), 4000, ui::SnackBarHost::kFailureColor);
        co_return;
    }
    // The queries worked but the session can't be rebuilt, for example because none of its
    // questions is left; the plan's message gives the reason.
    if (!plan->args) {
        ui::showSnackBar(this, plan->message, 4000, ui::SnackBarHost::kFailureColor);
        co_return;
    }
    auto *nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // The session may have gained answers or been submitted on the screen, so the callback puts
    // the card back into its busy state and looks again. It holds self and not this, as the card
    // may be gone by then.
    nav->push(new QuestionScreen(*plan->args), [self](const QVariant &) {
        if (!self)
            return;
        self->m_loading = true;
        self->redraw();
        self->findAbandonedSession();
    });
}

QWidget *ResumeExamCard::buildResumeExamTile()
{
    // This tile gets no action, so it can be neither pressed nor reached with the keyboard.
    if (!m_abandonedSession) {
        auto *tile = new Tile;
        tile->setObjectName(QStringLiteral("resumeTile"));
        tile->setStyleSheet(QStringLiteral("QFrame#resumeTile { background: #FAFAFA; border: 1px solid #EEEEEE; "
                                           "border-radius: 10px; }"));
        return tileContent(tile, QStringLiteral("play_disabled"), QStringLiteral("#9E9E9E"), tileTitle(QStringLiteral("No Exam in Progress")),
                           QStringLiteral("Start a new exam mode practice"), QString());
    }
    const AbandonedSession &s = *m_abandonedSession;
    const qint64 shown = s.questionsPerSubject > 0 && s.questionsPerSubject < s.totalQuestions ? s.questionsPerSubject
                                                                                                : s.totalQuestions;
    const QString line = QStringLiteral("%1 of %2 answered · %3 · %4 left")
                             .arg(s.answeredCount)
                             .arg(shown)
                             .arg(shortClassLevelLabel(s.classLevel))
                             .arg(s.remainingCount);
    auto *tile = new Tile([this] { resumeSession(); });
    tile->setObjectName(QStringLiteral("resumeTile"));
    tile->setStyleSheet(QStringLiteral("QFrame#resumeTile { background: #FFF3E0; border: 1px solid #FFB74D; "
                                       "border-radius: 10px; }"));
    auto *titleRow = new QWidget;
    // Transparent, so that the tile's own background shows behind the title and badge.
    titleRow->setStyleSheet(QStringLiteral("background: transparent;"));
    // In a narrow column the badge goes under the title.
    auto *tr = new ui::FlowLayout(6, 4, titleRow);
    tr->addWidget(tileTitle(QStringLiteral("Continue Exam")));
    auto *badge = new QLabel(QStringLiteral("EXAM MODE"));
    badge->setObjectName(QStringLiteral("examModeBadge"));
    badge->setStyleSheet(QStringLiteral("background: #FB8C00; color: white; border-radius: 6px; padding: 0 4px; "
                                        "font-size: 9px; font-weight: 700;"));
    tr->addWidget(badge);
    return tileContent(tile, QStringLiteral("play_circle"), QStringLiteral("#EF6C00"), titleRow, line,
                       QStringLiteral("arrow_forward"));
}

QWidget *ResumeExamCard::buildResultsLinkTile()
{
    auto *tile = new Tile([this] {
        // The navigator is looked up at the press and not when the tile is built; where there is
        // none, the press does nothing.
        if (auto *nav = ui::Navigator::of(this))
            nav->pushNamed(QStringLiteral("/results"));
    });
    tile->setObjectName(QStringLiteral("resultsTile"));
    tile->setStyleSheet(QStringLiteral("QFrame#resultsTile { background: white; border: 1px solid #EEEEEE; "
                                       "border-radius: 10px; }"));
    return tileContent(tile, QStringLiteral("bar_chart"), QStringLiteral("#512DA8"), tileTitle(QStringLiteral("Results")),
                       QStringLiteral("See your progress"), QStringLiteral("chevron_right"));
}

void ResumeExamCard::redraw()
{
    // takeAt() hands over the layout item but leaves its widget alive, so the two are disposed of
    // separately: the widget later, the item at once.
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Out of the card at once, deleted once the press that may have
            // led here has returned.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    // The indicator stands alone while a look-up runs, so no tile can be pressed on the strength
    // of an outdated result.
    if (m_loading) {
        auto *busy = new ui::BusyIndicator(nullptr, 24, 3, ui::colors::kPrimary);
        busy->setObjectName(QStringLiteral("resumeBusy"));
        m_tiles->addWidget(busy, 0, Qt::AlignCenter);
        busy->show();
        return;
    }
    for (QWidget *tile : {buildResumeExamTile(), buildResultsLinkTile()}) {
        m_tiles->addWidget(tile);
        tile->show();
    }
}

} // namespace tavimo::practice
