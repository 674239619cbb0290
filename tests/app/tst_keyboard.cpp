#include "app/app_root.h"
#include "database/row.h"
#include "practice/practice_setup_screen.h"
#include "practice/question_screen.h"
#include "practice/setup_widgets.h"
#include "questions/study_materials_dialogs.h"
#include "results/question_detail_dialog.h"
#include "results/results_history_screen.h"
#include "shell/faq_screen.h"
#include "support/test_env.h"
#include "ui/app_theme.h"
#include "ui/dialog_layer.h"
#include "ui/keyboard_convention.h"
#include "ui/lazy_column.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QtTest>

#include <functional>

using namespace tavimo;

namespace {

// What a row of the table acts on: the control that gets the keyboard, what
// shows that its press took effect, what shows that Escape closed its card
// (nothing, for a page), and what shows that the learner's entry (a field's
// text, a choice) changed.
struct Subject {
    QPointer<QWidget> control;
    std::function<bool()> pressed;
    std::function<bool()> closed;
    std::function<bool()> changed = [] { return false; };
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

// A card with a form: a single-line field, a multi-line one, a check box,
// Cancel and the default button Send.
ui::DialogCard *formCard()
{
    auto *card = new ui::DialogCard;
    auto *column = new QVBoxLayout(card);
    auto *field = new QLineEdit(QStringLiteral("Ada"));
    field->setObjectName(QStringLiteral("cardField"));
    auto *notes = new QPlainTextEdit(QStringLiteral("Notes"));
    notes->setObjectName(QStringLiteral("cardNotes"));
    notes->setFixedHeight(80);
    auto *check = new QCheckBox(QStringLiteral("Remember me"));
    check->setObjectName(QStringLiteral("cardCheck"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *send = new QPushButton(QStringLiteral("Send"));
    send->setObjectName(QStringLiteral("cardSend"));
    send->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, card, &ui::DialogCard::reject);
    QObject::connect(send, &QPushButton::clicked, card, &ui::DialogCard::accept);
    for (QWidget *w : std::initializer_list<QWidget *>{field, notes, check, cancel, send})
        column->addWidget(w);
    return card;
}

// A control of the card of `formCard`; its entry is the field's text or the
// box's tick.
Subject onForm(app::AppRoot &root, const QString &control)
{
    ui::DialogCard *card = formCard();
    Subject s = onCard(root, card, control, ui::DialogCard::Accepted);
    QPointer<QWidget> w = s.control;
    const QString before = w ? w->property("plainText").toString() + w->property("text").toString() : QString();
    s.changed = [w, before] {
        if (auto *check = qobject_cast<QCheckBox *>(w.data()))
            return check->isChecked();
        return w && w->property("plainText").toString() + w->property("text").toString() != before;
    };
    return s;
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

// A choice of the practice setup form; Enter must leave it alone.
Subject onSetup(app::AppRoot &root, const QString &control)
{
    auto *setup = new practice::PracticeSetupScreen;
    root.navigator()->push(setup);
    const int depth = root.navigator()->depth();
    QWidget *chips = find(setup, QStringLiteral("subjectChips"));
    if (!QTest::qWaitFor([chips] { return chips && chips->findChild<practice::SubjectChip *>(); }))
        return {};
    QWidget *w = control == u"chip" ? chips->findChild<practice::SubjectChip *>() : find(setup, control);
    QPointer<practice::PracticeSetupScreen> page(setup);
    QPointer<QWidget> choice(w);
    return {w, [nav = root.navigator(), depth] { return nav->depth() != depth; },
            [nav = root.navigator(), depth] { return nav->depth() != depth; },
            [page, choice] {
                if (auto *radio = qobject_cast<QAbstractButton *>(choice.data()); radio && radio->isCheckable())
                    return radio->isChecked();
                return page && !page->selectedSubjectIds().isEmpty();
            }};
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
    all.insert(QStringLiteral("calculator key"), [](app::AppRoot &root) {
        Subject s = onPanel(root, "calculatorButton", "calculatorOverlay", "calcKey_7");
        auto *screen = qobject_cast<practice::QuestionScreen *>(root.navigator()->top());
        s.pressed = [screen = QPointer(screen)] { return screen && screen->calculatorDisplay() == u"7"; };
        return s;
    });
    all.insert(QStringLiteral("subject tabs"), [](app::AppRoot &root) {
        auto *screen = new practice::QuestionScreen(examArgs());
        root.navigator()->push(screen);
        return Subject{find(screen, QStringLiteral("subjectTabs")), [] { return false; }, [] { return false; }};
    });
    all.insert(QStringLiteral("card field"), [](app::AppRoot &root) { return onForm(root, QStringLiteral("cardField")); });
    all.insert(QStringLiteral("card notes"), [](app::AppRoot &root) { return onForm(root, QStringLiteral("cardNotes")); });
    all.insert(QStringLiteral("card check box"), [](app::AppRoot &root) { return onForm(root, QStringLiteral("cardCheck")); });
    all.insert(QStringLiteral("setup mode radio"), [](app::AppRoot &root) { return onSetup(root, QStringLiteral("modePractice")); });
    all.insert(QStringLiteral("setup subject chip"), [](app::AppRoot &root) { return onSetup(root, QStringLiteral("chip")); });
    all.insert(QStringLiteral("app bar Back"), [](app::AppRoot &root) {
        return onPage(root, new results::ResultsHistoryScreen, QStringLiteral("backButton"));
    });
    all.insert(QStringLiteral("help page scroll"), [](app::AppRoot &root) {
        // A page's scroll area takes the keyboard so its keys scroll it; the
        // page it scrolls covers it.
        return onPage(root, new shell::FaqScreen, QStringLiteral("pageScroll"));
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
        // What the key does: P presses (the control, or the default button
        // of its card), X closes the card, T types into or changes the
        // learner's entry, N does nothing.
        QTest::addColumn<QChar>("effect");
        // The effects of Enter, keypad Enter, Space and Escape.
        for (const auto &[name, effects] :
             {std::pair{"replace data DOWNLOAD", "PPPX"}, std::pair{"history detail close", "PPPX"},
              std::pair{"download ended CLOSE", "PPPX"}, std::pair{"instructions Got it", "PPPX"},
              std::pair{"calculator close", "PPPX"}, std::pair{"calculator key", "PPPX"},
              std::pair{"app bar Back", "PPPN"}, std::pair{"help page Back button", "PPPN"},
              // A single-line field's Enter sends the card; a multi-line one's
              // starts a new line; a choice changes with Space alone.
              std::pair{"card field", "PPTX"}, std::pair{"card notes", "TTTX"}, std::pair{"card check box", "PPTX"},
              std::pair{"setup mode radio", "NNTN"}, std::pair{"setup subject chip", "NNTN"}}) {
            const std::pair<const char *, int> keys[] = {{"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter},
                                                         {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};
            for (int i = 0; i < 4; ++i)
                QTest::addRow("%s, %s", name, keys[i].first)
                    << QString::fromLatin1(name) << keys[i].second << QChar::fromLatin1(effects[i]);
        }
    }
    void keysPressTheFocusedControlAndEscapeClosesCards()
    {
        QFETCH(QString, subject);
        QFETCH(int, key);
        QFETCH(QChar, effect);
        const Subject s = subjects().value(subject)(*root);
        QVERIFY2(s.control, qPrintable(subject));
        // The learner tabs to it.
        s.control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), s.control.data());
        QVERIFY(!s.pressed() && !s.closed() && !s.changed());
        const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(root->windowHandle(), Qt::Key(key), mods);
        if (effect == u'P')
            QTRY_VERIFY(s.pressed());
        else if (effect == u'X')
            QTRY_VERIFY(s.closed());
        else if (effect == u'T')
            QTRY_VERIFY(s.changed());
        QTest::qWait(20);
        // Nothing else happened: a press or a close changes no entry, and a
        // change neither sends nor closes.
        QCOMPARE(s.changed(), effect == u'T');
        if (effect == u'T' || effect == u'N')
            QVERIFY(!s.pressed() && !s.closed());
    }

    void theFocusedControlShowsTheRing_data()
    {
        QTest::addColumn<QString>("subject");
        for (const char *name : {"replace data DOWNLOAD", "history detail close", "download ended CLOSE",
                                 "instructions Got it", "calculator close", "calculator key", "subject tabs",
                                 "setup mode radio", "setup subject chip", "app bar Back",
                                 "help page Back button", "help page scroll"})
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
        // On a tab bar the ring goes round the current tab.
        const QRect area = ui::KeyboardConvention::ringRect(s.control);
        QVERIFY(!area.isEmpty());
        const QImage plain = s.control->grab(area).toImage();
        // Reached by the Tab key, which also marks the window for the style's
        // own focus marks.
        root->setAttribute(Qt::WA_KeyboardFocusChange);
        s.control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ui::KeyboardConvention::showsRing(s.control));
        const QImage ringed = s.control->grab(area).toImage();
        QString name = subject;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        shoot(s.control, name);
        shoot(root.get(), name + QStringLiteral("_window"));
        QVERIFY(plain != ringed);
        // The dark line runs round the edge.
        const int perimeter = 2 * (ringed.width() + ringed.height());
        QVERIFY2(ringPixels(ringed) > perimeter / 2, qPrintable(QString::number(ringPixels(ringed))));
        // Within the ring the face is the one it has without the keyboard:
        // no mark of the style's own beside the theme's.
        const QRect within = QRect(QPoint(0, 0), area.size()).adjusted(8, 8, -8, -8);
        QCOMPARE(ringed.copy(within), plain.copy(within));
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
        // The redrawn question keeps its place in the Tab order: its options
        // and Next, then the question grid.
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"optionTile_C", "optionTile_D", "nextButton", "gridCell_1"}));
        shoot(root.get(), QStringLiteral("exam_option_focused"));
    }

