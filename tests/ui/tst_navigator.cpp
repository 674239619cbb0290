/*
 * Exercises a stack of screens and the message bar that floats over them. Screens are pushed
 * directly or built by named route factories, and leave by pop or replacement, which hands a value
 * to the callback given at push. The later tests start messages from a widget inside the window,
 * then check their queueing, their place and that mouse presses pass through them.
 */
#include "ui/navigator.h"
#include "ui/route_args.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace tavimo::ui;

namespace {
// The object name tells the tests which screen is on top. The label has no parent, so a test that
// pushes it leaves its deletion to the navigator.
QWidget *screen(const QString &name)
{
    auto *w = new QLabel(name);
    w->setObjectName(name);
    return w;
}
} // namespace

class TestNavigator : public QObject {
    Q_OBJECT

private slots:
    void pushPopAndCompletionValues()
    {
        Navigator nav;
        nav.push(screen("home"));
        QVERIFY(!nav.canPop());
        // The last screen stays: with one on the stack, pop refuses and returns false.
        QVERIFY(!nav.pop());

        QVariant result;
        int calls = 0;
        // QPointer turns null when the widget is destroyed, which lets the end of this test
        // observe the deletion, even one that waits for the event loop.
        QPointer<QWidget> pushed = screen("detail");
        nav.push(pushed, [&](const QVariant &r) { result = r; ++calls; });
        QCOMPARE(nav.top(), pushed.data());
        QCOMPARE(nav.currentWidget(), pushed.data());
        QVERIFY(nav.pop(42));
        QCOMPARE(calls, 1);
        QCOMPARE(result.toInt(), 42);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("home"));
        QTRY_VERIFY(pushed.isNull()); // popped screens are deleted
    }

    void replaceCompletesTheReplacedScreen()
    {
        Navigator nav;
        nav.push(screen("home"));
        int calls = 0;
        nav.push(screen("setup"), [&](const QVariant &) { ++calls; });
        nav.replace(screen("question"));
        // Replacing finishes "setup" at once, so its callback runs here. The depth stays 2, home
        // and question, and the pop below must not run that callback a second time.
        QCOMPARE(calls, 1);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("question"));
        QVERIFY(nav.pop());
        QCOMPARE(calls, 1);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("home"));
    }

    void namedRoutesWithArguments()
    {
        Navigator nav;
        nav.setRoutes({
            {"/home", [](const QVariant &) { return screen("home"); }},
            {"/practice-review", [](const QVariant &args) -> QWidget * {
                 // A factory refuses bad arguments by returning null; pushNamed then reports false
                 // and the stack keeps its depth of 1.
                 if (!args.canConvert<SessionRouteArgs>())
                     return nullptr;
                 const auto a = args.value<SessionRouteArgs>();
                 return screen(QStringLiteral("review-%1-%2").arg(a.sessionId).arg(a.filter.value_or("all")));
             }},
        });
        nav.push(screen("splash"));
        QVERIFY(!nav.pushNamed("/nowhere"));
        QVERIFY(!nav.pushNamed("/practice-review")); // arguments missing
        QCOMPARE(nav.depth(), 1);
        // The id 7 and filter "wrong" travel inside a QVariant and come out in the name
        // "review-7-wrong"; with no filter the factory would put "all" there.
        QVERIFY(nav.pushNamed("/practice-review", QVariant::fromValue(SessionRouteArgs{7, QStringLiteral("wrong")})));
        QCOMPARE(nav.top()->objectName(), QStringLiteral("review-7-wrong"));

        // Replacing the whole stack leaves nothing to go back to.
        QVERIFY(nav.replaceAllNamed("/home"));
        QCOMPARE(nav.depth(), 1);
        QVERIFY(!nav.canPop());
        QCOMPARE(nav.top()->objectName(), QStringLiteral("home"));
    }

    void navigatorOfFindsTheEnclosingStack()
    {
        Navigator nav;
        auto *page = new QWidget;
        auto *child = new QLabel(page);
        nav.push(page);
        QCOMPARE(Navigator::of(child), &nav);
        // A widget outside a navigator has no enclosing stack, so the lookup gives null.
        QLabel loose;
        QVERIFY(!Navigator::of(&loose));
    }

    void snackBarsShowOneAfterAnother()
    {
        QMainWindow window;
        window.resize(800, 600);
        auto *host = new SnackBarHost(&window);
        auto *content = new QLabel(&window);
        window.setCentralWidget(content);
        window.show();
        showSnackBar(content, "first", 60);
        showSnackBar(content, "second", 60, QColor(0xD3, 0x2F, 0x2F));
        QCOMPARE(host->currentText(), QStringLiteral("first"));
        // Only waiting messages count as pending: "first" is on show, which leaves just "second".
        QCOMPARE(host->pendingCount(), 1);
        QVERIFY(host->isVisible());
        // The bar must end inside the window and start in its lower half, below y = 300 when the
        // window is 600 high.
        QVERIFY(host->geometry().bottom() < window.height() && host->y() > window.height() / 2);
        // The retrying checks run the event loop until the first message gives way to the second
        // and the bar then hides.
        QTRY_COMPARE(host->currentText(), QStringLiteral("second"));
        QTRY_VERIFY(!host->isVisible());
        showSnackBar(nullptr, "no context"); // a screen that is gone shows nothing
        QCOMPARE(host->pendingCount(), 0);
    }

    // A message floats over the foot of the screen, where the main buttons
    // are: a press on it, on its text too, is a press on the button beneath.
    void aPressOnASnackBarReachesTheButtonBeneath()
    {
        QWidget window;
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        layout->addStretch();
        auto *button = new QPushButton(QStringLiteral("SUBMIT"));
        // The button is made tall enough to lie under the centres of both the bar and its text,
        // which the loop confirms before each click.
        button->setMinimumHeight(140);
        layout->addWidget(button);
        auto *host = new SnackBarHost(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The long duration keeps the message up through both clicks, so the final text check can
        // show that a press doesn't dismiss it.
        showSnackBar(button, QStringLiteral("Your earlier practice history could not be opened"), 60000);
        QVERIFY(host->isVisible());
        QSignalSpy pressed(button, &QPushButton::clicked);
        auto *text = host->findChild<QLabel *>(QStringLiteral("snackBarText"));
        for (QWidget *target : {static_cast<QWidget *>(host), static_cast<QWidget *>(text)}) {
            const QPoint at = target->mapTo(&window, target->rect().center());
            QVERIFY(button->geometry().contains(at));
            // Through the window, as a real press comes: it goes to whatever
            // the window finds under the pointer.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        }
        // One click for the bar and one for its text.
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(host->currentText(), QStringLiteral("Your earlier practice history could not be opened"));
    }
};

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
