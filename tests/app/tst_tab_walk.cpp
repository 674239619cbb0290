#include "journey.h"

#include "practice/question_screen.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_convention.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QtTest>

using namespace tavimo;
using test::Journey;

namespace {

QString nameOf(const QWidget *w)
{
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(24));
    return name;
}

bool inside(const QWidget *w, const QWidget *top, bool (*what)(const QWidget *))
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        if (what(p))
            return true;
    }
    return false;
}

bool keepsItsParts(const QWidget *w)
{
    return (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QScrollArea *>(w))
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

bool readOnlyBox(const QWidget *w)
{
    auto *area = qobject_cast<const QAbstractScrollArea *>(w);
    if (!area)
        return false;
    if (auto *edit = qobject_cast<const QTextEdit *>(w); edit && !edit->isReadOnly())
        return false;
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(w); edit && !edit->isReadOnly())
        return false;
    const auto moves = [](const QScrollBar *bar) { return bar->maximum() > bar->minimum(); };
    return !moves(area->verticalScrollBar()) && !moves(area->horizontalScrollBar());
}

// The controls of `screen` a learner can press or type into now: shown,
// enabled and taking Tab. A page or a read-only box with nothing to scroll
// is no control; the inner parts of a drop-down or a text box are its own.
QList<QWidget *> controlsOf(QWidget *screen)
{
    QList<QWidget *> controls;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !readOnlyBox(w)
            && !inside(w, screen, keepsItsParts))
            controls << w;
    }
    return controls;
}

// Where `w` lies on its screen as the screen is laid out, every page
// scrolled to its top: the same place whatever the scrolling, and the same
// for a list item dropped and built again.
QRect placeOnPage(const QWidget *w, const QWidget *screen)
{
    QRect place(w->mapTo(screen, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != screen; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QScrollArea *>(p); area && area->widget())
            place.translate(-area->widget()->pos());
    }
    return place;
}

// A control as the walk knows it: its kind and its place on the page.
QString keyOf(const QWidget *w, const QWidget *screen)
{
    const QRect r = placeOnPage(w, screen);
    return QStringLiteral("%1@%2,%3").arg(nameOf(w)).arg(r.x()).arg(r.y());
}

// Whether `b` follows `a` as a reader goes: below it, to its right (further
// along its row, or the top of the next column), or inside it (a page and
// its first control).
bool readsAfter(const QRect &a, const QRect &b)
{
    constexpr int kSlack = 4;
    return b.top() >= a.bottom() - kSlack || b.left() >= a.right() - kSlack || a.contains(b);
}

// What of `w` shows inside the window: its rectangle cut by every holder.
QRect shownPart(const QWidget *w)
{
    const QWidget *window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && !shown.isEmpty(); p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return shown;
}

// Whether the control is in view: whole, or as much of it as its page's
// view can hold.
bool inView(const QWidget *w)
{
    const QRect shown = shownPart(w);
    int roomHigh = w->height();
    int roomWide = w->width();
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p)) {
            roomHigh = std::min(roomHigh, area->viewport()->height());
            roomWide = std::min(roomWide, area->viewport()->width());
        }
    }
    return shown.height() >= roomHigh - 1 && shown.width() >= roomWide - 1;
}

// Whether the control that has the keyboard shows it: the convention's ring
// on the controls that carry one; a text field shows its caret.
// Where a control shows its words, in its own coordinates: the lines of a
// text box; in a page or panel, the words of every label and button in view.
// A button's own caption sits clear of its edge, which a ring outside the
// edge never reaches.
QRegion textArea(const QWidget *w)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        const QMargins m = edit->textMargins();
        return edit->contentsRect().adjusted(m.left() + 2, m.top() + 2, -m.right() - 2, -m.bottom() - 2);
    }
    // Only words clear of the fold count: a line that the edge of the page or
    // of the window cuts, or that stands in the ring's width inside it, is at
    // the fold, and the learner scrolls it into view to read it.
    QRegion words;
    QRect shown = w->visibleRegion().boundingRect();
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(w))
        shown &= area->viewport()->geometry();
    const ui::FocusRing::Ring ring = ui::FocusRing::current();
    const int width = ring.widget ? (ring.outer.height() - ring.inner.height()) / 2 : 0;
    shown.adjust(width, width, -width, -width);
    for (const QWidget *child : w->findChildren<QWidget *>()) {
        if (!child->isVisible())
            continue;
        QRect face;
        if (auto *label = qobject_cast<const QLabel *>(child); label && !label->text().isEmpty()) {
            const QFontMetrics metrics(label->font());
            face = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                       metrics.boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap,
                                                            label->text())
                                           .size()
                                           .boundedTo(label->contentsRect().size()),
                                       label->contentsRect());
        } else if (auto *button = qobject_cast<const QAbstractButton *>(child); button && !button->text().isEmpty()) {
            face = button->rect().adjusted(6, 4, -6, -4);
        } else {
            continue;
        }
        if (const QRect placed(child->mapTo(w, face.topLeft()), face.size()); shown.contains(placed))
            words += placed;
    }
    return words;
}