    void tabGoesRoundTheAppBarAndAnOpenPanel_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("controls");
        // Close, then the 23 keys of the calculator; the instructions' close
        // and Got it (their list, shown whole, has nothing to scroll).
        QTest::newRow("calculator") << "calculatorButton" << "calculatorCard" << 24;
        QTest::newRow("instructions") << "instructionsButton" << "instructionsCard" << 2;
    }
    void tabGoesRoundTheAppBarAndAnOpenPanel()
    {
        QFETCH(QString, opener);
        QFETCH(QString, card);
        QFETCH(int, controls);
        auto *screen = new practice::QuestionScreen(examArgs());
        root->navigator()->push(screen);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optionTile_A"));
        QWidget *panel = find(screen, card);
        // The app bar stays usable above an open panel; what the panel covers does not.
        QWidget *appBar = find(screen, QStringLiteral("appBar"));
        const qsizetype barControls = ui::KeyboardConvention::tabChain(appBar).size();
        QVERIFY(barControls > 0);
        // Opened from the keyboard, as the learner would.
        auto *open = find<QAbstractButton>(screen, opener);
        open->setFocus(Qt::TabFocusReason);
        QTest::keyClick(root->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY(panel->isVisible());
        for (bool forward : {true, false}) {
            QSet<QWidget *> reached;
            for (int i = 0; i < 2 * (controls + barControls); ++i) {
                QTest::keyClick(root->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
                QWidget *focused = QApplication::focusWidget();
                QVERIFY2(focused && (panel->isAncestorOf(focused) || appBar->isAncestorOf(focused)),
                         qPrintable(focused ? focused->objectName() : QStringLiteral("nothing")));
                QVERIFY(ui::KeyboardConvention::showsRing(focused) || !ui::KeyboardConvention::wantsRing(focused));
                reached << focused;
            }
            QCOMPARE(reached.size(), controls + barControls);
        }
        // Escape closes it and the keyboard is back where it was.
        QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(QApplication::focusWidget(), open);
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QVERIFY(!panel->isAncestorOf(QApplication::focusWidget()));
    }

    void calculatorKeysTypeFromTheKeyboard()
    {
        auto *screen = new practice::QuestionScreen(examArgs());
        root->navigator()->push(screen);
        find<QAbstractButton>(screen, QStringLiteral("calculatorButton"))->click();
        // 1 + 2 = by Tab, Space and Enter alone.
        QStringList pressed;
        for (const char *key : {"calcKey_1", "calcKey_plus", "calcKey_2", "calcKey_equals"}) {
            QWidget *target = find(screen, QString::fromLatin1(key));
            for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), target);
            QTest::keyClick(root->windowHandle(), pressed.size() % 2 ? Qt::Key_Return : Qt::Key_Space);
            pressed << QString::fromLatin1(key);
        }
        QCOMPARE(screen->calculatorDisplay(), QStringLiteral("3.0"));
        shoot(root.get(), QStringLiteral("calculator_keyboard"));
    }

