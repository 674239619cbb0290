#include "account/device_identity.h"
#include "community/blog_post_screen.h"
#include "community/blog_screen_fixture.h"
#include "community/latest_posts_section.h"
#include "account/splash_screen.h"
#include "app/app_root.h"
#include "database/app_database.h"
#include "platform/url_launcher.h"
#include "questions/full_download.h"
#include "ui/elided_label.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/fake_url_launcher.h"
#include "journey.h"
#include "support/peak_memory.h"
#include "support/thread_count.h"
#include "support/test_env.h"
#include "support/word_breaks.h"
#include "ui/navigator.h"
#include "ui/safe_html_view.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace tavimo;
using test::FakeBackend;
using test::Journey;

namespace {

// The control that leads back from a screen: an app-bar arrow or a Back
// button, whichever the screen shows.
QAbstractButton *wayBack(QWidget *screen)
{
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(screen) || !button->isEnabled())
            continue;
        if (button->toolTip() == QLatin1String("Back") || button->text() == QLatin1String("Back"))
            return button;
    }
    return nullptr;
}

// Whether `widget` lies in the scrolled page of a scroll area below `top`:
// there the learner reaches it by scrolling.
bool inScrolledPage(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(w))
            return true;
    }
    return false;
}

QString nameOf(const QObject *object)
{
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : object->objectName();
}


// What a learner would miss in `screen` at the window's present size: a
// control pushed beyond the window's edge or its own holder's, a layout
// squeezed below what its contents need (texts cut, controls lying over each
// other), a page cut at the right that cannot scroll there, and, unless
// `sideways` allows it, a page that scrolls sideways.
QStringList outOfReach(QWidget *screen, bool sideways)
{
    QTest::qWait(30); // what was just pressed or loaded is laid out
    QStringList trouble;
    QWidget *window = screen->window();
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->isVisible() || inScrolledPage(w, screen))
            continue;
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QComboBox *>(w);
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (control && !window->rect().contains(inWindow))
            trouble << nameOf(w) + QStringLiteral(" lies beyond the window");
        else if (control && !w->parentWidget()->rect().contains(w->geometry()))
            trouble << nameOf(w) + QStringLiteral(" is cut by ") + nameOf(w->parentWidget());
    }
    for (QAbstractScrollArea *area : screen->findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisible())
            continue;
        const bool scrolls = area->horizontalScrollBar()->isVisible();
        auto *scroll = qobject_cast<QScrollArea *>(area);
        if (scrolls && !sideways)
            trouble << nameOf(area) + (scroll && scroll->widget()
                                           ? QStringLiteral(" scrolls sideways: its page needs %1 of %2")
                                                 .arg(scroll->widget()->minimumSizeHint().width())
                                                 .arg(area->viewport()->width())
                                           : QStringLiteral(" scrolls sideways"));
        if (!scrolls && scroll && scroll->widget() && scroll->widget()->width() > scroll->viewport()->width())
            trouble << nameOf(area) + QStringLiteral(" is cut at the right");
    }
    const int needed = screen->minimumSizeHint().width();
    if (needed > screen->width())
        trouble << QStringLiteral("%1 needs %2 but has %3").arg(screen->objectName()).arg(needed).arg(screen->width());
    return trouble;
}

// The fixed columns a screen shows, each whole inside the window at its
// own width.
QStringList columnsOutOfPlace(QWidget *screen)
{
    QStringList trouble;
    QWidget *window = screen->window();
    const QList<std::pair<const char *, int>> columns{{"sidebar", 260}, {"newsPanel", 260}, {"promoColumn", 0}};
    for (const auto &[name, width] : columns) {
        for (QWidget *column : screen->findChildren<QWidget *>(QString::fromLatin1(name))) {
            if (!column->isVisible())
                continue;
            const QRect inWindow(column->mapTo(window, QPoint(0, 0)), column->size());
            if (!window->rect().contains(inWindow))
                trouble << QString::fromLatin1(name) + QStringLiteral(" lies beyond the window");
            if (width && column->width() != width)
                trouble << QStringLiteral("%1 is %2 wide").arg(QString::fromLatin1(name)).arg(column->width());
        }
    }
    return trouble;
}

// Where `widget` shows inside the window: its rectangle cut by every holder
// up to `top` (a scrolled page shows only what its viewport shows).
QRect shownPart(const QWidget *widget, const QWidget *top)
{
    const QWidget *window = top->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w && shown.isValid(); w = w->parentWidget()) {
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        if (w == top)
            break;
    }
    return shown;
}