QString ringTrouble(const QWidget *w)
{
    if (!ui::FocusRing::wantsRing(w))
        return {};
    if (!ui::FocusRing::showsRing(w))
        return QStringLiteral("shows no ring");
    // The ring is painted with the next frame.
    ui::FocusRing::Ring ring;
    QTest::qWaitFor(
        [&] {
            ring = ui::FocusRing::current();
            return ring.widget == w && ring.drawn;
        },
        500);
    if (ring.widget != w || !ring.drawn)
        return QStringLiteral("shows no ring on the screen");
    // Outside the control's edge it clears everything; drawn inside an edge
    // that a page or the window sets, it must still clear the words.
    if (!ring.inner.contains(ui::FocusRing::ringRect(w)) && !ring.band().intersected(textArea(w)).isEmpty())
        return QStringLiteral("ring covers its text");
    return {};
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

void pressTab(QWidget *window, bool forward)
{
    QWidget *target = focused() ? focused() : window;
    QTest::keyClick(target, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::processEvents();
}

// Waits until the screen's controls stop coming and going: its loads are in.
void settle(QWidget *screen)
{
    qsizetype last = -1;
    for (int calm = 0, round = 0; calm < 3 && round < 40; ++round) {
        QTest::qWait(100);
        const qsizetype now = controlsOf(screen).size();
        calm = now == last ? calm + 1 : 0;
        last = now;
    }
}

// A control that leads back from a screen: an app-bar arrow or a Back
// button, whichever the screen shows.
bool isBack(const QWidget *w)
{
    auto *button = qobject_cast<const QAbstractButton *>(w);
    return button && button->isVisible() && button->isEnabled()
        && (button->toolTip() == QLatin1String("Back") || button->text() == QLatin1String("Back"));
}

bool hasWayBack(QWidget *screen)
{
    const auto buttons = screen->findChildren<QAbstractButton *>();
    return std::any_of(buttons.cbegin(), buttons.cend(), isBack);
}

void snap(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        window->grab().save(QStringLiteral("%1/tab_%2_%3x%4.png").arg(dir, name).arg(window->width()).arg(window->height()));
}

// One round of Tab (or Shift+Tab) from where the keyboard is: the controls
// reached, as keys, until the first comes again. Each stop is checked as
// the learner meets it; `trouble` collects what is wrong.
QStringList walkRound(QWidget *screen, bool forward, QSet<QString> &seen, QStringList &trouble, const QString &shotName)
{
    QStringList reached;
    QRect previous;
    bool previousBack = false;
    bool wrapped = false;
    for (int press = 0; press < 600; ++press) {
        pressTab(screen->window(), forward);
        QWidget *w = focused();
        if (!w || !screen->isAncestorOf(w)) {
            trouble << QStringLiteral("Tab left the screen for %1").arg(w ? nameOf(w) : QStringLiteral("nothing"));
            break;
        }
        for (QWidget *c : controlsOf(screen))
            seen.insert(keyOf(c, screen));
        const QString key = keyOf(w, screen);
        if (!reached.isEmpty() && key == reached.first())
            return reached;
        if (reached.contains(key)) {
            trouble << QStringLiteral("%1 reached twice").arg(key);
            break;
        }
        const QRect place = placeOnPage(w, screen);
        // Back leads the round wherever it stands; the rest follow the page.
        const bool back = isBack(w);
        if (!reached.isEmpty() && !back && !previousBack) {
            const bool inOrder = forward ? readsAfter(previous, place) : readsAfter(place, previous);
            // One step back from the end to the start is the round itself.
            if (!inOrder && wrapped)
                trouble << QStringLiteral("%1 comes out of reading order after %2").arg(key, reached.last());
            wrapped = wrapped || !inOrder;
        }
        if (!inView(w))
            trouble << QStringLiteral("%1 is not scrolled into view").arg(key);
        if (const QString ring = ringTrouble(w); !ring.isEmpty())
            trouble << key + QLatin1Char(' ') + ring;
        if (forward && press == 12 && !shotName.isEmpty())
            snap(screen->window(), shotName);
        reached << key;
        previous = place;
        previousBack = back;
    }
    trouble << QStringLiteral("the round never came back to its start");
    qWarning().noquote() << "The round went:" << reached.join(QStringLiteral(", "));
    return reached;
}

// The routes of the walk: the dashboard and what its menus open.
const QStringList &routes()
{
    static const QStringList names{
        QStringLiteral("home"),
        QStringLiteral("sidebarNews"),
        QStringLiteral("sidebarCbtSimulator"),
        QStringLiteral("sidebarPastQuestions"),
        QStringLiteral("sidebarResults"),
        QStringLiteral("sidebarStudyGroups"),
        QStringLiteral("sidebarStudyMaterials"),
        QStringLiteral("sidebarAccount"),
        QStringLiteral("sidebarFaq"),
        QStringLiteral("sidebarSupport"),
        QStringLiteral("sidebarHowItWorks"),
        QStringLiteral("headerChatsButton"),
        QStringLiteral("headerAccountButton"),
        QStringLiteral("headerNotificationsButton"),
    };
    return names;
}

// What a learner has on some screens before walking them: results in the
// question bank, a session opened in the history.
bool prepare(const QString &route, QWidget *screen)
{
    if (route == QLatin1String("sidebarPastQuestions")) {
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("bankSearchBox"));
        if (!search)
            return false;
        QTest::keyClicks(search, QStringLiteral("item"));
        auto *go = screen->findChild<QWidget *>(QStringLiteral("searchButton"));
        if (!go)
            return false;
        QTest::mouseClick(go, Qt::LeftButton);
        return QTest::qWaitFor([screen] {
            auto *grid = screen->findChild<QWidget *>(QStringLiteral("resultsGrid"));
            return grid && grid->isVisible();
        }, 5000);
    }
    if (route == QLatin1String("sidebarResults")) {
        QWidget *first = nullptr;
        if (!QTest::qWaitFor([&] {
                first = screen->findChild<QWidget *>(QStringLiteral("sessionHeader"));
                return first && first->isVisible();
            }, 5000))
            return false;
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::qWait(200);
    }
    return true;
}

// Walks `screen` of `route` round with Tab and back with Shift+Tab; what is
// wrong, if anything.
QStringList walkScreen(const QString &route, QWidget *screen, bool fromItsStart = true)
{
    QStringList trouble;
    settle(screen);
    if (fromItsStart && hasWayBack(screen)) {
        pressTab(screen->window(), true);
        if (!isBack(focused()))
            trouble << QStringLiteral("Back is not one Tab away; Tab reached %1").arg(focused() ? nameOf(focused()) : QStringLiteral("nothing"));
    }
    if (!prepare(route, screen))
        return trouble << QStringLiteral("could not be prepared");
    settle(screen);
    QSet<QString> seen;
    const QStringList forward = walkRound(screen, true, seen, trouble, route);
    if (!trouble.isEmpty() || forward.isEmpty())
        return trouble;
    const QSet<QString> reached(forward.cbegin(), forward.cend());
    QStringList missed;
    for (const QString &key : std::as_const(seen)) {
        if (!reached.contains(key))
            missed << key;
    }
    if (!missed.isEmpty())
        return trouble << QStringLiteral("never reached: ") + missed.join(QStringLiteral(", "));
    // The keyboard is on the round's first control again: Shift+Tab walks
    // the same round backwards, to end there.
    QStringList backward = walkRound(screen, false, seen, trouble, QString());
    std::reverse(backward.begin(), backward.end());
    if (trouble.isEmpty() && backward != forward) {
        trouble << QStringLiteral("Shift+Tab does not walk the round backwards");
        qWarning().noquote() << "Tab:" << forward.join(QStringLiteral(", "));
        qWarning().noquote() << "Shift+Tab, reversed:" << backward.join(QStringLiteral(", "));
    }
    return trouble;
}

// The keyboard alone: Tab until the control named `name` (or starting with
// it) has the keyboard. False when a whole walk passes without it.
bool tabTo(QWidget *window, const QString &name, bool prefix = false)
{
    const auto there = [&] {
        const QWidget *w = focused();
        return w && (prefix ? w->objectName().startsWith(name) : w->objectName() == name);
    };
    for (int press = 0; press < 400 && !there(); ++press)
        pressTab(window, true);
    return there();
}

void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), Qt::Key(k), modifiers);
    QCoreApplication::processEvents();
}

