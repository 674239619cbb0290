/*
 * Opens the app's dialogs over a live page and checks that the page beneath hears no input until
 * they are gone. Most tests build a Page, put a card on it with ui::openDialog or ui::showDialog,
 * and send keys and clicks to the native window, so that Qt picks the receiver by focus and
 * position as it does for a user. Page counts whatever gets through. Cards are held in QPointers
 * where a test needs to see them deleted, and QTRY checks give deferred deletion and focus changes
 * time to happen. The last test does the same with the real AppRoot as it closes.
 */
#include "app/app_root.h"
#include "database/row.h"
#include "questions/question_bank_detail.h"
#include "questions/study_materials_dialogs.h"
#include "results/question_detail_dialog.h"
#include "shell/account_widgets.h"
#include "support/test_env.h"
#include "ui/app_theme.h"
#include "ui/dialog_layer.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace tavimo;

namespace {

// Picks the dialog that makeDialog builds. The download dialog has two values because the ways to
// close it depend on whether the download is still running.
enum class Kind { ReplaceData, DownloadRunning, DownloadEnded, About, DataRemoval, HistoryQuestion, BankFullView };

// A page with something that reacts to every kind of input: a text field,
// a button, and two shortcuts of its window (one with Ctrl, one a bare key).
struct Page {
    // Owns the widgets the pointers below refer to: they are its children and go with it. The
    // connections made in the constructor capture this, so a Page must not be copied or moved.
    QWidget window;
    QLineEdit *edit;
    QPushButton *button;
    int clicks = 0;
    int shortcuts = 0;
    questions::QuestionBankScreenState *bankState;

    Page()
    {
        const ui::AppTheme theme = ui::buildAppTheme();
        window.setPalette(theme.palette);
        window.setStyleSheet(theme.styleSheet);
        window.setObjectName(QStringLiteral("page"));
        auto *layout = new QVBoxLayout(&window);
        auto *row = new QHBoxLayout;
        edit = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Page button"), &window);
        row->addWidget(edit);
        row->addWidget(button);
        row->addStretch(1);
        layout->addLayout(row);
        // These fields give Tab a dozen places to escape to if the dialog failed to keep the
        // keyboard.
        for (int i = 0; i < 12; ++i)
            layout->addWidget(new QLineEdit(QStringLiteral("A line of the page beneath the dialog %1").arg(i), &window));
        layout->addStretch(1);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // A QShortcut listens for its whole window by default, so these two could fire even with
        // the focus inside a dialog's card, which is a child of the same window.
        for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_N)}) {
            auto *shortcut = new QShortcut(keys, &window);
            QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        }
        bankState = new questions::QuestionBankScreenState(&window);
        window.resize(1024, 768);
        window.show();
    }

    // The counters are never reset, so this holds only while nothing has got through since the
    // Page was made. One leaked key makes each later check fail too.
    bool unchanged() const { return edit->text().isEmpty() && clicks == 0 && shortcuts == 0; }
    QString state() const
    {
        return QStringLiteral("text '%1', %2 clicks, %3 shortcuts").arg(edit->text()).arg(clicks).arg(shortcuts);
    }
};

// The card comes back without a parent; opening it puts it on a layer in the page's window. The
// page itself is used only by BankFullView, whose dialog needs the bank's screen state.
ui::DialogCard *makeDialog(Kind kind, Page &page)
{
    switch (kind) {
    case Kind::ReplaceData:
        return new questions::ReplaceDataDialog(QStringLiteral("Current: 10 subjects, 361 questions"), nullptr);
    case Kind::DownloadRunning:
    case Kind::DownloadEnded: {
        auto *dialog = new questions::DownloadProgressDialog(nullptr);
        const bool running = kind == Kind::DownloadRunning;
        dialog->showState(running ? QStringList{}
                                  : QStringList{QStringLiteral("Download failed: Server error"),
                                                QStringLiteral("Please try again using the download button")},
                          running);
        return dialog;
    }
    case Kind::About:
        return shell::buildAboutAppDialog(nullptr);
    case Kind::DataRemoval:
        return shell::buildDataRemovalDialog(nullptr);
    case Kind::HistoryQuestion: {
        db::Row answer;
        answer.set("subject_name", "Physics");
        answer.set("class_level", "ss2");
        answer.set("exam_category", "waec");
        answer.set("exam_year", 2019);
        answer.set("question_text", "What is the unit of force?");
        for (const auto &[key, text] : {std::pair{"option_a", "Newton"}, std::pair{"option_b", "Joule"},
                                        std::pair{"option_c", "Watt"}, std::pair{"option_d", "Pascal"}})
            answer.set(QString::fromLatin1(key), QString::fromLatin1(text));
        answer.set("explanation", "Force is measured in newtons.");
        return new results::QuestionDetailDialog(answer, 2, QStringLiteral("Physics"), false, QStringLiteral("A"),
                                                 QStringLiteral("B"));
    }
    case Kind::BankFullView: {
        questions::QuestionBankRow row;
        row.id = 7;
        row.exam_category = QStringLiteral("jamb");
        row.exam_year = 2023;
        row.subject_name = QStringLiteral("Mathematics");
        row.class_level = QStringLiteral("ss3");
        row.question_text = QStringLiteral("What is 2 + 3?");
        row.option_a = QStringLiteral("4");
        row.option_b = QStringLiteral("5");
        row.option_c = QStringLiteral("6");
        row.option_d = QStringLiteral("7");
        row.correct_option = QStringLiteral("B");
        row.explanation = QStringLiteral("Two and three make five.");
        return new questions::QuestionBankDetailDialog(*page.bankState, row, false);
    }
    }
    return nullptr;
}

