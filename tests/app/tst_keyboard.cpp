/*
 * Sends keys, mouse presses and wheel events to the application's window and checks where the
 * keyboard focus lands, what a key does there and how the focus ring is drawn. A test starts from
 * a fresh environment and a fresh root window, pushes a page or opens a card, gives a control the
 * focus and then polls until the expected state shows. The table-driven tests look up a builder by
 * row name; it sets up the screen and hands back the control along with predicates that report
 * what has happened to it. The ring tests grab the window as an image and count or compare pixels
 * in the root's coordinates. Focus, drawing and deletion settle through the event loop, so waits
 * stand between an action and its check.
 */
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
#include "account/connectivity.h"
#include "platform/env_settings.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "community/notifications_screen.h"
#include "ui/dialog_layer.h"
#include "ui/focus_order.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_convention.h"
#include "ui/lazy_column.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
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
    // Guarded, because a key may delete the control along with its card or page; the pointer then
    // reads null instead of dangling. A null control after the build means that it was not found,
    // and the tests check for that before they call a predicate.
    QPointer<QWidget> control;
    // The predicates are read twice: they must be false before the key is sent, and afterwards the
    // expected one is polled. They therefore look at live state and must stay callable after the
    // control is gone.
    std::function<bool()> pressed;
    std::function<bool()> closed;
    // The default lets a subject without an entry pass the final check, which wants `changed()` to
    // be true for the effect T and false for the others.
    std::function<bool()> changed = [] { return false; };
};
using Build = std::function<Subject(app::AppRoot &)>;

// Searches the whole tree below `root`, not `root` itself, and gives null when nothing has both
// the name and the type. `root` must not be null.
template <typename T = QWidget>
T *find(const QObject *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// A card on the window's dialog layer; `answer` holds how it ended (-1 while
// it is open).
Subject onCard(app::AppRoot &root, ui::DialogCard *card, const QString &control, int pressAnswer)
{
    // Shared because the predicates outlive this function, and also the card: once the card is
    // deleted, the answer it finished with can still be read.
    auto answer = std::make_shared<int>(-1);
    QObject::connect(card, &ui::DialogCard::finished, card, [answer](int given) { *answer = given; });
    ui::openDialog(root.navigator(), card);
    // The control is looked up in the card alone, so a control of the same name on the page behind
    // cannot be taken for it. When `pressAnswer` is Rejected, as for the history detail, pressed
    // and closed turn true together.
    return {find(card, control), [answer, pressAnswer] { return *answer == pressAnswer; },
            [answer] { return *answer == ui::DialogCard::Rejected; }};
}

// A card with a form: a single-line field, a multi-line one, a check box,
// Cancel and the default button Send.
ui::DialogCard *formCard()
{
    // The card has no parent yet; the caller passes it to `openDialog`. A test may still add
    // controls to its layout before that, as the ring test does with its outlined button.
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
    // This is what makes Enter in the single-line field or on the check box end the card with
    // Accepted, the two "PP" entries in the table of keys.
    send->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, card, &ui::DialogCard::reject);
    QObject::connect(send, &QPushButton::clicked, card, &ui::DialogCard::accept);
    // Adding them to the card's layout makes the card their parent, so they are deleted with it
    // and `find` can reach them from the card.
    for (QWidget *w : std::initializer_list<QWidget *>{field, notes, check, cancel, send})
        column->addWidget(w);
    return card;
}

// A control of the card of `formCard`; its entry is the field's text or the
// box's tick.
Subject onForm(app::AppRoot &root, const QString &control)
{
    // The predicates of `onCard` serve for the press and the close: Send accepts, Cancel and
    // Escape reject. What is left to add is the check on the entry.
    ui::DialogCard *card = formCard();
    Subject s = onCard(root, card, control, ui::DialogCard::Accepted);
    QPointer<QWidget> w = s.control;
    // The line edit has a `text` property and the multi-line box a `plainText` one; the missing
    // one reads as an empty string. So the sum is "Ada" for the field and "Notes" for the box,
    // whichever control was asked for.
    const QString before = w ? w->property("plainText").toString() + w->property("text").toString() : QString();
    s.changed = [w, before] {
        // The label of a check box stays the same when it is ticked, so its text would show no
        // change. The box starts unticked, hence a tick is the change.
        if (auto *check = qobject_cast<QCheckBox *>(w.data()))
            return check->isChecked();
        // Once the card and its field are deleted the pointer is null and this gives false: a card
        // that was sent or closed does not count as edited.
        return w && w->property("plainText").toString() + w->property("text").toString() != before;
    };
    return s;
}

// Builds one question as a database row. The id goes into the text, so id 3 reads "Which city is
// the capital? (3)" and questions can be told apart in a screenshot; the options and the correct
// answer A are the same for each of them.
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

// Two subjects, so the screen has tabs to show, with ids 1 and 2 in the first and 3 in the second.
// Civic has two questions on purpose: index 1 is its last one, which the test of a study session's
// last question relies on.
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
    // The exam mode of `examArgs` is used whatever the panel. The panel is opened by a
    // programmatic click, so the row itself tests the panel's control and not the way it was
    // opened.
    auto *screen = new practice::QuestionScreen(examArgs());
    root.navigator()->push(screen);
    find<QAbstractButton>(screen, QString::fromLatin1(opener))->click();
    QWidget *layer = find(screen, QString::fromLatin1(overlay));
    // Asks for a layer that still exists and is not visible. Were the whole screen deleted, the
    // pointer would be null and the answer false, so losing the screen is not mistaken for closing
    // the panel.
    const auto hidden = [layer = QPointer<QWidget>(layer)] { return layer && !layer->isVisible(); };
    // Press and close share one predicate, since a panel's closing button and Escape have the same
    // visible result. The calculator's digit key does something else and replaces `pressed` with
    // its own check.
    return {find(layer, QString::fromLatin1(control)), hidden, hidden};
}