// A study session of two subjects, three questions each.
practice::PracticeSessionArgs studySession()
{
    practice::PracticeSessionArgs args;
    args.classLevel = QStringLiteral("ss2");
    args.examCategory = QStringLiteral("waec");
    args.durationSeconds = 1800;
    args.sessionId = 1;
    args.mode = QStringLiteral("study");
    qint64 id = 1;
    for (const QString &subject : {QStringLiteral("Civic Education"), QStringLiteral("Geography")}) {
        QList<practice::SessionQuestion> questions;
        for (int i = 0; i < 3; ++i, ++id) {
            practice::SessionQuestion q;
            q.set(QStringLiteral("id"), id);
            q.set(QStringLiteral("subject_name"), subject);
            q.set(QStringLiteral("question_text"), QStringLiteral("Question %1 of %2?").arg(i + 1).arg(subject));
            for (const char *letter : {"a", "b", "c", "d"})
                q.set(QStringLiteral("option_") + QLatin1String(letter), QStringLiteral("Option %1").arg(QLatin1String(letter)));
            q.set(QStringLiteral("correct_option"), QStringLiteral("A"));
            q.set(QStringLiteral("explanation"), QStringLiteral("Because."));
            questions << q;
        }
        args.questionsBySubject.insert(subject, questions);
    }
    return args;
}