// Letters typed as the window system delivers them, to whatever has the keyboard.
void type(QWindow *window, const char *letters)
{
    for (const char *c = letters; *c; ++c)
        QTest::keyClick(window, *c);
}

// The layer itself counts as well as anything inside it, so a card with no control to focus still
// passes. With no focus widget at all the answer is false.
bool holdsFocus(const QWidget *layer)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == layer || layer->isAncestorOf(focus));
}

void shoot(QWidget *window, const QString &name)
{
    // Pictures are taken only when the variable names a folder; the row "about" then gives
    // dialog_about.png there. A failed save marks the test as failed, but QVERIFY returns from
    // this helper only, so the caller goes on.
    const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        QVERIFY(window->grab().save(dir + QStringLiteral("/dialog_") + name + QStringLiteral(".png")));
}

} // namespace

// Lets Kind travel through the QFETCH columns. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestDialogLayer : public QObject {
    Q_OBJECT

private slots:
    void nothingBeneathHearsAKeyOrAClick_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("escapeCloses");
        QTest::addColumn<bool>("outsideClickCloses");
        QTest::newRow("replace_data") << Kind::ReplaceData << true << true;
        // A running download can be left neither by Escape nor by a click beside it. Once ended,
        // Escape closes it, but a click outside still does not.
        QTest::newRow("download_running") << Kind::DownloadRunning << false << false;
        QTest::newRow("download_ended") << Kind::DownloadEnded << true << false;
        QTest::newRow("about") << Kind::About << true << true;
        QTest::newRow("data_removal") << Kind::DataRemoval << true << true;
        QTest::newRow("history_question") << Kind::HistoryQuestion << true << true;
        QTest::newRow("bank_full_view") << Kind::BankFullView << true << true;
    }
    void nothingBeneathHearsAKeyOrAClick()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, escapeCloses);
        QFETCH(bool, outsideClickCloses);
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QWindow *handle = page.window.windowHandle();
        page.edit->setFocus();

        // Turns null when the card is deleted, which is what the checks for closing wait for.
        QPointer<ui::DialogCard> card = makeDialog(kind, page);
        // Opened from a button deep in the page, yet the layer must cover the whole window, as the
        // geometry check below demands.
        ui::openDialog(page.button, card);
        QVERIFY(card && card->isVisible());
        // Inside the window, never a window of its own.
        QVERIFY(!card->isWindow());
        QCOMPARE(card->window(), &page.window);
        // A plain pointer, good only while this first card is open: it must not be used after the
        // click that may close the card.
        QWidget *layer = card->parentWidget();
        QCOMPARE(layer->geometry(), page.window.rect());
        QVERIFY(page.window.rect().contains(card->geometry()));
        QVERIFY(holdsFocus(layer));
        QTest::qWait(50);
        shoot(&page.window, QString::fromLatin1(QTest::currentDataTag()));

        // Tab goes round the card's own controls.
        for (int i = 0; i < 12; ++i) {
            // Two steps forward and one back, four times over: the focus moves both ways and ends
            // four steps on from where it began.
            QTest::keyClick(handle, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QVERIFY(holdsFocus(layer));
        }

        // Typing and shortcuts with the keyboard in the card.
        type(handle, "typed");
        QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(handle, Qt::Key_N);
        QVERIFY2(page.unchanged(), qPrintable(page.state()));

        // Whatever beneath takes the keyboard (the window given back by
        // Alt+Tab, a click on its title bar) hears no key.
        const QList<std::pair<QWidget *, int>> aimed = {
            {page.edit, Qt::Key_X}, {page.button, Qt::Key_Space}, {page.button, Qt::Key_Return},
            {page.button, Qt::Key_Enter}, {page.edit, Qt::Key_N}, {page.edit, Qt::Key_Tab}};
        // The focus is forced beneath again in each round, because the layer may have taken it
        // back after the last key. Space would press a focused button, and N would be typed into
        // the field rather than fire the shortcut; unchanged() notices either.
        for (const auto &[beneath, key] : aimed) {
            beneath->setFocus();
            QTest::keyClick(handle, Qt::Key(key));
            QVERIFY2(page.unchanged(), qPrintable(page.state()));
            QVERIFY(card && card->isVisible());
        }
        page.edit->setFocus();
        QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(page.unchanged(), qPrintable(page.state()));
        // The layer takes the keyboard back by itself, though perhaps only after some events have
        // run, so this check waits.
        QTRY_VERIFY(holdsFocus(layer));

        // The layer follows the window's size, the card stays inside it.
        page.window.resize(800, 600);
        QTRY_COMPARE(layer->geometry(), page.window.rect());
        QVERIFY(page.window.rect().contains(card->geometry()));
        page.window.resize(1024, 768);
        QTRY_COMPARE(layer->geometry(), page.window.rect());

        // A click on the page's button, beside the card.
        const QPoint onButton = page.button->mapTo(&page.window, page.button->rect().center());
        // Guards the next step: if the card covered the button, the click would land on the card
        // and prove nothing about the page.
        QVERIFY(!card->geometry().contains(onButton));
        QTest::mouseClick(handle, Qt::LeftButton, {}, onButton);
        // Holds for every row: even a click that closes the dialog is used up by it and does not
        // press the button as well.
        QCOMPARE(page.clicks, 0);
        if (outsideClickCloses) {
            QTRY_VERIFY(!card);
            // The Escape step needs an open dialog, so a new one replaces the one just closed.
            // This time it is opened from the window itself.
            card = makeDialog(kind, page);
            ui::openDialog(&page.window, card);
        } else {
            QTest::qWait(50);
            QVERIFY(card && card->isVisible());
        }

        QTest::keyClick(handle, Qt::Key_Escape);
        if (escapeCloses) {
            QTRY_VERIFY(!card);
            // The layer has to go with its card; left behind, it would still cover the page.
            QVERIFY(!page.window.findChild<ui::DialogLayer *>());
        } else {
            QTest::qWait(50);
            QVERIFY(card && card->isVisible());
            // Refusing Escape and outside clicks does not stop code from closing the card. This
            // brings all rows to the same state for the last check.
            card->done(ui::DialogCard::Rejected);
            QTRY_VERIFY(!card);
        }
        // With the dialog gone, the page hears keys again.
        page.edit->setFocus();
        type(handle, "ok");
        // An exact match, so it also shows that no key sent earlier turned up late in the field.
        QCOMPARE(page.edit->text(), QStringLiteral("ok"));
    }

    void aDialogOpenedFromADialogStandsOverIt()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QWindow *handle = page.window.windowHandle();
        QPointer<ui::DialogCard> first = shell::buildAboutAppDialog(nullptr);
        ui::openDialog(&page.window, first);
        QPointer<ui::DialogCard> second = shell::buildDataRemovalDialog(nullptr);
        // The opener is the first card, not the window, and the new layer must still end up on top
        // in the same window.
        ui::openDialog(first, second);
        QCOMPARE(ui::DialogLayer::topIn(&page.window), second->parentWidget());

        // The first dialog is beneath the second: its Close hears nothing.
        auto *close = first->findChild<QPushButton *>(QStringLiteral("aboutClose"));
        close->setFocus();
        QTest::keyClick(handle, Qt::Key_Space);
        // The point is the first dialog's Close button, which has to lie outside the second card.
        // If the second card grew over it, the click would no longer close that card and the wait
        // below would fail.
        QTest::mouseClick(handle, Qt::LeftButton, {}, close->mapTo(&page.window, close->rect().center()));
        QVERIFY(first && first->isVisible());
        // That click was beside the second dialog: it closed that one only.
        QTRY_VERIFY(!second);
        QVERIFY(first && first->isVisible());
        QTRY_VERIFY(holdsFocus(first->parentWidget()));
        // With the second dialog gone, Escape reaches the first one, which shows that it works
        // again after being covered.
        QTest::keyClick(handle, Qt::Key_Escape);
        QTRY_VERIFY(!first);
    }

    void whatFloatsOverThePageClosesWithTheDialogsOpening()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        auto *combo = new QComboBox(&page.window);
        combo->addItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
        // The combo box is in no layout and joins a window already on screen, so it has to be
        // placed and shown by hand.
        combo->move(10, 300);
        combo->show();
        // A child of the window but on the stack: it is declared after page so that it is
        // destroyed first and the window never tries to delete it.
        QMenu menu(&page.window);
        int picked = 0;
        menu.addAction(QStringLiteral("Pick"), [&picked] { ++picked; });

        // A menu opened beneath, as a right click opens one, and a dialog that
        // comes up after an answer from the network.
        menu.popup(page.window.mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu.isVisible());
        QToolTip::showText(page.button->mapToGlobal(QPoint(4, 4)), QStringLiteral("Page tip"), page.button);
        QTRY_VERIFY(QToolTip::isVisible());
        QPointer<ui::DialogCard> card = shell::buildAboutAppDialog(nullptr);
        ui::openDialog(&page.window, card);
        // In a menu still open, Down and Return would choose "Pick" and raise picked to 1.
        QTest::keyClick(page.window.windowHandle(), Qt::Key_Down);
        QTest::keyClick(page.window.windowHandle(), Qt::Key_Return);
        QCOMPARE(picked, 0);
        QVERIFY(!menu.isVisible());
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(card);
        // The first card has to be gone before the list opens, so that the second half depends on
        // the second dialog's opening alone.
        card->reject();
        QTRY_VERIFY(!card);

        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        card = shell::buildAboutAppDialog(nullptr);
        ui::openDialog(&page.window, card);
        // The box starts at index 0, its first item. If the list were still open, Down and Return
        // would move it to 1.
        QTest::keyClick(page.window.windowHandle(), Qt::Key_Down);
        QTest::keyClick(page.window.windowHandle(), Qt::Key_Return);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!combo->view()->isVisible());
        QVERIFY(card);
    }

    void callersWaitForTheAnswer()
    {
        Page page;
        auto *accepted = shell::buildDataRemovalDialog(nullptr);
        // A QCoro task starts running when it is called, so the dialog is already up when its
        // button is clicked. The answer comes before anyone waits for it and must be kept until
        // waitFor asks.
        QCoro::Task<int> answer = ui::showDialog(&page.window, accepted);
        accepted->findChild<QPushButton *>(QStringLiteral("removalOpenWhatsApp"))->click();
        QCOMPARE(QCoro::waitFor(answer), int(ui::DialogCard::Accepted));

        // A dialog that goes away unanswered, with its window or alone, answers no.
        auto *gone = shell::buildDataRemovalDialog(nullptr);
        QCoro::Task<int> none = ui::showDialog(&page.window, gone);
        ui::DialogLayer::closeAllIn(&page.window);
        QCOMPARE(QCoro::waitFor(none), int(ui::DialogCard::Rejected));
        auto *deleted = shell::buildDataRemovalDialog(nullptr);
        QCoro::Task<int> lost = ui::showDialog(&page.window, deleted);
        // No done() or reject() comes first, so the task has to notice the deletion itself;
        // otherwise waitFor would never return.
        delete deleted;
        QCOMPARE(QCoro::waitFor(lost), int(ui::DialogCard::Rejected));
        QTRY_VERIFY(!page.window.findChild<ui::DialogLayer *>());
    }

    // A card deleted while it is shown, its layout still to be placed again:
    // the layer hears of the card as it goes, by then only a widget, and
    // takes it for no card.
    void aCardDeletedWhileShownGoesWithItsLayer()
    {
        Page page;
        auto *card = shell::buildAboutAppDialog(nullptr);
        ui::openDialog(&page.window, card);
        card->layout()->addWidget(new QLabel(QStringLiteral("A line that came late")));
        // The event loop must not run between adding the label and this line, or the pending
        // layout would be done before the card goes.
        delete card;
        QTRY_VERIFY(!page.window.findChild<ui::DialogLayer *>());
        // The keyboard is back on the page.
        QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget()->window() == &page.window);
    }

    void closingTheWindowTakesItsDialogsAndStaysClosed()
    {
        test::TestEnv env;
        QPointer<app::AppRoot> root = new app::AppRoot(new QWidget);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        QPointer<ui::DialogCard> about = shell::buildAboutAppDialog(nullptr);
        ui::openDialog(root, about);
        QPointer<ui::DialogCard> removal = shell::buildDataRemovalDialog(nullptr);
        // A stack of two with a caller waiting on the upper one, so closing the window has to take
        // down both and still give that caller an answer.
        QCoro::Task<int> answer = ui::showDialog(about, removal);
        root->close();
        QVERIFY(!root->isVisible());
        // The card may be deleted already or only hidden; both are fine. isVisibleTo asks whether
        // it would show if the window did, whereas isVisible would be false anyway under a closed
        // window.
        QVERIFY(!about || !about->isVisibleTo(root));
        QVERIFY(!removal || !removal->isVisibleTo(root));
        // A second copy started now does not bring the closing window back.
        root->bringToFront();
        QVERIFY(!root->isVisible());
        // Waiting may run the event loop, and the window may be deleted during it, so root is used
        // only through its QPointer from here on.
        QCOMPARE(QCoro::waitFor(answer), int(ui::DialogCard::Rejected));
        QTRY_VERIFY(root.isNull());
    }
};

QTEST_MAIN(TestDialogLayer)
#include "tst_dialog_layer.moc"