// A choice of the practice setup form; Enter must leave it alone.
Subject onSetup(app::AppRoot &root, const QString &control)
{
    auto *setup = new practice::PracticeSetupScreen;
    root.navigator()->push(setup);
    // Read after the push, so later differences mean that the form was left or that another page
    // was put on top of it.
    const int depth = root.navigator()->depth();
    QWidget *chips = find(setup, QStringLiteral("subjectChips"));
    // The subject chips are not there at once, so this waits for the first of them. If none comes
    // in time, the empty subject has a null control and the test fails there, before it calls one
    // of its unset predicates.
    if (!QTest::qWaitFor([chips] { return chips && chips->findChild<practice::SubjectChip *>(); }))
        return {};
    // "chip" is no object name but asks for the first chip found; other values are looked up as
    // object names on the form.
    QWidget *w = control == u"chip" ? chips->findChild<practice::SubjectChip *>() : find(setup, control);
    QPointer<practice::PracticeSetupScreen> page(setup);
    QPointer<QWidget> choice(w);
    // Enter, keypad Enter and Escape have the effect N here and Space has T, so these two
    // predicates must stay false in each of the four rows.
    return {w, [nav = root.navigator(), depth] { return nav->depth() != depth; },
            [nav = root.navigator(), depth] { return nav->depth() != depth; },
            [page, choice] {
                // A checkable button answers with its own tick; another kind of choice answers
                // with the page's list of selected subjects. Either must start out unset, as the
                // test wants no change before the key: the practice radio must not be the one
                // ticked at the start.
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
    // The help page has two controls named "backButton", the app bar's first and its own at the
    // end, and the last one is wanted. With one match the last is also the first; with none the
    // control is null and the test fails on it.
    QList<QWidget *> named = page->findChildren<QWidget *>(control);
    // A press must pop exactly one page, so from depth 2 the answer has to be 1. The second
    // predicate is wider and reports a change in either direction, because Escape may neither
    // leave the page nor open another.
    return {named.isEmpty() ? nullptr : named.last(), [nav, depth] { return nav->depth() == depth - 1; },
            [nav, depth] { return nav->depth() != depth; }};
}

// Maps a row's name to a builder and not to a finished subject, so that looking one up sets up
// that screen alone. The names must match those in the data functions letter for letter: a missing
// name yields an empty function, and calling it throws.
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
        // The last argument says whether the download is still running. With false the dialog
        // shows CLOSE, the control this subject is after; with true, as the test of the log shows,
        // there is nothing to press yet.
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
        // Pressing 7 leaves the panel open, so the predicate for a hidden overlay would stay
        // false. What shows the press is the display reading "7"; `closed` still watches the
        // overlay for Escape.
        s.pressed = [screen = QPointer(screen)] { return screen && screen->calculatorDisplay() == u"7"; };
        return s;
    });
    all.insert(QStringLiteral("subject tabs"), [](app::AppRoot &root) {
        auto *screen = new practice::QuestionScreen(examArgs());
        root.navigator()->push(screen);
        // Used by the ring test alone, which reads nothing but the control; the constant
        // predicates just fill the fields.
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
    // Like the subject tabs, this is in the ring's table and not in the table of keys, since no
    // single press or change stands for scrolling.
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

// How many pixels of `image` within `band` have the ring's dark colour, or
// one within `tolerance` of it (the sum of the channels' differences).
int ringPixels(const QImage &image, const QRegion &band, int tolerance = 60)
{
    const QColor dark = ui::colors::kRingDark;
    int count = 0;
    // The rectangles of a region do not overlap, so a pixel at a corner of the ring is counted
    // once.
    for (const QRect &r : band) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - dark.red()) + std::abs(c.green() - dark.green())
                        + std::abs(c.blue() - dark.blue())
                    < tolerance;
            }
        }
    }
    return count;
}

// The ring of the focused control, in `window`'s coordinates, once drawn.
struct RingOnWindow {
    QRect outer;
    QRect inner;
    QRegion band;
};
// The ring's rectangles are relative to its control, while the grabbed images start at the
// window's corner. For a control at (100, 50), an outer edge at (-5, -5) becomes (95, 45).
// `window` must be the control's window or another ancestor, as `mapTo` requires.
RingOnWindow ringOn(const QWidget *window)
{
    const ui::FocusRing::Ring ring = ui::FocusRing::current();
    // Without a focused control that has a ring, the rectangles and the band stay empty. A count
    // of ring pixels over that is 0, and the tests that want more than the outline's size cannot
    // rely on it, so they wait for the ring first.
    if (!ring.widget)
        return {};
    const QPoint at = ring.widget->mapTo(window, QPoint(0, 0));
    return {ring.outer.translated(at), ring.inner.translated(at), ring.band().translated(at)};
}

// A page of the navigator: Back, then `count` buttons named "item" down a
// column, and, when asked, a panel shown over them with two buttons of its
// own, "panelFirst" and "panelSecond".
struct ColumnPage {
    // The struct does not delete the page; a test pushes it on the navigator and keeps the struct
    // for its pointers. The order of the fields matters: `column` is initialised from `page`, so
    // `page` has to come first.
    QWidget *page = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(page);
    // Guarded, as a test deletes one of the buttons outright; its entry then turns null while the
    // positions of the others stay the same.
    QList<QPointer<QPushButton>> items;
    QWidget *panel = nullptr;

    explicit ColumnPage(int count, bool withPanel = false)
    {
        page->setObjectName(QStringLiteral("columnPage"));
        auto *back = new QPushButton(QStringLiteral("Back"));
        back->setObjectName(QStringLiteral("backButton"));
        // Back takes index 0 of the layout, which is why `build` inserts its items from index 1.
        // It is also the control that focus must not fall back to when an item goes.
        column->addWidget(back);
        build(count);
        column->addStretch(1);
        if (withPanel) {
            // A child of the page but not part of its column: it is placed by hand at the top
            // left, over the first items, instead of pushing them down.
            panel = new QWidget(page);
            panel->setObjectName(QStringLiteral("panel"));
            // Marks the panel as covering what lies under it, for the focus order. With this set,
            // focus lost inside the panel is expected to stay there and not go to an item behind
            // it.
            panel->setProperty(ui::FocusOrder::kCoversProperty, true);
            auto *inside = new QVBoxLayout(panel);
            for (const char *name : {"panelFirst", "panelSecond"}) {
                auto *b = new QPushButton(QString::fromLatin1(name));
                b->setObjectName(QString::fromLatin1(name));
                inside->addWidget(b);
            }
            panel->setGeometry(0, 0, 300, 200);
        }
    }
    // The items, built anew in place of the old ones.
    void build(int count)
    {
        // The old buttons are hidden at once, which takes the focus from the one that has it, and
        // are deleted later by the event loop. Until then they still sit in the layout: with four
        // items the new ones take indices 1 to 4 and the hidden ones move to 5 to 8.
        for (QPushButton *old : std::as_const(items)) {
            if (old) {
                old->hide();
                old->deleteLater();
            }
        }
        items.clear();
        for (int i = 0; i < count; ++i) {
            auto *b = new QPushButton(QStringLiteral("Item %1").arg(i + 1));
            // The items share one object name, so the tests tell them apart by their place in
            // `items`. The place counts from 0 and the label from 1: `items.at(2)` reads "Item 3".
            b->setObjectName(QStringLiteral("item"));
            column->insertWidget(1 + i, b);
            items << b;
        }
    }
};

// How many pixels of the band `width` wide along the inside of `edge`, in
// `image`, could be taken for the ring's dark line at a glance.
int ringLikePixels(const QImage &image, const QRect &edge, int width = 4)
{
    // The band is the edge's rectangle less the same rectangle drawn in by `width` on each side.
    // For a control of 100 by 40 that is 4000 - 92 * 32 = 1056 pixels. The tolerance of 150 is far
    // wider than the 60 used to find the ring itself, so a colour that merely resembles it counts
    // too.
    return ringPixels(image, QRegion(edge).subtracted(QRegion(edge.adjusted(width, width, -width, -width))), 150);
}

// Saves nothing unless TAVIMO_SCREENSHOTS names a folder, which must exist already. The default
// rectangle with its size of -1 by -1 stands for the whole widget. A failed save marks the test as
// failed, but the check returns from this function alone and the caller goes on.
void shoot(QWidget *widget, const QString &name, const QRect &part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        QVERIFY(widget->grab(part).save(dir + QStringLiteral("/keyboard_") + name + QStringLiteral(".png")));
}

} // namespace