QString describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *elided = qobject_cast<const ui::ElidedLabel *>(w))
        text = elided->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    return text.isEmpty() ? nameOf(w) : QStringLiteral("%1 \"%2\"").arg(nameOf(w), text.left(30));
}

// A widget that shows words: a label with text, a button with a caption,
// a field.
bool showsText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (auto *elided = qobject_cast<const ui::ElidedLabel *>(w))
        return !elided->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w);
}

// Texts a learner cannot read at the window's present size: one lying over
// another, and a wrapped label given fewer lines than its text needs.
QStringList textsHidden(QWidget *screen)
{
    QStringList trouble;
    QList<std::pair<QWidget *, QRect>> texts;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->isVisible() || !showsText(w))
            continue;
        const QRect shown = shownPart(w, screen);
        if (shown.width() < 2 || shown.height() < 2)
            continue;
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->wordWrap() && label->height() + 1 < label->heightForWidth(label->width()))
            trouble << QStringLiteral("%1 is cut (%2 of %3 high)")
                           .arg(describe(w))
                           .arg(label->height())
                           .arg(label->heightForWidth(label->width()));
        texts.append({w, shown});
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QWidget *a = texts[i].first;
            QWidget *b = texts[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect both = texts[i].second & texts[j].second;
            if (both.width() > 2 && both.height() > 2)
                trouble << describe(a) + QStringLiteral(" lies over ") + describe(b);
        }
    }
    return trouble;
}

// The control on the dashboard that opens each screen, and the screen.
const QList<std::pair<const char *, const char *>> &everyScreen()
{
    static const QList<std::pair<const char *, const char *>> screens{
        {"sidebarNews", "tavimo::community::BlogScreen"},
        {"sidebarCbtSimulator", "tavimo::practice::PracticeSetupScreen"},
        {"sidebarPastQuestions", "tavimo::questions::QuestionBankScreen"},
        {"sidebarResults", "tavimo::results::ResultsHistoryScreen"},
        {"sidebarStudyGroups", "tavimo::community::DiscoverGroups"},
        {"sidebarStudyMaterials", "tavimo::questions::StudyMaterialsScreen"},
        {"sidebarAccount", "tavimo::shell::AccountScreen"},
        {"sidebarFaq", "tavimo::shell::FaqScreen"},
        {"sidebarSupport", "tavimo::shell::ContactSupportScreen"},
        {"sidebarHowItWorks", "tavimo::shell::HowItWorksScreen"},
        {"headerChatsButton", "tavimo::community::ChatScreen"},
        {"headerAccountButton", "tavimo::shell::AccountScreen"},
        {"headerNotificationsButton", "tavimo::community::NotificationsScreen"},
    };
    return screens;
}

void addEveryScreen()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("screen");
    for (const auto &[control, screen] : everyScreen())
        QTest::newRow(control) << control << screen;
}

// A small laptop's screen, the window the program opens on it when it is
// not maximized (the screen less the frame and the panel), a common laptop's
// screen at 125 % (1366x768 in logical pixels), and the smallest window.
const QList<std::pair<const char *, QSize>> &windowSizes()
{
    static const QList<std::pair<const char *, QSize>> sizes{{"1024x768", QSize(1024, 768)},
                                                             {"1008x720", QSize(1008, 720)},
                                                             {"1093x614", QSize(1093, 614)},
                                                             {"smallest", app::kMinimumWindowSize}};
    return sizes;
}

void addWindowSizes()
{
    QTest::addColumn<QSize>("size");
    for (const auto &[name, size] : windowSizes())
        QTest::newRow(name) << size;
}

// The window as it stands, into the folder TAVIMO_SCREENSHOTS names.
void snap(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    const QString file = QStringLiteral("%1/%2_%3x%4.png").arg(dir, name).arg(window->width()).arg(window->height());
    QVERIFY2(window->grab().save(file), qPrintable(file));
}

// Presses a control as a learner would, once it is there to press.
bool press(QWidget *screen, const QString &name)
{
    QWidget *control = nullptr;
    const auto ready = [&] {
        control = screen->findChild<QWidget *>(name);
        return control && control->isVisible() && control->isEnabled();
    };
    if (!QTest::qWaitFor(ready, 5000))
        return false;
    QTest::mouseClick(control, Qt::LeftButton);
    return true;
}