    void setupFormTabsInTheOrderItShows()
    {
        auto *setup = new practice::PracticeSetupScreen;
        root->navigator()->push(setup);
        QTRY_VERIFY(setup->findChild<practice::SubjectChip *>());
        const int chips = int(setup->findChildren<practice::SubjectChip *>().size());
        QStringList order;
        for (int i = 0; i < 2 * (chips + 12) && order.count(QStringLiteral("backButton")) < 2; ++i) {
            QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // One lap from Back to Back: the subjects, then the fields, then the
        // actions.
        order = order.mid(order.indexOf(QStringLiteral("backButton")));
        const auto at = [&order](const char *name) { return order.indexOf(QString::fromLatin1(name)); };
        const qsizetype firstChip = order.indexOf(QRegularExpression(QStringLiteral("subjectChip_.*")));
        QVERIFY2(firstChip > 0, qPrintable(order.join(u' ')));
        QVERIFY2(firstChip < at("classLevelCombo") && at("classLevelCombo") < at("questionsPerSubjectEdit")
                     && at("questionsPerSubjectEdit") < at("startPracticeButton"),
                 qPrintable(order.join(u' ')));
        QCOMPARE(order.lastIndexOf(QRegularExpression(QStringLiteral("subjectChip_.*"))), firstChip + chips - 1);
    }

    void aControlBuiltAgainKeepsTheKeyboard_data()
    {
        QTest::addColumn<QString>("rebuild");
        QTest::newRow("an item of a list") << "list item";
        QTest::newRow("a row of chips") << "row";
        QTest::newRow("a row of actions, a spinner standing in meanwhile") << "row after a stand-in";
    }
    void aControlBuiltAgainKeepsTheKeyboard()
    {
        QFETCH(QString, rebuild);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *back = new QPushButton(QStringLiteral("Back"));
        layout->addWidget(back);
        const auto button = [](const QString &text) {
            auto *b = new QPushButton(text);
            b->setObjectName(QStringLiteral("pressable"));
            return b;
        };
        std::function<void(bool)> buildAgain;
        if (rebuild == u"list item") {
            auto *area = new QScrollArea;
            layout->addWidget(area, 1);
            auto *column = new ui::LazyColumn(area);
            column->reset(
                30,
                [button](int i) {
                    auto *item = new QWidget;
                    auto *row = new QHBoxLayout(item);
                    for (int k = 0; k < 2; ++k)
                        row->addWidget(button(QStringLiteral("%1.%2").arg(i).arg(k)));
                    return item;
                },
                [](int) { return 60; });
            buildAgain = [column](bool) { column->rebuildItem(2); };
        } else {
            auto *holder = new QWidget;
            auto *row = new QHBoxLayout(holder);
            layout->addWidget(holder);
            buildAgain = [holder, row, button](bool standIn) {
                ui::KeyboardConvention::keepFocusThroughRebuild(holder);
                while (QLayoutItem *item = row->takeAt(0)) {
                    if (QWidget *old = item->widget()) {
                        old->hide();
                        old->setParent(nullptr);
                        old->deleteLater();
                    }
                    delete item;
                }
                if (standIn) {
                    row->addWidget(new QLabel(QStringLiteral("Loading")));
                    return;
                }
                for (int k = 0; k < 3; ++k)
                    row->addWidget(button(QStringLiteral("2.%1").arg(k)));
            };
            buildAgain(false);
        }
        root->navigator()->push(page);
        QTest::qWait(50);
        QPushButton *pressed = nullptr;
        for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("pressable")))
            pressed = b->text() == u"2.1" ? b : pressed;
        QVERIFY(pressed);
        pressed->setFocus(Qt::TabFocusReason);
        if (rebuild == u"row after a stand-in") {
            buildAgain(true);
            QTest::qWait(20);
        }
        buildAgain(false);
        // The same control of the new build, not its neighbour nor Back.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != pressed
                    && QApplication::focusWidget()->property("text").toString() == u"2.1");
        QVERIFY(ui::KeyboardConvention::showsRing(QApplication::focusWidget()));
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget()->property("text").toString(), QStringLiteral("2.1"));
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