// Qt Test runs `init` and `cleanup` around each test function and, where a `_data` function gives
// it rows, around each row. So no row sees pages, focus or dialogs left by the one before.
class TestKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> env;
    // Declared after the environment, so it is destroyed before it should the fixture go without a
    // `cleanup`; that function keeps to the same order.
    std::unique_ptr<app::AppRoot> root;

    void openRoot()
    {
        // A plain label serves as the home page. It takes no keyboard by Tab, so the controls that
        // a test reaches come from what it pushes or opens.
        root = std::make_unique<app::AppRoot>(new QLabel(QStringLiteral("home")));
        // A fixed size keeps the layouts comparable from run to run: several tests need content
        // that runs past the foot of a page, or a dialog with room to grow.
        root->resize(1024, 768);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        // `QApplication::focusWidget()` gives null while the application has no active window, so
        // without this the checks on focus would fail whatever the screens do.
        QApplication::setActiveWindow(root.get());
    }

private slots:
    void init()
    {
        // The environment comes first, so the root and its pages are built and run within it.
        env = std::make_unique<test::TestEnv>();
        openRoot();
    }
    void cleanup()
    {
        // The root goes while the environment is still there. The short wait then lets deferred
        // deletions and queued events run before the environment is dropped as well.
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
            // The order must match the letters of `effects`, as the same index reads both. For
            // "PPTX", index 2 pairs Space with T, so the row "card field, Space" expects the text
            // to change and the card to stay open.
            const std::pair<const char *, int> keys[] = {{"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter},
                                                         {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};
            // Four rows for each of the 13 subjects, 52 in all. The effects strings therefore need
            // four letters each.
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
        // Looks up the builder and runs it at once on this row's root. From here the page is
        // pushed or the card is open.
        const Subject s = subjects().value(subject)(*root);
        QVERIFY2(s.control, qPrintable(subject));
        // The learner tabs to it.
        s.control->setFocus(Qt::TabFocusReason);
        // Waits, because an opening card or page may still be settling where its focus goes, and
        // the key must not be sent before the control has it.
        QTRY_COMPARE(QApplication::focusWidget(), s.control.data());
        // Without this a predicate that is true from the start would let its row pass though the
        // key did nothing.
        QVERIFY(!s.pressed() && !s.closed() && !s.changed());
        // A key on the number pad arrives with this modifier. It matters for code that compares
        // modifiers as well as keys: Enter on the pad must act like the main one.
        const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // Sent to the window and not to the control, so the key takes the usual path by way of the
        // window to whatever has the focus, and filters and shortcuts get their chance at it.
        QTest::keyClick(root->windowHandle(), Qt::Key(key), mods);
        if (effect == u'P')
            QTRY_VERIFY(s.pressed());
        else if (effect == u'X')
            QTRY_VERIFY(s.closed());
        else if (effect == u'T')
            QTRY_VERIFY(s.changed());
        // The polling above stops as soon as the wanted effect shows. This leaves time for an
        // unwanted second one, and for N it is the whole wait, since there is nothing to poll for.
        QTest::qWait(20);
        // Nothing else happened: a press or a close changes no entry, and a
        // change neither sends nor closes.
        QCOMPARE(s.changed(), effect == u'T');
        // A press or a close is not checked against the other, because for some subjects they are
        // the same event: the calculator's close button and Escape both hide its overlay.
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
        // A card or a page may have focused this control by itself while opening. The picture
        // taken for comparison has to show it without the keyboard, so the focus is taken away and
        // the ring's absence is checked.
        s.control->clearFocus();
        QTest::qWait(20);
        QVERIFY(!ui::FocusRing::showsRing(s.control));
        // On a tab bar the ring goes round the current tab.
        const QRect marked = ui::FocusRing::ringRect(s.control);
        // Kept from before the focus: it gives the part of the control that the ring goes round,
        // and the comparison of pixels at the end uses it to find the control's face.
        QVERIFY(!marked.isEmpty());
        // In view, as the page scrolls the control that gets the keyboard.
        for (QWidget *w = s.control->parentWidget(); w; w = w->parentWidget()) {
            // Goes up through the enclosing scroll areas, with a margin of 12 above and below so
            // that the ring, which lies outside the control, fits too. It has to happen before the
            // first picture, or scrolling would shift the content between the two.
            if (auto *area = qobject_cast<QScrollArea *>(w))
                area->ensureWidgetVisible(s.control, 0, 12);
        }
        QTest::qWait(20);
        const QImage plain = root->grab().toImage();
        // Reached by the Tab key, which also marks the window for the style's
        // own focus marks.
        root->setAttribute(Qt::WA_KeyboardFocusChange);
        // The reason tells that the Tab key brought the focus here, though no key is sent; the
        // window's attribute is set first, so the style's own marks would show in the picture if
        // they were not suppressed.
        s.control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ui::FocusRing::showsRing(s.control));
        // Two waits, since a control can be due a ring before the ring has been painted, and the
        // picture below needs the painted one.
        QTRY_VERIFY(ui::FocusRing::current().drawn);
        QCOMPARE(ui::FocusRing::current().widget.data(), s.control.data());
        const RingOnWindow ring = ringOn(root.get());
        const QImage ringed = root->grab().toImage();
        QString name = subject;
        // The subject becomes part of a file name, so "subject tabs" is saved as "subject_tabs".
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        shoot(root.get(), name + QStringLiteral("_window"));
        shoot(root.get(), name, ring.outer.adjusted(-12, -12, 12, 12));
        // The dark line runs round the control.
        const int perimeter = 2 * (ring.outer.width() + ring.outer.height());
        QVERIFY2(ringPixels(ringed, ring.band) > perimeter,
                 qPrintable(QStringLiteral("%1 of %2").arg(ringPixels(ringed, ring.band)).arg(perimeter)));
        // Within the ring the face is the one it has without the keyboard:
        // no mark of the style's own beside the theme's, and nothing of the
        // ring over the control.
        const QRect face = ring.inner.intersected(QRect(s.control->mapTo(root.get(), marked.topLeft()), marked.size()));
        // An exact comparison, with no tolerance: one differing pixel in the face fails. The face
        // is the marked part of the control cut to the ring's inner edge, so the ring itself is
        // left out.
        QCOMPARE(ringed.copy(face), plain.copy(face));
    }

    void theRingGoesRoundAFieldAndAnOutlinedButton_data()
    {
        QTest::addColumn<QString>("control");
        // The rows name controls of the card from `formCard`, except for the outlined button,
        // which the test adds.
        QTest::newRow("line edit") << "cardField";
        QTest::newRow("multi-line box") << "cardNotes";
        QTest::newRow("outlined button") << "cardOutlined";
    }
    void theRingGoesRoundAFieldAndAnOutlinedButton()
    {
        QFETCH(QString, control);
        ui::DialogCard *card = formCard();
        auto *outlined = new QPushButton(QStringLiteral("Review Questions"));
        outlined->setObjectName(QStringLiteral("cardOutlined"));
        // One call of `arg` fills both places marked %1, so the text and the border have the same
        // colour.
        outlined->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                               " border-radius: 8px; padding: 9px 18px; }")
                                    .arg(ui::colors::kPrimary.name()));
        // Added before the card is opened, so it takes part in the card's size and in its Tab
        // order from the start.
        card->layout()->addWidget(outlined);
        ui::openDialog(root->navigator(), card);
        auto *w = find(card, control);
        QVERIFY(w);
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ui::FocusRing::current().drawn);
        const ui::FocusRing::Ring ring = ui::FocusRing::current();
        QCOMPARE(ring.widget.data(), w);
        // Round the control's frame, none of it over the control: its text,
        // caret and border stay as they are.
        QVERIFY(ring.inner.contains(w->rect()));
        QVERIFY(ring.band().intersected(w->rect()).isEmpty());
        // The difference covers both sides, so a ring of even width is 5 on the left and 5 on the
        // right.
        QCOMPARE(ring.outer.width() - ring.inner.width(), 10);
        // As the learner sees it: the dark line stands out from the card
        // around it, and a light one from the control's own edge.
        const QImage shot = root->grab().toImage();
        const QPoint at = w->mapTo(root.get(), QPoint(0, 0));
        // Half way down the control, where its left side is straight and clear of rounded corners.
        // With the control at x = 100 and `ring.outer.left()` at -5, the four samples are taken at
        // x = 93 on the card, 97 in the dark line, 99 in the light line and 100 on the control's
        // own edge.
        const int y = at.y() + w->height() / 2;
        const QColor around = shot.pixelColor(at.x() + ring.outer.left() - 2, y);
        const QColor dark = shot.pixelColor(at.x() + ring.outer.left() + 2, y);
        const QColor light = shot.pixelColor(at.x() - 1, y);
        const QColor edge = shot.pixelColor(at.x(), y);
        QVERIFY2(ui::contrastRatio(dark, around) >= 3, qPrintable(dark.name() + around.name()));
        // One of the two lines is enough here: a light edge may be close to the light line and
        // then has to stand out from the dark one.
        QVERIFY2(ui::contrastRatio(light, edge) >= 3 || ui::contrastRatio(dark, edge) >= 3,
                 qPrintable(light.name() + edge.name()));
        shoot(root.get(), QStringLiteral("ring_") + control,
              QRect(w->mapTo(root.get(), QPoint(0, 0)), w->size()).adjusted(-30, -30, 30, 30));
    }

    void theRingStandsOutOnEveryThemeSurface_data()
    {
        using namespace ui::colors;
        QTest::addColumn<QColor>("surface");
        // The colours that a ring may be drawn over, most of them taken from the theme. The white
        // of the text pages and the dark "ink" cover the two ends of the range, and the greys and
        // stronger colours lie between them.
        const std::pair<const char *, QColor> surfaces[] = {
            {"white page and card", kBackground}, {"light purple", kPurple50},  {"grey page", kGrey100},
            {"bank page", QColor(0xFA, 0xFA, 0xFC)}, {"purple button", kPrimary}, {"deep purple", kDeepPurple},
            {"purple 700", kPurple700},           {"purple 500", kPurple500},   {"header purple", kPurple900},
            {"outlined border", kGrey400},        {"green", kGreen},            {"orange", kOrange},
            {"red", kRed},                        {"blue", kBlue},              {"teal", kTeal},
            {"ink", kInk},                        {"dimmed page", QColor(0x75, 0x75, 0x75)}};
        for (const auto &[name, colour] : surfaces)
            QTest::newRow(name) << colour;
    }
    void theRingStandsOutOnEveryThemeSurface()
    {
        QFETCH(QColor, surface);
        // Two colours far apart: on any surface one of them, two pixels wide
        // or more, contrasts by 3:1 at least.
        QVERIFY(ui::contrastRatio(ui::colors::kRingDark, ui::colors::kRingLight) >= 9);
        // Where the ratio is a quotient of luminances, a surface between the two ring colours
        // splits their 9:1 into two factors, such as 2 and 4.5. The larger factor cannot fall
        // below 3, since 3 * 3 = 9. The rows check this against the real colours.
        const double best = std::max(ui::contrastRatio(ui::colors::kRingDark, surface),
                                     ui::contrastRatio(ui::colors::kRingLight, surface));
        QVERIFY2(best >= 3, qPrintable(QString::number(best)));
    }

    void spaceOpensAnAnswerInView()
    {
        auto *page = new shell::FaqScreen;
        root->navigator()->push(page);
        QTest::qWait(50);
        auto *area = find<QScrollArea>(page, QStringLiteral("pageScroll"));
        const QList<QWidget *> questions = page->findChildren<QWidget *>(QStringLiteral("faqQuestion"));
        // More than two, so that the middle one is neither the first nor the last: of three
        // questions, index 1 is taken. The page then has content on both sides of it.
        QVERIFY(questions.size() > 2);
        QWidget *header = questions.at(questions.size() / 2);
        // Its question at the foot of the page, its answer below the fold.
        const int bottom = header->mapTo(area->widget(), QPoint(0, header->height())).y();
        // Puts the foot of the question exactly at the foot of the view. With the question ending
        // at 900 in the content and a view 600 high, the bar is set to 300, and the answer would
        // open wholly out of sight.
        area->verticalScrollBar()->setValue(bottom - area->viewport()->height());
        QTest::qWait(20);
        header->setFocus(Qt::TabFocusReason);
        QTest::keyClick(root->windowHandle(), Qt::Key_Space);
        // Looked up below the question's own parent, because the answers share one object name and
        // a search from the page could give another question's.
        auto *answer = header->parentWidget()->findChild<QWidget *>(QStringLiteral("faqAnswer"));
        QTRY_VERIFY(answer->isVisible());
        const auto whole = [area](const QWidget *w) {
            return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
        };
        QTRY_VERIFY(whole(answer));
        // Checked after the answer is in view, as scrolling too far would push the question itself
        // out at the top.
        QVERIFY(whole(header));
    }

    void anOpenListMarksItsCurrentItem()
    {
        auto *page = new QWidget;
        auto *combo = new QComboBox(page);
        combo->addItems({QStringLiteral("Any subject"), QStringLiteral("Biology"), QStringLiteral("Physics")});
        // Not the first entry, so the band must follow the current item and not just the top of
        // the list.
        combo->setCurrentIndex(1);
        root->navigator()->push(page);
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(root->windowHandle(), Qt::Key_Space);
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        QTest::qWait(50);
        // Taken from the list's viewport, so the picture and the item rectangles from `visualRect`
        // share the same coordinates.
        const QImage shot = view->viewport()->grab().toImage();
        shoot(view, QStringLiteral("open_list"));
        const QRect current = view->visualRect(view->model()->index(1, 0));
        const QRect next = view->visualRect(view->model()->index(2, 0));
        // A pixel read outside the picture gives no real colour, so both rows must lie in it
        // before their colours are compared.
        QVERIFY(shot.rect().contains(current.center()) && shot.rect().contains(next.center()));
        // A strong band behind the current item, and the text on it stands out.
        const int x = std::min(current.right(), shot.width() - 1) - 4;
        // Read near the right end of the row, 4 pixels in, where short entries such as "Biology"
        // leave the background bare. White stands for the colour of the text on the band.
        const QColor behind = shot.pixelColor(x, current.center().y());
        const QColor other = shot.pixelColor(x, next.center().y());
        QVERIFY2(ui::contrastRatio(behind, Qt::white) >= 3, qPrintable(behind.name()));
        QVERIFY2(ui::contrastRatio(behind, other) >= 3, qPrintable(behind.name() + other.name()));
        // The list is open in a popup of its own; it is closed here so that it does not stay open
        // into `cleanup`.
        combo->hidePopup();
    }

    void theDownloadDialogKeepsTheKeyboardOffItsLogAndTheRingOffItsLines()
    {
        // The button itself is pushed as the page. It gets the focus and a ring first, so the end
        // of the test can check that both return to it.
        auto *opening = new QPushButton(QStringLiteral("Download Study Materials"));
        root->navigator()->push(opening);
        opening->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ui::FocusRing::showsRing(opening));
        auto *dialog = new questions::DownloadProgressDialog(nullptr);
        dialog->showState({QStringLiteral("Downloading full database from server...")}, true);
        // Opened from the button and not from the navigator, as the application does when a
        // control opens a dialog.
        ui::openDialog(opening, dialog);
        auto *log = find<QScrollArea>(dialog, QStringLiteral("downloadLogScroll"));
        QTest::qWait(20);
        // Nothing to press yet: the keyboard stays off the log, and no ring shows.
        QVERIFY(QApplication::focusWidget() != log);
        // The check reaches beyond the log: while the download runs, no control at all may have a
        // ring, not even the button behind the dialog.
        QVERIFY(!ui::FocusRing::current().widget);
        // Once it has ended, CLOSE appears and takes the keyboard.
        // A log long enough to scroll, so Tab stops on it.
        QStringList ended{QStringLiteral("Database downloaded successfully!"), QStringLiteral("Subjects: 10"),
                          QStringLiteral("Questions: 361")};
        // With the three lines above this makes 23, more than the log can show at once. A log that
        // fits has nothing to scroll, and then Tab would not stop on it.
        for (int i = 1; i <= 20; ++i)
            ended << QStringLiteral("Picture %1 of 20 saved").arg(i);
        dialog->showState(ended, false);
        auto *close = find(dialog, QStringLiteral("downloadClose"));
        QTRY_COMPARE(QApplication::focusWidget(), close);
        // The learner may Tab to the log; its ring leaves every line whole.
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        // CLOSE and the log are the two stops in the dialog, so one Tab goes to the log and the
        // next, further down, comes back to CLOSE.
        QTRY_COMPARE(QApplication::focusWidget(), log);
        QTRY_VERIFY(ui::FocusRing::current().drawn);
        const ui::FocusRing::Ring ring = ui::FocusRing::current();
        QCOMPARE(ring.widget.data(), log);
        const QList<QLabel *> lines = log->findChildren<QLabel *>(QStringLiteral("downloadLogLine"));
        QCOMPARE(lines.size(), ended.size());
        for (QLabel *line : lines) {
            // Cut to the log's viewport, because a line scrolled out of view still has a position,
            // and that may fall on the ring though nothing of the line is drawn there.
            const QRect shown = QRect(line->mapTo(log, QPoint(0, 0)), line->size()) & log->viewport()->geometry();
            QVERIFY2(ring.band().intersected(shown).isEmpty(), qPrintable(line->text()));
        }
        shoot(root.get(), QStringLiteral("download_log_ring"), dialog->geometry().adjusted(-10, -10, 10, 10));
        // CLOSE gives the keyboard back to the control that opened the dialog,
        // with its ring.
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), close);
        shoot(root.get(), QStringLiteral("download_close_ring"), dialog->geometry().adjusted(-10, -10, 10, 10));
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), opening);
        QVERIFY(ui::FocusRing::showsRing(opening));
    }

    void aClickGivesNoRingUntilAKey()
    {
        const Subject s = subjects().value(QStringLiteral("replace data DOWNLOAD"))(*root);
        // Pressed but not released, so the button takes the focus from the mouse while its click,
        // which would end the card, has not happened yet.
        QTest::mousePress(s.control, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), s.control.data());
        QVERIFY(!ui::FocusRing::showsRing(s.control));
        // Shift does nothing to the button, so what changes is just that the learner has touched a
        // key. That alone has to bring up the ring on the control that was clicked.
        QTest::keyClick(s.control, Qt::Key_Shift);
        QVERIFY(ui::FocusRing::showsRing(s.control));
        // Ends the press, so no button is left held down when the test is over.
        QTest::mouseRelease(s.control, Qt::LeftButton);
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
        // "exam" and "study" are also the names of the modes, so the row's text goes straight into
        // `examArgs`.
        QWidget *page = screen == u"history" ? static_cast<QWidget *>(new results::ResultsHistoryScreen)
            : screen == u"faq"              ? static_cast<QWidget *>(new shell::FaqScreen)
                                            : static_cast<QWidget *>(new practice::QuestionScreen(examArgs(screen)));
        nav->push(page);
        QTest::qWait(20);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // An empty entry in the table means that the screen itself has the focus, so it is
        // compared with the page's own object name.
        QCOMPARE(focused->objectName(), focus.isEmpty() ? page->objectName() : focus);
        // Space and Enter do nothing that leaves it.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space}) {
            // On an option these keys choose an answer, and on a screen that has the focus itself
            // they must do nothing. In both cases the same page has to stay on top after each of
            // them.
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
        // The first question is the one with id 1. Its options are redrawn after the choice, so
        // the checks below ask for the focused control anew by name instead of keeping a pointer.
        QCOMPARE(screen->answers().value(1), QStringLiteral("A"));
        // The keyboard stays on the chosen option in the redrawn question.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optionTile_A"));
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optionTile_B"));
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        // Enter chooses like Space does, and the new choice replaces the old one: A has become B,
        // with no move to the next question.
        QCOMPARE(screen->answers().value(1), QStringLiteral("B"));
        QCOMPARE(root->navigator()->top(), screen);
        // The redrawn question keeps its place in the Tab order: its options
        // and Next, then the question grid.
        QStringList order;
        // Four steps on from option B. They would go wrong if the redrawn options were put at the
        // end of the Tab order, where newly made controls land by default.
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
        // Counted before the panel opens, from the same reading order that Tab follows. The number
        // is taken from the screen and not written down, so the app bar may gain a button without
        // a change here.
        const qsizetype barControls = ui::FocusOrder::readingOrder(appBar).size();
        QVERIFY(barControls > 0);
        // Opened from the keyboard, as the learner would.
        auto *open = find<QAbstractButton>(screen, opener);
        // Focus is put on the opener because Escape must give it back there, which the end of the
        // test checks.
        open->setFocus(Qt::TabFocusReason);
        QTest::keyClick(root->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY(panel->isVisible());
        for (bool forward : {true, false}) {
            QSet<QWidget *> reached;
            // Two full laps in each direction. With 24 controls in the panel and, say, 3 in the
            // app bar that is 54 presses; the second lap shows that the round closes and does not
            // run off into the covered page.
            for (int i = 0; i < 2 * (controls + barControls); ++i) {
                QTest::keyClick(root->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
                QWidget *focused = QApplication::focusWidget();
                QVERIFY2(focused && (panel->isAncestorOf(focused) || appBar->isAncestorOf(focused)),
                         qPrintable(focused ? focused->objectName() : QStringLiteral("nothing")));
                // Every button reached shows the ring on the screen: its dark
                // line is there in the drawn pixels, all round it.
                if (qobject_cast<QAbstractButton *>(focused)) {
                    QTRY_VERIFY(ui::FocusRing::current().widget == focused && ui::FocusRing::current().drawn);
                    const RingOnWindow ring = ringOn(root.get());
                    // The threshold is half the perimeter, lower than in the test of single
                    // controls: buttons in a tight grid such as the calculator's are checked here,
                    // and it is the presence of the line that matters.
                    QVERIFY2(ringPixels(root->grab().toImage(), ring.band) > ring.outer.width() + ring.outer.height(),
                             qPrintable(focused->objectName()));
                }
                // A set, so the second lap adds nothing. The count at the end then says that each
                // control was reached at least once and that nothing else was.
                reached << focused;
            }
            QCOMPARE(reached.size(), controls + barControls);
        }
        // Escape closes it and the keyboard is back where it was.
        QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->isVisible());
        // The opener has to be the very same button, and the Tab after it must not lead back into
        // the panel, which is hidden but still exists.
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
            // Presses Tab until the key has the focus. The limit of 30 ends the loop if it never
            // gets there, and the comparison below then reports which key is focused instead.
            for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), target);
            // Alternates by the number of keys pressed so far: Space for 1, Enter for plus, Space
            // for 2, Enter for equals. Both ways of pressing are covered in one sum.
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
        // The subjects arrive after the form is shown. Counting them or starting to press Tab
        // earlier would miss the chips.
        QTRY_VERIFY(setup->findChild<practice::SubjectChip *>());
        const int chips = int(setup->findChildren<practice::SubjectChip *>().size());
        QStringList order;
        // Stops at the second Back, which closes a lap. The limit allows two laps of the chips and
        // a dozen other controls, so with 10 chips at most 44 presses are made even if Back is
        // never met.
        for (int i = 0; i < 2 * (chips + 12) && order.count(QStringLiteral("backButton")) < 2; ++i) {
            QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // One lap from Back to Back: the subjects, then the fields, then the
        // actions.
        order = order.mid(order.indexOf(QStringLiteral("backButton")));
        // Gives -1 for a name that was not reached. The chain of comparisons below then fails,
        // since the position before it is above 0.
        const auto at = [&order](const char *name) { return order.indexOf(QString::fromLatin1(name)); };
        // Must be above 0 because Back is at 0 after the cut: the chips come after it, and a value
        // of -1 for no chip fails as well.
        const qsizetype firstChip = order.indexOf(QRegularExpression(QStringLiteral("subjectChip_.*")));
        QVERIFY2(firstChip > 0, qPrintable(order.join(u' ')));
        QVERIFY2(firstChip < at("classLevelCombo") && at("classLevelCombo") < at("questionsPerSubjectEdit")
                     && at("questionsPerSubjectEdit") < at("startPracticeButton"),
                 qPrintable(order.join(u' ')));
        // The chips have to follow one another without another control between them: with 10 of
        // them starting at index 1, the last is at 10.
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
        // The buttons share an object name, as rebuilt controls do, so the text is what tells the
        // right one from its neighbours.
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
            // Thirty items of 60 pixels are more than the area shows, so the column builds its
            // items on demand. Each has two buttons, "2.0" and "2.1" for item 2, the one that is
            // built again.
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
                // Called while the old buttons are still in place, since hiding the focused one
                // below takes its focus away and with it the knowledge of where the keyboard was.
                ui::FocusKeeper::keepFocusThroughRebuild(holder);
                while (QLayoutItem *item = row->takeAt(0)) {
                    if (QWidget *old = item->widget()) {
                        // Taken off the holder as well as hidden, so a search for "pressable" from
                        // the page finds the new buttons and not the ones waiting for deletion.
                        // The layout item is a separate object and is deleted by hand.
                        old->hide();
                        old->setParent(nullptr);
                        old->deleteLater();
                    }
                    delete item;
                }
                if (standIn) {
                    // Leaves the row without a control that could take the keyboard. The place has
                    // to be remembered until the next build brings the buttons back.
                    row->addWidget(new QLabel(QStringLiteral("Loading")));
                    return;
                }
                // Three buttons, with the wanted "2.1" in the middle, so a slip to either side
                // would be noticed.
                for (int k = 0; k < 3; ++k)
                    row->addWidget(button(QStringLiteral("2.%1").arg(k)));
            };
            // The first build, with nothing focused yet and an empty row, so there is nothing for
            // the focus keeper to restore.
            buildAgain(false);
        }
        root->navigator()->push(page);
        QTest::qWait(50);
        QPushButton *pressed = nullptr;
        // The target is the button reading "2.1" in all three cases; the loop runs to the end and
        // keeps the match.
        for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("pressable")))
            pressed = b->text() == u"2.1" ? b : pressed;
        QVERIFY(pressed);
        pressed->setFocus(Qt::TabFocusReason);
        if (rebuild == u"row after a stand-in") {
            buildAgain(true);
            // Time for the focus to move elsewhere if it is going to. A rebuild in the same turn
            // of the event loop would not test the case of a load that takes a while.
            QTest::qWait(20);
        }
        buildAgain(false);
        // The same control of the new build, not its neighbour nor Back.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != pressed
                    && QApplication::focusWidget()->property("text").toString() == u"2.1");
        QVERIFY(ui::FocusRing::showsRing(QApplication::focusWidget()));
        // Checked once more after a pause, so that a late change of focus, after the right button
        // had it for a moment, does not go unseen.
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget()->property("text").toString(), QStringLiteral("2.1"));
    }

    void downloadLogShowsEveryLineThenScrollsWithTheWheel()
    {
        auto *dialog = new questions::DownloadProgressDialog(nullptr);
        ui::openDialog(root->navigator(), dialog);
        // Five lines, the last one long enough to need wrapping. They must fit without scrolling,
        // which means that the dialog grows with its content up to its limit.
        const QStringList outcome{QStringLiteral("Database downloaded successfully!"), QStringLiteral("Subjects: 10"),
                                  QStringLiteral("Questions: 361"),
                                  QStringLiteral("Pictures: 40 downloaded, 3 already stored, 6 failed"),
                                  QStringLiteral("6 pictures could not be downloaded. You can retry anytime using the "
                                                 "download button below.")};
        dialog->showState(outcome, false);
        auto *box = find<QScrollArea>(dialog, QStringLiteral("downloadLogScroll"));
        // Maps the line into the viewport and asks that its whole rectangle is inside; a line cut
        // off at the bottom or hidden does not pass.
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
        // Together with the outcome this gives 45 lines, too many for the highest dialog, so the
        // scroll bar gets a range.
        for (int i = 0; i < 40; ++i)
            longLog << QStringLiteral("Downloaded picture %1 of 40").arg(i + 1);
        dialog->showState(longLog + outcome, false);
        QTRY_COMPARE(dialog->height(), questions::DownloadProgressDialog::kMaxHeight);
        QScrollBar *bar = box->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const QList<QLabel *> longLines = box->findChildren<QLabel *>(QStringLiteral("downloadLogLine"));
        QTRY_VERIFY(shownWhole(longLines.last()));
        // At its end without help from the test: the dialog follows its newest line by itself.
        QCOMPARE(bar->value(), bar->maximum());
        const QPoint at = box->viewport()->rect().center();
        // Makes sure that a line is under the pointer. The wheel event then goes to the label
        // first and has to reach the scroll area from there.
        QVERIFY(qobject_cast<QLabel *>(box->viewport()->childAt(at)));
        const QPoint inWindow = box->viewport()->mapTo(root.get(), at);
        // Handed in at the level of the window system, with positions in the window and on the
        // screen, so it takes the same route as a real wheel. An angle of 120 is one notch away
        // from the user, which scrolls back towards the older lines.
        QWindowSystemInterface::handleWheelEvent(root->windowHandle(), QPointF(inWindow),
                                                 QPointF(root->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120));
        QTRY_VERIFY(bar->value() < bar->maximum());
        shoot(root.get(), QStringLiteral("download_long_log"));
    }

    void theKeyboardGoesToTheNearestControlWhenItsOwnGoes_data()
    {
        QTest::addColumn<QString>("loss");
        // Counts from 0, while the names in the last column count from 1: from 1 is "item 2",
        // whose neighbour after it is "item 3". From 3 there is no item after it, so the one
        // before takes the keyboard, again "item 3". The -1 stands for the panel's second button.
        QTest::addColumn<int>("from");
        // The control that takes the keyboard: an item, or a control of the panel.
        QTest::addColumn<QString>("to");
        QTest::newRow("hidden") << "hide" << 1 << "item 3";
        QTest::newRow("deleted") << "delete" << 1 << "item 3";
        QTest::newRow("the last one hidden") << "hide" << 3 << "item 3";
        QTest::newRow("disabled in a build anew") << "rebuild disabled" << 1 << "item 3";
        QTest::newRow("in a panel over the page") << "hide in panel" << -1 << "panelFirst";
    }
    // Never to the screen itself, to Back, or to what a panel covers.
    void theKeyboardGoesToTheNearestControlWhenItsOwnGoes()
    {
        QFETCH(QString, loss);
        QFETCH(int, from);
        QFETCH(QString, to);
        ColumnPage column(4, loss == u"hide in panel");
        root->navigator()->push(column.page);
        if (column.panel) {
            // Shown and raised before the focus is set, so the panel lies over the items when its
            // button is lost.
            column.panel->show();
            column.panel->raise();
        }
        QTest::qWait(20);
        // Guarded, since one of the rows deletes the control while this variable is still in
        // scope.
        QPointer<QWidget> start = from >= 0 ? static_cast<QWidget *>(column.items.at(from))
                                            : column.panel->findChild<QWidget *>(QStringLiteral("panelSecond"));
        start->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start.data());
        QWidget *expected = nullptr;
        if (loss == u"hide") {
            start->hide();
            expected = column.items.at(2);
        } else if (loss == u"delete") {
            // Deleted at once and not by way of the event loop, so the focus has to move from a
            // control that no longer exists.
            delete start;
            expected = column.items.at(2);
        } else if (loss == u"rebuild disabled") {
            column.build(4);
            // The new button in the same place would be the natural one to take the keyboard.
            // Being disabled it cannot, and the next one has to.
            column.items.at(1)->setEnabled(false);
            expected = column.items.at(2);
        } else {
            start->hide();
            expected = column.panel->findChild<QWidget *>(QStringLiteral("panelFirst"));
        }
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        // Ties the pointer used above to the name in the table. For an item the place is turned
        // into its number, so index 2 gives "item 3"; a panel button is compared by its object
        // name.
        QCOMPARE(expected->objectName() == u"item" ? QStringLiteral("item %1").arg(column.items.indexOf(expected) + 1)
                                                   : expected->objectName(),
                 to);
        QVERIFY(ui::FocusRing::showsRing(expected));
        // The focus must not move on again after it has landed, for instance when old buttons are
        // finally deleted.
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    // A control disabled while it works keeps its place: Tab and Shift+Tab
    // go on from it, not from the top of the screen.
    void tabGoesOnFromABusyControl_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("to");
        QTest::newRow("Tab") << true << 2;
        QTest::newRow("Shift+Tab") << false << 0;
    }
    void tabGoesOnFromABusyControl()
    {
        QFETCH(bool, next);
        QFETCH(int, to);
        ColumnPage column(4);
        root->navigator()->push(column.page);
        QTest::qWait(20);
        QPushButton *busy = column.items.at(1);
        busy->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), busy);
        // Qt takes the focus from a control as it is disabled. The place to go on from must
        // therefore be remembered, as the focus no longer tells it.
        busy->setEnabled(false);
        QTRY_VERIFY(QApplication::focusWidget() != busy);
        QTest::qWait(20);
        // Starting from index 1, Tab has to reach 2 and Shift+Tab 0. The backward key carries the
        // Shift modifier, as it does when typed.
        QTest::keyClick(root->windowHandle(), next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), column.items.at(to).data());
    }

    // A control that stops taking the keyboard between two presses, with no
    // other change on the screen, is passed over.
    void tabPassesOverAControlThatNoLongerTakesTheKeyboard()
    {
        ColumnPage column(4);
        root->navigator()->push(column.page);
        QTest::qWait(20);
        column.items.at(0)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), column.items.at(0).data());
        // One Tab before the change, so an order worked out for this press and kept would still
        // contain the third item. The next press has to notice that it no longer takes the
        // keyboard and go from index 1 to 3.
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), column.items.at(1).data());
        column.items.at(2)->setFocusPolicy(Qt::NoFocus);
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), column.items.at(3).data());
    }

    void aStudySessionsLastQuestionKeepsTheKeyboardOnTheQuestion()
    {
        auto *screen = new practice::QuestionScreen(examArgs(QStringLiteral("study")));
        root->navigator()->push(screen);
        // The subject's last question.
        screen->jumpToQuestion(1);
        // The jump draws another question, so its options are looked up after it; the ones from
        // the first question would be out of date.
        QTRY_VERIFY(find(screen, QStringLiteral("optionTile_B")));
        QWidget *option = find(screen, QStringLiteral("optionTile_B"));
        option->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), option);
        QTest::keyClick(root->windowHandle(), Qt::Key_Space);
        // The question is built anew with its options answered: the keyboard
        // is on a control of the question, marked, never on the screen or Back.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != option);
        // Lets the focus settle before it is judged, as it may pass through another control while
        // the question is rebuilt.
        QTest::qWait(20);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now != screen && now->objectName() != u"backButton", qPrintable(now->objectName()));
        // An answered option may be there but disabled, so a control that merely exists is not
        // enough: the keyboard has to be on one that can be used.
        QVERIFY(now->isVisible() && now->isEnabled());
        QTRY_VERIFY(ui::FocusRing::showsRing(now));
        shoot(root.get(), QStringLiteral("study_last_question_answered"));
        // Tab goes on from there, and Enter leaves nothing.
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        // The answer does not bring a next question here, so without a place to go on from, Tab
        // would begin at the start of the screen, with Back.
        QVERIFY(QApplication::focusWidget()->objectName() != u"backButton");
        QCOMPARE(root->navigator()->top(), screen);
    }

    void aDialogStartsOnItsFirstControlAsTabGoes()
    {
        auto *card = new ui::DialogCard;
        auto *column = new QVBoxLayout(card);
        // A short log first, with nothing to scroll; the buttons made in the
        // reverse of the order they show.
        auto *log = new QPlainTextEdit(QStringLiteral("One line"));
        // Read-only and short enough not to scroll, so there is nothing to do in it with keys.
        // Being first in the layout, it would otherwise be the first candidate for the focus.
        log->setReadOnly(true);
        log->setObjectName(QStringLiteral("log"));
        // Made before `first` on purpose: Qt's default order follows the making of the controls
        // and would start on this one, while the layout shows it last.
        auto *second = new QPushButton(QStringLiteral("Second"));
        auto *first = new QPushButton(QStringLiteral("First"));
        column->addWidget(log);
        column->addWidget(first);
        column->addWidget(second);
        ui::openDialog(root->navigator(), card);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
    }

    void aControlTheProgramFocusesShowsWholeWithItsRing()
    {
        auto *page = new QWidget;
        auto *outer = new QVBoxLayout(page);
        auto *area = new QScrollArea;
        // The content takes the width of the area and the height that its forty buttons need,
        // which is more than the window has, so there is something to scroll.
        area->setWidgetResizable(true);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        QList<QPushButton *> buttons;
        for (int i = 0; i < 40; ++i) {
            buttons << new QPushButton(QStringLiteral("Button %1").arg(i + 1));
            column->addWidget(buttons.last());
        }
        area->setWidget(inner);
        outer->addWidget(area);
        root->navigator()->push(page);
        QTest::qWait(20);
        // "Button 34", well below the part that shows at first.
        QPushButton *far = buttons.at(33);
        // The reason is neither Tab nor the mouse, as when the program moves the focus by itself.
        // The page still has to scroll and the ring still has to be drawn.
        far->setFocus(Qt::OtherFocusReason);
        const auto whole = [area, far] {
            return area->viewport()->rect().contains(QRect(far->mapTo(area->viewport(), QPoint(0, 0)), far->size()));
        };
        QTRY_VERIFY(whole());
        QTRY_VERIFY(ui::FocusRing::current().widget == far && ui::FocusRing::current().drawn);
    }

    void backGivesTheKeyboardToTheControlThatOpenedTheScreen_data()
    {
        QTest::addColumn<bool>("builtAnew");
        QTest::newRow("the same control") << false;
        QTest::newRow("its list built anew while covered") << true;
    }
    void backGivesTheKeyboardToTheControlThatOpenedTheScreen()
    {
        QFETCH(bool, builtAnew);
        ColumnPage column(4);
        ui::Navigator *nav = root->navigator();
        nav->push(column.page);
        QTest::qWait(20);
        column.items.at(2)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), column.items.at(2).data());
        // The new page covers the column and takes the focus, so on the way back it cannot simply
        // have stayed where it was.
        nav->push(new results::ResultsHistoryScreen);
        QTest::qWait(20);
        if (builtAnew)
            column.build(4);
        QTest::qWait(20);
        nav->pop();
        // Read from `items` after the possible rebuild, so one check serves both rows: the old
        // button in the first, and the new one at the same place in the second.
        QTRY_COMPARE(QApplication::focusWidget(), column.items.at(2).data());
        QVERIFY(ui::FocusRing::showsRing(column.items.at(2)));
    }

    void theRingIsNeverTakenForAStateBorder_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::newRow("unread notification") << "notificationCard";
        QTest::newRow("current question in the grid") << "gridCell_1";
        QTest::newRow("chosen option") << "optionTile_A";
    }
    // As drawn: a control marked by its state (a purple border) shows nothing
    // like the ring's dark line until it has the keyboard, and then shows it.
    void theRingIsNeverTakenForAStateBorder()
    {
        QFETCH(QString, marked);
        // Declared before the guard below, which therefore runs first at the end: the connectivity
        // and the settings are put back while the backend still exists.
        test::FakeBackend backend;
        QTemporaryDir dir;
        const auto offline = qScopeGuard([] {
            account::setConnectivity(nullptr);
            EnvSettings::reset();
        });
        QWidget *screen = nullptr;
        if (marked == u"notificationCard") {
            auto net = std::make_shared<test::FakeConnectivity>();
            // Held outside the objects that `cleanup` resets, and so are the environment settings.
            // Without the guard they would carry over into later tests.
            account::setConnectivity(net);
            QVERIFY(test::pointApiAt(dir.path(), backend.baseUrl()));
            // Stored as the access token before the screen is made, so the request for the
            // notifications is that of a signed-in learner.
            env->keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok"));
            QJsonArray notes;
            // All three are unread, so whichever card the search by name gives has the marked
            // border.
            for (int i = 0; i < 3; ++i)
                notes.append(QJsonObject{{"id", i + 1}, {"title", QStringLiteral("Notice %1").arg(i + 1)},
                                         {"message", "Body"}, {"isRead", false}});
            backend.on("GET", QStringLiteral("/v1/notifications"),
                              test::FakeBackend::json(200, QJsonObject{{"success", true}, {"data", notes}}));
            auto *notifications = new community::NotificationsScreen;
            screen = notifications;
            root->navigator()->push(screen);
            // Both conditions are needed: the reply has come in, and the cards have been built
            // from it.
            QTRY_VERIFY(!notifications->state().isLoading && screen->findChild<QWidget *>(marked));
        } else {
            auto *question = new practice::QuestionScreen(examArgs());
            screen = question;
            root->navigator()->push(screen);
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("optionTile_A")));
            // A chosen option; the first cell is the current question.
            find(screen, QStringLiteral("optionTile_A"))->setFocus(Qt::TabFocusReason);
            // Chooses option A, which gives it the border of a chosen option. The first cell of
            // the grid is the current question from the start and needs nothing more.
            QTest::keyClick(root->windowHandle(), Qt::Key_Space);
            QTRY_COMPARE(question->answers().value(1), QStringLiteral("A"));
        }
        // Looked up after the choice, because the question is redrawn by it and the earlier option
        // may be gone.
        QWidget *control = screen->findChild<QWidget *>(marked);
        QVERIFY(control);
        // The keyboard on Back, far from it.
        find(screen, QStringLiteral("backButton"))->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        // The control's own rectangle in the window, without the ring. A border drawn for its
        // state lies just inside it, which is where `ringLikePixels` looks.
        const QRect edge(control->mapTo(root.get(), QPoint(0, 0)), control->size());
        const QImage plain = root->grab().toImage();
        shoot(root.get(), QStringLiteral("state_") + marked, edge.adjusted(-16, -16, 16, 16));
        // Not one pixel may come near the ring's colour, even at the wide tolerance. This is what
        // keeps a border for a state from being read as the keyboard's place.
        QCOMPARE(ringLikePixels(plain, edge), 0);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ui::FocusRing::current().widget == control && ui::FocusRing::current().drawn);
        QTest::qWait(20);
        const QImage ringed = root->grab().toImage();
        shoot(root.get(), QStringLiteral("state_") + marked + QStringLiteral("_focused"), edge.adjusted(-16, -16, 16, 16));
        const RingOnWindow ring = ringOn(root.get());
        // The counterpart to the check for zero: with the focus the dark line must be there, in a
        // band outside the control, on more than half of the perimeter.
        QVERIFY(ringPixels(ringed, ring.band) > ring.outer.width() + ring.outer.height());
    }

    void aQuestionOpenedByAClickStaysWhereItIs()
    {
        auto *page = new shell::FaqScreen;
        root->navigator()->push(page);
        QTest::qWait(50);
        auto *area = find<QScrollArea>(page, QStringLiteral("pageScroll"));
        const QList<QWidget *> questions = page->findChildren<QWidget *>(QStringLiteral("faqQuestion"));
        QWidget *header = questions.at(questions.size() / 2);
        const int bottom = header->mapTo(area->widget(), QPoint(0, header->height())).y();
        // The same starting position as in the test with Space: the question at the foot of the
        // view and its answer below it. There the page scrolls to the answer; after a click it
        // must not, as the question would move away from under the pointer.
        area->verticalScrollBar()->setValue(bottom - area->viewport()->height());
        QTest::qWait(20);
        const int before = area->verticalScrollBar()->value();
        QTest::mouseClick(header, Qt::LeftButton);
        auto *answer = header->parentWidget()->findChild<QWidget *>(QStringLiteral("faqAnswer"));
        QTRY_VERIFY(answer->isVisible());
        // The bar is compared after a pause, since a scroll that follows the opening would come
        // later than the answer's becoming visible.
        QTest::qWait(50);
        QCOMPARE(area->verticalScrollBar()->value(), before);
    }
};

// Supplies a `main` with a QApplication and runs the private slots. The class is declared in a
// source file, so the output of moc has to be included below it for the slots to be found.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
