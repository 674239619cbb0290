#include "app/app_root.h"
#include "database/row.h"
#include "practice/question_screen.h"
#include "questions/study_materials_dialogs.h"
#include "results/question_detail_dialog.h"
#include "results/results_history_screen.h"
#include "shell/faq_screen.h"
#include "support/test_env.h"
#include "ui/app_theme.h"
#include "ui/dialog_layer.h"
#include "ui/keyboard_convention.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QtTest>

#include <functional>

using namespace tavimo;

namespace {

// What a row of the table acts on: the control that gets the keyboard, what
// shows that its press took effect, and what shows that Escape closed its
// card (nothing, for a page).
struct Subject {
    QPointer<QWidget> control;
    std::function<bool()> pressed;
    std::function<bool()> closed;
};
using Build = std::function<Subject(app::AppRoot &)>;

template <typename T = QWidget>
T *find(const QObject *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// A card on the window's dialog layer; `answer` holds how it ended (-1 while
// it is open).
Subject onCard(app::AppRoot &root, ui::DialogCard *card, const QString &control, int pressAnswer)
{
    auto answer = std::make_shared<int>(-1);
    QObject::connect(card, &ui::DialogCard::finished, card, [answer](int given) { *answer = given; });
    ui::openDialog(root.navigator(), card);
    return {find(card, control), [answer, pressAnswer] { return *answer == pressAnswer; },
            [answer] { return *answer == ui::DialogCard::Rejected; }};
}

db::Row question(qint64 id, const QString &subject)
{
    db::Row row;
    row.set("id", id);
    row.set("subject_name", subject);
    row.set("question_text", QStringLiteral("Which city is the capital? (%1)").arg(id));
    for (const auto &[key, text] : {std::pair{"option_a", "Abuja"}, std::pair{"option_b", "Lagos"},
                                    std::pair{"option_c", "Kano"}, std::pair{"option_d", "Jos"}})
        row.set(QString::fromLatin1(key), QString::fromLatin1(text));
    row.set("correct_option", "A");
    return row;
}

practice::PracticeSessionArgs examArgs(const QString &mode = QStringLiteral("exam"))
{
    practice::PracticeSessionArgs args;
    args.classLevel = QStringLiteral("ss2");
    args.examCategory = QStringLiteral("waec");
    args.durationSeconds = 1800;
    args.sessionId = 1;
    args.mode = mode;
    args.questionsBySubject.insert(QStringLiteral("Civic"), {question(1, "Civic Education"), question(2, "Civic Education")});
    args.questionsBySubject.insert(QStringLiteral("Geography"), {question(3, "Geography")});
    return args;
}

// A panel of the question screen, opened by its status-bar button.
Subject onPanel(app::AppRoot &root, const char *opener, const char *overlay, const char *control)
{
    auto *screen = new practice::QuestionScreen(examArgs());
    root.navigator()->push(screen);
    find<QAbstractButton>(screen, QString::fromLatin1(opener))->click();
    QWidget *layer = find(screen, QString::fromLatin1(overlay));
    const auto hidden = [layer = QPointer<QWidget>(layer)] { return layer && !layer->isVisible(); };
    return {find(layer, QString::fromLatin1(control)), hidden, hidden};
}

// A control of a pushed page that leaves it; Escape must do nothing there.
Subject onPage(app::AppRoot &root, QWidget *page, const QString &control)
{
    ui::Navigator *nav = root.navigator();
    nav->push(page);
    const int depth = nav->depth();
    QList<QWidget *> named = page->findChildren<QWidget *>(control);
    return {named.isEmpty() ? nullptr : named.last(), [nav, depth] { return nav->depth() == depth - 1; },
            [nav, depth] { return nav->depth() != depth; }};
}

QHash<QString, Build> subjects()
{
    QHash<QString, Build> all;
    all.insert(QStringLiteral("replace data DOWNLOAD"), [](app::AppRoot &root) {
        return onCard(root, new questions::ReplaceDataDialog(QStringLiteral("Current: 10 subjects, 361 questions"), nullptr),
                      QStringLiteral("replaceDownload"), ui::DialogCard::Accepted);
    });
    all.insert(QStringLiteral("history detail close"), [](app::AppRoot &root) {
        db::Row answer = question(9, QStringLiteral("Physics"));
        answer.set("explanation", "Because.");
        return onCard(root,
                      new results::QuestionDetailDialog(answer, 2, QStringLiteral("Physics"), false, QStringLiteral("B"),
                                                        QStringLiteral("A")),
                      QStringLiteral("detailCloseIcon"), ui::DialogCard::Rejected);
    });
    all.insert(QStringLiteral("download ended CLOSE"), [](app::AppRoot &root) {
        auto *dialog = new questions::DownloadProgressDialog(nullptr);
        dialog->showState({QStringLiteral("Download failed: Server error"),
                           QStringLiteral("Please try again using the download button")},
                          false);
        return onCard(root, dialog, QStringLiteral("downloadClose"), ui::DialogCard::Accepted);
    });
    all.insert(QStringLiteral("instructions Got it"), [](app::AppRoot &root) {
        return onPanel(root, "instructionsButton", "instructionsOverlay", "instructionsGotIt");
    });
    all.insert(QStringLiteral("calculator close"), [](app::AppRoot &root) {
        return onPanel(root, "calculatorButton", "calculatorOverlay", "calculatorClose");
    });
    all.insert(QStringLiteral("app bar Back"), [](app::AppRoot &root) {
        return onPage(root, new results::ResultsHistoryScreen, QStringLiteral("backButton"));
    });
    all.insert(QStringLiteral("help page Back button"), [](app::AppRoot &root) {
        // The page's own outlined Back at its end (the app bar's comes first).
        return onPage(root, new shell::FaqScreen, QStringLiteral("backButton"));
    });
    return all;
}

// How many pixels of the ring's two colours lie on `image`'s edge band.
int ringPixels(const QImage &image)
{
    const QColor dark = ui::colors::kPurple900;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x > 4 && y > 4 && x < image.width() - 5 && y < image.height() - 5)
                continue;
            const QColor c = image.pixelColor(x, y);
            const bool isDark = std::abs(c.red() - dark.red()) + std::abs(c.green() - dark.green())
                    + std::abs(c.blue() - dark.blue())
                < 60;
            count += isDark ? 1 : 0;
        }
    }
    return count;
}