bool topIs(Journey &j, const char *name, int ms = 5000)
{
    return QTest::qWaitFor([&] { return j.root->navigator()->top()->objectName() == QLatin1String(name); }, ms);
}

} // namespace

class TestTabWalk : public QObject {
    Q_OBJECT

private slots:
    void everyScreenIsWalkedInReadingOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1008x720") << QSize(1008, 720);
    }

    // On a store filled as after months of use, the learner goes round every
    // screen with Tab and back with Shift+Tab: every control is reached once
    // a round, as a reader meets it, scrolled into view and marked; Back is
    // one Tab away from where the screen puts the keyboard.
    void everyScreenIsWalkedInReadingOrder()
    {
        QFETCH(QSize, size);
        Journey j(size, true);
        QVERIFY(j.reachHome());
        QStringList trouble;
        for (const QString &route : routes()) {
            QWidget *screen = j.home;
            if (route != QLatin1String("home")) {
                screen = j.open(route);
                QVERIFY2(screen, qPrintable(route));
            }
            const QStringList found = walkScreen(route, screen);
            for (const QString &line : found)
                trouble << route + QStringLiteral(": ") + line;
            if (route != QLatin1String("home")) {
                j.root->navigator()->pop();
                QTRY_COMPARE(j.root->navigator()->depth(), 1);
            }
        }
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("\n"))));
    }

    // The last question of a study session's subject, answered with Space:
    // its options and Next are disabled, and the keyboard stays on the
    // question, marked, from where Tab walks the screen round as ever.
    void aStudySessionsLastQuestionAnsweredIsWalked()
    {
        Journey j(QSize(1024, 768), true);
        QVERIFY(j.reachHome());
        auto *screen = new practice::QuestionScreen(studySession());
        j.root->navigator()->push(screen);
        settle(screen);
        screen->jumpToQuestion(2);
        settle(screen);
        QVERIFY(tabTo(j.root, QStringLiteral("optionTile_B")));
        key(Qt::Key_Space);
        QTRY_VERIFY(focused() && focused()->objectName() != u"optionTile_B");
        QTest::qWait(50);
        QVERIFY2(focused() != screen && !isBack(focused()), qPrintable(nameOf(focused())));
        QVERIFY(screen->isAncestorOf(focused()));
        QCOMPARE(ringTrouble(focused()), QString());
        snap(j.root, QStringLiteral("study_last_question"));
        const QStringList trouble = walkScreen(QStringLiteral("study"), screen, false);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("\n"))));
        QCOMPARE(j.root->navigator()->top(), screen);
    }

    // A learner's term with the keyboard alone: a session set up, answered
    // and submitted, its result and review, the history, a search of the
    // bank and an article, each reached by Tab and pressed by Enter or Space.
    void aTermByTheKeyboardAlone()
    {
        Journey j(QSize(1024, 768), true);
        QVERIFY(j.reachHome());
        QVERIFY(Journey::addJss1Questions());
        QWidget *window = j.root;
        settle(j.home);

        QVERIFY(tabTo(window, QStringLiteral("startPracticeButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "practiceSetupScreen"));
        QWidget *setup = j.root->navigator()->top();
        settle(setup);
        QVERIFY(tabTo(window, QStringLiteral("subjectChip_"), true));
        key(Qt::Key_Space);
        QVERIFY(tabTo(window, QStringLiteral("classLevelCombo")));
        auto *classes = qobject_cast<QComboBox *>(focused());
        for (int step = 0; step < 12 && classes->currentData() != QLatin1String("jss1"); ++step)
            key(Qt::Key_Down);
        QCOMPARE(classes->currentData().toString(), QStringLiteral("jss1"));
        QVERIFY(tabTo(window, QStringLiteral("questionsPerSubjectEdit")));
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QStringLiteral("3"));
        snap(window, QStringLiteral("term_setup"));
        QVERIFY(tabTo(window, QStringLiteral("startPracticeButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "questionScreen"));
        QWidget *session = j.root->navigator()->top();
        settle(session);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(tabTo(window, QStringLiteral("optionTile_B")), qPrintable(QString::number(i)));
            key(Qt::Key_Space);
            if (i < 2) {
                QVERIFY2(tabTo(window, QStringLiteral("nextButton")), qPrintable(QString::number(i)));
                key(Qt::Key_Return);
                QTest::qWait(50);
            }
        }
        snap(window, QStringLiteral("term_question"));
        QVERIFY(tabTo(window, QStringLiteral("submitButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "sessionResultScreen"));
        settle(j.root->navigator()->top());
        QVERIFY(tabTo(window, QStringLiteral("reviewQuestionsButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "answerReviewScreen"));
        settle(j.root->navigator()->top());
        snap(window, QStringLiteral("term_review"));
        pressTab(window, true);
        QVERIFY(isBack(focused()));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "sessionResultScreen"));
        QVERIFY(tabTo(window, QStringLiteral("backButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "homeScreen"));

        QVERIFY(tabTo(window, QStringLiteral("sidebarResults")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "resultsHistoryScreen"));
        settle(j.root->navigator()->top());
        QVERIFY(tabTo(window, QStringLiteral("sessionHeader")));
        key(Qt::Key_Space);
        QTest::qWait(200);
        snap(window, QStringLiteral("term_history"));
        QVERIFY(tabTo(window, QStringLiteral("backButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "homeScreen"));

        QVERIFY(tabTo(window, QStringLiteral("sidebarPastQuestions")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "questionBankScreen"));
        QWidget *bank = j.root->navigator()->top();
        settle(bank);
        QVERIFY(tabTo(window, QStringLiteral("bankSearchBox")));
        QTest::keyClicks(focused(), QStringLiteral("item"));
        QVERIFY(tabTo(window, QStringLiteral("searchButton")));
        key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([bank] { return bank->findChild<QWidget *>(QStringLiteral("revealButton")); }, 5000));
        QVERIFY(tabTo(window, QStringLiteral("revealButton")));
        key(Qt::Key_Space);
        snap(window, QStringLiteral("term_bank"));
        // Page Down from a card's button moves the page of results.
        QScrollBar *page = bank->findChild<QScrollArea *>(QStringLiteral("bankScroll"))->verticalScrollBar();
        const int before = page->value();
        key(Qt::Key_PageDown);
        QVERIFY(page->value() > before);
        QVERIFY(tabTo(window, QStringLiteral("backButton")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "homeScreen"));

        QVERIFY(tabTo(window, QStringLiteral("sidebarNews")));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "blogScreen"));
        settle(j.root->navigator()->top());
        QVERIFY(tabTo(window, QStringLiteral("blogPostCard")));
        key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return j.root->navigator()->depth() == 3; }, 5000));
        settle(j.root->navigator()->top());
        snap(window, QStringLiteral("term_article"));
        pressTab(window, true);
        QVERIFY(isBack(focused()));
        key(Qt::Key_Return);
        QVERIFY(topIs(j, "blogScreen"));
    }
};

QTEST_MAIN(TestTabWalk)
#include "tst_tab_walk.moc"