// Where `name` lies in the window, or nothing when it is not shown.
std::optional<QRect> placeInWindow(QWidget *screen, const QString &name)
{
    QWidget *widget = screen->findChild<QWidget *>(name);
    if (!widget || !widget->isVisible())
        return std::nullopt;
    return QRect(widget->mapTo(screen->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class TestJourney : public QObject {
    Q_OBJECT

private slots:
    void everyMenuEntryAndHeaderButtonLeadsToAScreenAndBack_data() { addEveryScreen(); }

    void everyMenuEntryAndHeaderButtonLeadsToAScreenAndBack()
    {
        QFETCH(QString, control);
        QFETCH(QString, screen);
        Journey j;
        QVERIFY(j.reachHome());
        QWidget *opened = j.open(control);
        QVERIFY2(opened, qPrintable(control));
        QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), screen);
        QTest::qWait(100); // let the screen's first loads run
        QAbstractButton *back = wayBack(opened);
        QVERIFY2(back, "the screen offers no way back");
        back->click();
        QTRY_COMPARE(j.root->navigator()->depth(), 1);
        QCOMPARE(j.root->navigator()->top(), j.home);
    }

    void everyScreenFitsTheWindow_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QSize>("size");
        for (const bool filled : {false, true}) {
            for (const auto &[name, size] : windowSizes())
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(filled ? "filled" : "empty", QLatin1String(name))))
                    << filled << size;
        }
    }

    // The window takes the size of a small laptop's screen, or the smallest
    // size, and the learner walks from the dashboard to every screen of the
    // menus and back, on a first start and on a store filled as after months
    // of use: every control stays inside the window, the fixed columns keep
    // their widths, only the middle narrows, no text lies over another or
    // loses lines, and the dashboard breaks no word. Only in the smallest
    // window may the middle scroll sideways.
    void everyScreenFitsTheWindow()
    {
        QFETCH(bool, filled);
        QFETCH(QSize, size);
        const bool smallest = size == app::kMinimumWindowSize;
        Journey j(size, filled);
        if (!filled)
            j.withContent();
        QVERIFY(j.reachHome());
        QTest::qWait(300); // the dashboard's cards fill in
        j.root->resize(size);
        QTRY_COMPARE(j.root->size(), size);
        const QString store = QLatin1String(filled ? "filled_" : "empty_");
        if (filled) { // the dashboard shows what the store and the backend hold
            QTRY_VERIFY(j.home->findChild<QWidget *>(QStringLiteral("testsRing")));
            QTRY_VERIFY(!j.home->findChildren<QWidget *>(QStringLiteral("examModeBadge")).isEmpty());
            QTRY_VERIFY(!j.home->findChildren<QWidget *>(QStringLiteral("groupName")).isEmpty());
            QTest::qWait(100); // and are laid out anew around what they show
        }
        QStringList trouble;
        const auto look = [&](QWidget *screen, const QString &name) {
            for (const QString &t : outOfReach(screen, smallest) + columnsOutOfPlace(screen) + textsHidden(screen))
                trouble << name + QStringLiteral(": ") + t;
        };
        for (const char *button : {"headerNotificationsButton", "headerChatsButton", "headerAccountButton"}) {
            const std::optional<QRect> place = placeInWindow(j.home, QString::fromLatin1(button));
            if (!place || !j.root->rect().contains(*place))
                trouble << QString::fromLatin1(button) + QStringLiteral(" lies beyond the window");
        }
        look(j.home, QStringLiteral("home"));
        for (const QString &t : test::wordsBroken(j.home))
            trouble << QStringLiteral("home: ") + t;
        // The promotion card's badge line: whole, on one line.
        if (auto *line = j.home->findChild<QLabel *>(QStringLiteral("promoRecommended"));
            !line || line->width() < line->minimumSizeHint().width() || line->height() >= 20)
            trouble << QStringLiteral("home: the promotion card's badge line is not whole on one line");
        snap(j.root, store + QStringLiteral("home"));
        // The dashboard's end, where the promotion card stands.
        if (auto *scroll = j.home->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"))) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(20);
            snap(j.root, store + QStringLiteral("home_end"));
            scroll->verticalScrollBar()->setValue(0);
        }

        for (const auto &[control, screenClass] : everyScreen()) {
            const QString name = QString::fromLatin1(control);
            QWidget *opened = j.open(name);
            if (!opened) {
                trouble << name + QStringLiteral(" opened nothing");
                continue;
            }
            QTest::qWait(300); // the screen's first loads, and what they show
            j.root->resize(size);
            QTest::qWait(20);
            QCOMPARE(j.root->size(), size);
            QCOMPARE(j.root->minimumSize(), app::kMinimumWindowSize);
            QCOMPARE(opened->width(), size.width());
            look(opened, name);
            snap(j.root, store + name);
            QAbstractButton *back = wayBack(opened);
            QVERIFY2(back, qPrintable(name + QStringLiteral(" offers no way back")));
            back->click();
            QTRY_COMPARE(j.root->navigator()->depth(), 1);
        }
        QVERIFY2(trouble.isEmpty(), qPrintable(QStringLiteral("\n  ") + trouble.join(QStringLiteral("\n  "))));
    }

    void practiceControlsStayInTheWindow_data() { addWindowSizes(); }

    // The question screen's status-bar buttons, its question grid (on a wide
    // window), its SUBMIT bar and both panels, then the result and the review
    // of the submitted session.
    void practiceControlsStayInTheWindow()
    {
        QFETCH(QSize, size);
        const bool smallest = size == app::kMinimumWindowSize;
        Journey j(size);
        QVERIFY(j.reachHome());
        QVERIFY(Journey::addJss1Questions());
        const QVariant subject = test::await(db::AppDatabase::rawQuery(
                                                 "SELECT id FROM subjects ORDER BY sort_order, id LIMIT 1"))
                                     ->value(0)
                                     .value(QStringLiteral("id"));
        j.root->resize(size);
        QWidget *setup = j.open(QStringLiteral("sidebarCbtSimulator"));
        QVERIFY(setup);
        QVERIFY(press(setup, QStringLiteral("subjectChip_%1").arg(subject.toLongLong())));
        auto *classes = setup->findChild<QComboBox *>(QStringLiteral("classLevelCombo"));
        const int jss1 = classes->findData(QStringLiteral("jss1"));
        QVERIFY(jss1 >= 0);
        classes->setCurrentIndex(jss1);
        emit classes->activated(jss1);
        auto *perSubject = setup->findChild<QLineEdit *>(QStringLiteral("questionsPerSubjectEdit"));
        perSubject->clear();
        QTest::keyClicks(perSubject, "3");
        QStringList trouble = outOfReach(setup, smallest);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("; "))));
        QVERIFY(press(setup, QStringLiteral("startPracticeButton")));
        QWidget *screen = nullptr;
        QTRY_VERIFY((screen = j.root->navigator()->top()) && screen->objectName() == QLatin1String("questionScreen"));
        QTest::qWait(50);

        const auto inside = [&](const char *name) {
            const std::optional<QRect> place = placeInWindow(screen, QString::fromLatin1(name));
            return place && j.root->rect().contains(*place);
        };
        for (const char *name : {"instructionsButton", "calculatorButton", "submitButton", "subjectTabs"})
            QVERIFY2(inside(name), name);
        // The grid stands beside the question only on a window wider than 900.
        QCOMPARE(inside("questionGridPanel"), size.width() > 900);
        QCOMPARE(placeInWindow(screen, QStringLiteral("questionGridPanel")).has_value(), size.width() > 900);
        trouble = outOfReach(screen, smallest);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("; "))));
        snap(j.root, QStringLiteral("question"));

        QVERIFY(press(screen, QStringLiteral("calculatorButton")));
        QVERIFY(inside("calculatorCard"));
        snap(j.root, QStringLiteral("calculator"));
        QVERIFY(inside("calculatorClose"));
        QVERIFY(press(screen, QStringLiteral("calculatorClose")));
        QVERIFY(press(screen, QStringLiteral("instructionsButton")));
        QVERIFY(inside("instructionsCard"));
        QVERIFY(inside("instructionsGotIt"));
        snap(j.root, QStringLiteral("instructions"));
        QVERIFY(press(screen, QStringLiteral("instructionsGotIt")));

        for (int i = 0; i < 3; ++i) {
            QVERIFY2(press(screen, QStringLiteral("optionTile_B")), qPrintable(QString::number(i)));
            if (i < 2)
                QVERIFY2(press(screen, QStringLiteral("nextButton")), qPrintable(QString::number(i)));
        }
        QVERIFY(press(screen, QStringLiteral("submitButton")));
        QWidget *result = nullptr;
        QTRY_VERIFY((result = j.root->navigator()->top()) && result->objectName() == QLatin1String("sessionResultScreen"));
        QTest::qWait(200);
        trouble = outOfReach(result, smallest) + columnsOutOfPlace(result);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("; "))));
        snap(j.root, QStringLiteral("result"));

        QAbstractButton *review = nullptr;
        for (QAbstractButton *button : result->findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Review Questions"))
                review = button;
        QVERIFY(review);
        QTest::mouseClick(review, Qt::LeftButton);
        QWidget *reviewScreen = nullptr;
        QTRY_VERIFY((reviewScreen = j.root->navigator()->top()) && reviewScreen != result);
        QTest::qWait(200);
        trouble = outOfReach(reviewScreen, smallest) + columnsOutOfPlace(reviewScreen);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("; "))));
        snap(j.root, QStringLiteral("review"));
    }

    void dialogsCloseOnAClickBesideThem_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("prepare");
        QTest::newRow("About") << "sidebarAccount" << "aboutAppTile" << "aboutAppDialog" << "";
        QTest::newRow("data removal") << "sidebarAccount" << "requestRemovalButton" << "dataRemovalDialog" << "";
        // Only a store that holds study materials asks before replacing them.
        QTest::newRow("replace study materials")
            << "sidebarStudyMaterials" << "downloadButton" << "replaceDataDialog"
            << "INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, question_text, option_a, "
               "option_b, option_c, option_d, correct_option) "
               "SELECT 'journey-q', id, 'ss3', 'waec', 'Q?', 'a', 'b', 'c', 'd', 'A' FROM subjects LIMIT 1";
    }

    void dialogsCloseOnAClickBesideThem()
    {
        QFETCH(QString, control);
        QFETCH(QString, opener);
        QFETCH(QString, dialogName);
        QFETCH(QString, prepare);
        Journey j;
        auto launcher = std::make_shared<test::FakeUrlLauncher>();
        setUrlLauncher(launcher);
        QVERIFY(j.reachHome());
        if (!prepare.isEmpty())
            QVERIFY(test::await(db::AppDatabase::rawExecute(prepare)));
        QWidget *screen = j.open(control);
        QVERIFY(screen);
        QAbstractButton *button = nullptr;
        QTRY_VERIFY((button = screen->findChild<QAbstractButton *>(opener)) && button->isVisible() && button->isEnabled());
        if (!prepare.isEmpty()) // once the screen has read the store
            QTRY_COMPARE(button->text(), QStringLiteral("Check for Updates"));
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<QWidget> dialog;
        QTRY_VERIFY((dialog = j.root->findChild<QWidget *>(dialogName)) && dialog->isVisible());
        QVERIFY(!dialog->isWindow());

        // A press inside the dialog keeps it; presses come through the
        // window system, as real ones do.
        QTest::mouseClick(j.root->windowHandle(), Qt::LeftButton, {}, dialog->mapTo(j.root, QPoint(8, 8)));
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());

        // A press beside it.
        const QPoint beside = dialog->mapTo(j.root, QPoint(-12, -12));
        QVERIFY(j.root->rect().contains(beside));
        QTest::mouseClick(j.root->windowHandle(), Qt::LeftButton, {}, beside);
        QTRY_VERIFY(!dialog || !dialog->isVisible());

        // It counted as no: nothing was opened, nothing was downloaded.
        QTest::qWait(100);
        QVERIFY(launcher->checked.isEmpty());
        QCOMPARE(j.backend.count("POST", "/v1/sync/download-full"), 0);
        QCOMPARE(j.root->navigator()->top(), screen);
    }

    // A learner opens an article from the dashboard's news and drags the
    // window's edge for a few seconds, its width and height changing every
    // 150 ms: the article is laid out one layout at a time (one running and
    // one waiting at most), no thread is made for the layouts, and once the
    // dragging stops the memory they took goes back.
    void anArticleResizedForSecondsIsLaidOutOneLayoutAtATime()
    {
        Journey j;
        j.withContent();
        const QJsonObject post{{"id", 7}, {"title", "How to revise in the last month"},
                               {"excerpt", "A plan for every day of the last month."}, {"category", "study_tips"},
                               {"published_at", "2026-06-15T08:00:00"}, {"content", test::formattedArticle()}};
        j.backend.on("GET", "/v1/blog/posts",
                     FakeBackend::json(200, QJsonObject{{"data", QJsonArray{post}}, {"current_page", 1}, {"last_page", 1}}));
        QVERIFY(j.reachHome());
        // The news found offline at the first start is asked for again.
        community::LatestPostCard *card = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto *retry = j.home->findChild<QAbstractButton *>(QStringLiteral("latestPostsRetry"));
                if (retry && retry->isVisible())
                    retry->click();
                card = j.home->findChild<community::LatestPostCard *>();
                return card && card->isVisible();
            },
            5000));
        card->click();
        QTRY_VERIFY(qobject_cast<community::LatestPostDetailScreen *>(j.root->navigator()->top()));
        auto *body = j.root->navigator()->top()->findChild<ui::SafeHtmlView *>(QStringLiteral("postBody"));
        QVERIFY(body);
        QTRY_VERIFY_WITH_TIMEOUT(body->isSettled(), 15000);
        QVERIFY(body->toPlainText().startsWith(QStringLiteral("revise revise")));

        const qint64 shown = test::PeakMemory::resident();
        const int threads = test::threadsBesideThePool();
        int mostThreads = threads;
        int mostOnTheirWay = 0;
        QElapsedTimer storm;
        storm.start();
        for (int step = 0; storm.elapsed() < 3000; ++step) {
            j.root->resize(900 + step * 137 % 900, 700 + step % 3 * 20);
            QTest::qWait(150);
            mostThreads = std::max(mostThreads, test::threadsBesideThePool());
            mostOnTheirWay = std::max(mostOnTheirWay, body->layoutsOnTheirWay());
        }
        QVERIFY2(mostOnTheirWay <= 2, qPrintable(QString::number(mostOnTheirWay)));
        QVERIFY2(ui::SafeHtmlView::mostLayoutsOnTheirWay() <= 2,
                 qPrintable(QString::number(ui::SafeHtmlView::mostLayoutsOnTheirWay())));
        QVERIFY2(mostThreads == threads, qPrintable(QStringLiteral("%1 threads, then %2").arg(threads).arg(mostThreads)));
        QTRY_VERIFY_WITH_TIMEOUT(body->isSettled(), 15000);
        QCOMPARE(body->document()->textWidth(), qreal(body->viewport()->width()));
        QVERIFY(body->toPlainText().startsWith(QStringLiteral("revise revise")));
        // A bound that waits for the memory rather than for the clock: what
        // the layouts took beyond the page as shown goes back.
        constexpr qint64 kGiven = 60LL * 1024 * 1024;
        QTRY_VERIFY2_WITH_TIMEOUT(test::PeakMemory::resident() - shown < kGiven,
                                  qPrintable(QStringLiteral("%1 MB when shown, %2 MB now")
                                                 .arg(shown >> 20)
                                                 .arg(test::PeakMemory::resident() >> 20)),
                                  10000);
    }

    // The desktop of the test platform has no program for any link, as a
    // computer without a browser or mail program: its launch fails after
    // the launcher said it could open the link.
    void aLaunchTheDesktopRefusesIsSaidAndLogged_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        const QString demo = QStringLiteral("Could not open the demo request page");
        QTest::newRow("dashboard Learn More") << "" << QStringList{"promoLearnMore"} << demo << "Error opening demo request: ";
        QTest::newRow("Request a demo") << "sidebarFaq" << QStringList{"promoRequestDemo"} << demo
                                        << "Error opening demo request: ";
        QTest::newRow("data removal") << "sidebarAccount" << QStringList{"requestRemovalButton", "removalOpenWhatsApp"}
                                      << "Could not open WhatsApp. Please message us at +2348000000000"
                                      << "Error opening WhatsApp: ";
        QTest::newRow("contact by e-mail") << "sidebarSupport" << QStringList{"contactEmail"}
                                           << "Could not open an email app on this computer"
                                           << "Error opening support link: ";
    }

    void aLaunchTheDesktopRefusesIsSaidAndLogged()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, presses);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        // Never a real browser from a test.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        Journey j(QSize(1400, 800));
        QVERIFY(j.reachHome());
        QWidget *screen = control.isEmpty() ? j.home : j.open(control);
        QVERIFY(screen);
        for (const QString &name : presses) {
            QAbstractButton *button = nullptr;
            QTRY_VERIFY((button = j.root->findChild<QAbstractButton *>(name)) && button->isVisible());
            button->click();
        }
        QTRY_COMPARE(j.snacks()->currentText(), message);
        const QStringList lines = j.env.log.lines().filter(logged);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() > logged.size(), "the log line gives no reason");
    }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