void shoot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QStringLiteral("/keyboard_") + name + QStringLiteral(".png")));
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> env;
    std::unique_ptr<app::AppRoot> root;

    void openRoot()
    {
        root = std::make_unique<app::AppRoot>(new QLabel(QStringLiteral("home")));
        root->resize(1024, 768);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        QApplication::setActiveWindow(root.get());
    }

private slots:
    void init()
    {
        env = std::make_unique<test::TestEnv>();
        openRoot();
    }
    void cleanup()
    {
        root.reset();
        QTest::qWait(10);
        env.reset();
    }

    void keysPressTheFocusedControlAndEscapeClosesCards_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("card");
        for (const auto &[name, isCard] :
             {std::pair{"replace data DOWNLOAD", true}, std::pair{"history detail close", true},
              std::pair{"download ended CLOSE", true}, std::pair{"instructions Got it", true},
              std::pair{"calculator close", true}, std::pair{"app bar Back", false}, std::pair{"help page Back button", false}}) {
            for (const auto &[keyName, key] : {std::pair{"Enter", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)},
                                               std::pair{"Space", int(Qt::Key_Space)}, std::pair{"Escape", int(Qt::Key_Escape)}})
                QTest::addRow("%s, %s", name, keyName) << QString::fromLatin1(name) << key << isCard;
        }
    }
    void keysPressTheFocusedControlAndEscapeClosesCards()
    {
        QFETCH(QString, subject);
        QFETCH(int, key);
        QFETCH(bool, card);
        const Subject s = subjects().value(subject)(*root);
        QVERIFY2(s.control, qPrintable(subject));
        // The learner tabs to it.
        s.control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), s.control.data());
        QVERIFY(!s.pressed() && !s.closed());
        const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(root->windowHandle(), Qt::Key(key), mods);
        if (key == Qt::Key_Escape) {
            // Escape closes a card; on a page it leaves nothing.
            QTRY_COMPARE(s.closed(), card);
            QTest::qWait(20);
            QCOMPARE(s.closed(), card);
        } else {
            QTRY_VERIFY(s.pressed());
        }
    }

    void theFocusedControlShowsTheRing_data()
    {
        QTest::addColumn<QString>("subject");
        for (const char *name : {"replace data DOWNLOAD", "history detail close", "download ended CLOSE",
                                 "instructions Got it", "calculator close", "app bar Back", "help page Back button"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theFocusedControlShowsTheRing()
    {
        QFETCH(QString, subject);
        const Subject s = subjects().value(subject)(*root);
        QVERIFY(s.control);
        s.control->clearFocus();
        QTest::qWait(20);
        QVERIFY(!ui::KeyboardConvention::showsRing(s.control));
        const QImage plain = s.control->grab().toImage();
        s.control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ui::KeyboardConvention::showsRing(s.control));
        const QImage ringed = s.control->grab().toImage();
        QString name = subject;
        shoot(s.control, name.replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(plain != ringed);
        // The dark line runs round the edge.
        const int perimeter = 2 * (ringed.width() + ringed.height());
        QVERIFY2(ringPixels(ringed) > perimeter / 2, qPrintable(QString::number(ringPixels(ringed))));
    }

    void aClickGivesNoRingUntilAKey()
    {
        const Subject s = subjects().value(QStringLiteral("replace data DOWNLOAD"))(*root);
        QTest::mousePress(s.control, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), s.control.data());
        QVERIFY(!ui::KeyboardConvention::showsRing(s.control));
        QTest::keyClick(s.control, Qt::Key_Shift);
        QVERIFY(ui::KeyboardConvention::showsRing(s.control));
    }

    void freshScreensOpenWithTheKeyboardOnTheirWork_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("focus"); // empty: the screen itself
        QTest::newRow("exam") << "exam" << "optionTile_A";
        QTest::newRow("study") << "study" << "optionTile_A";
        QTest::newRow("results history") << "history" << "";
        QTest::newRow("help page") << "faq" << "";
    }
    void freshScreensOpenWithTheKeyboardOnTheirWork()
    {
        QFETCH(QString, screen);
        QFETCH(QString, focus);
        ui::Navigator *nav = root->navigator();
        QWidget *page = screen == u"history" ? static_cast<QWidget *>(new results::ResultsHistoryScreen)
            : screen == u"faq"              ? static_cast<QWidget *>(new shell::FaqScreen)
                                            : static_cast<QWidget *>(new practice::QuestionScreen(examArgs(screen)));
        nav->push(page);
        QTest::qWait(20);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), focus.isEmpty() ? page->objectName() : focus);
        // Space and Enter do nothing that leaves it.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyClick(root->windowHandle(), key);
            QTest::qWait(10);
            QCOMPARE(nav->top(), page);
        }
        // Back is one Tab away from the screen's start, never the start.
        if (focus.isEmpty()) {
            QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("backButton"));
        }
    }

    void aFreshExamKeepsItsAnswersThroughSpaceAndMoves()
    {
        auto *screen = new practice::QuestionScreen(examArgs());
        root->navigator()->push(screen);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optionTile_A"));
        QTest::keyClick(root->windowHandle(), Qt::Key_Space);
        QCOMPARE(screen->answers().value(1), QStringLiteral("A"));
        // The keyboard stays on the chosen option in the redrawn question.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optionTile_A"));
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optionTile_B"));
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        QCOMPARE(screen->answers().value(1), QStringLiteral("B"));
        QCOMPARE(root->navigator()->top(), screen);
        shoot(root.get(), QStringLiteral("exam_option_focused"));
    }

    void downloadLogShowsEveryLineThenScrollsWithTheWheel()
    {
        auto *dialog = new questions::DownloadProgressDialog(nullptr);
        ui::openDialog(root->navigator(), dialog);
        const QStringList outcome{QStringLiteral("Database downloaded successfully!"), QStringLiteral("Subjects: 10"),
                                  QStringLiteral("Questions: 361"),
                                  QStringLiteral("Pictures: 40 downloaded, 3 already stored, 6 failed"),
                                  QStringLiteral("6 pictures could not be downloaded. You can retry anytime using the "
                                                 "download button below.")};
        dialog->showState(outcome, false);
        auto *box = find<QScrollArea>(dialog, QStringLiteral("downloadLogScroll"));
        const auto shownWhole = [box](QWidget *line) {
            const QRect inBox(line->mapTo(box->viewport(), QPoint(0, 0)), line->size());
            return line->isVisible() && box->viewport()->rect().contains(inBox);
        };
        QTest::qWait(50);
        shoot(root.get(), QStringLiteral("download_failed_pictures"));
        const QList<QLabel *> lines = box->findChildren<QLabel *>(QStringLiteral("downloadLogLine"));
        QCOMPARE(lines.size(), outcome.size());
        for (QLabel *line : lines)
            QTRY_VERIFY2(shownWhole(line), qPrintable(line->text()));
        QVERIFY(dialog->height() <= questions::DownloadProgressDialog::kMaxHeight);

        // A long log fills the card to its highest and scrolls, its newest
        // line in view, and the wheel over a line scrolls it back.
        QStringList longLog;
        for (int i = 0; i < 40; ++i)
            longLog << QStringLiteral("Downloaded picture %1 of 40").arg(i + 1);
        dialog->showState(longLog + outcome, false);
        QTRY_COMPARE(dialog->height(), questions::DownloadProgressDialog::kMaxHeight);
        QScrollBar *bar = box->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const QList<QLabel *> longLines = box->findChildren<QLabel *>(QStringLiteral("downloadLogLine"));
        QTRY_VERIFY(shownWhole(longLines.last()));
        QCOMPARE(bar->value(), bar->maximum());
        const QPoint at = box->viewport()->rect().center();
        QVERIFY(qobject_cast<QLabel *>(box->viewport()->childAt(at)));
        const QPoint inWindow = box->viewport()->mapTo(root.get(), at);
        QWindowSystemInterface::handleWheelEvent(root->windowHandle(), QPointF(inWindow),
                                                 QPointF(root->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120));
        QTRY_VERIFY(bar->value() < bar->maximum());
        shoot(root.get(), QStringLiteral("download_long_log"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
