// Texts built to exhaust the machine: each is shown within seconds, without
// a crash, in a bounded form.
#include "questions/question_text.h"
#include "questions/tex_engine.h"
#include "questions/tex_flow.h"
#include "questions/tex_typesetter.h"
#include "questions/tex_view.h"
#include "questions/text_block.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace tavimo::questions;
using namespace std::chrono_literals;

namespace {

constexpr int kSettleTimeoutMs = 30000;

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

bool settled(const QuestionText &view)
{
    if (const auto *flow = view.findChild<TexFlow *>())
        return flow->waitingCount() == 0;
    if (const auto *math = view.findChild<TexView *>())
        return math->state() != TexView::State::Waiting;
    return true;
}

} // namespace

class TstTextLimits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The script loads once, before the first row's clock starts.
        TexTypesetter::instance().warmUp();
    }

    void hostileTextsEndBoundedWithoutACrash_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("budgetMs"); // -1 keeps the usual time budget
        QTest::addColumn<QString>("shown");

        QTest::newRow("a rule thousands of em wide")
            << u"$\\rule{3000em}{3000em}$"_qs << -1 << u"picture within 2048 pixels a side"_qs;
        QTest::newRow("a 2,000-term sum") << u"$"_qs + repeated(u"x_{k}+"_qs, 2000) + u"1$"_qs << -1
                                          << u"text with the too-long note"_qs;
        // Under the length limit, given no time at all.
        QTest::newRow("a formula past its time budget")
            << u"$"_qs + repeated(u"\\frac{a}{b}+"_qs, 120) + u"c$"_qs << 0 << u"text with the too-slow note"_qs;
        QTest::newRow("16,000 inline formulas") << repeated(u"$x$ "_qs, 16000) << -1 << u"flow cut at the limit"_qs;
        QTest::newRow("a megabyte without spaces") << repeated(u"w"_qs, 1'000'000) << -1 << u"text cut at the limit"_qs;
        QTest::newRow("a megabyte around a formula")
            << u"$y$"_qs + repeated(u"w"_qs, 1'000'000) << -1 << u"flow cut at the limit"_qs;
    }

    void hostileTextsEndBoundedWithoutACrash()
    {
        QFETCH(QString, text);
        QFETCH(int, budgetMs);
        QFETCH(QString, shown);
        if (budgetMs >= 0)
            TexTypesetter::instance().setTimeBudget(std::chrono::milliseconds(budgetMs));
        const auto restoreBudget = qScopeGuard([] { TexTypesetter::instance().setTimeBudget(TexEngine::kDefaultTimeBudget); });

        QScrollArea window;
        window.resize(1366, 768);
        window.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *view = new QuestionText(text);
        layout->addWidget(view);
        window.setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*view), kSettleTimeoutMs);
        QCoreApplication::processEvents();
        // Drawing the whole text, not only the visible part, must not crash.
        QVERIFY(!view->grab().isNull());

        if (shown == u"picture within 2048 pixels a side") {
            const auto *math = view->findChild<TexView *>();
            QCOMPARE(math->state(), TexView::State::Drawn);
            const QPixmap picture = view->findChild<QLabel *>(u"mathPicture"_qs)->pixmap();
            QVERIFY(picture.width() <= kMaxFormulaSidePixels && picture.height() <= kMaxFormulaSidePixels);
            QVERIFY(picture.width() >= kMaxFormulaSidePixels - 1 || picture.height() >= kMaxFormulaSidePixels - 1);
        } else if (shown.startsWith(u"text with the")) {
            const auto *math = view->findChild<TexView *>();
            QCOMPARE(math->state(), TexView::State::PlainText);
            const QString expected = shown.contains(u"too-long") ? TexTypesetter::tooLongMessage()
                                                                 : TexTypesetter::tooSlowMessage();
            QCOMPARE(math->message(), expected);
            QCOMPARE(view->findChild<TextBlock *>(u"mathNote"_qs)->text(), expected);
            QVERIFY(view->findChild<TextBlock *>(u"mathPlainText"_qs)->text().startsWith(u"x_{k}+") ||
                    view->findChild<TextBlock *>(u"mathPlainText"_qs)->text().startsWith(u"\\frac{a}{b}+"));
        } else if (shown == u"flow cut at the limit") {
            const auto *flow = view->findChild<TexFlow *>();
            QVERIFY(flow);
            // The pieces are drawn by the flow: it holds no widget at all.
            QVERIFY(flow->findChildren<QWidget *>().isEmpty());
            qsizetype characters = 0;
            for (int i = 0; i < flow->count(); ++i) {
                characters += flow->pieceText(i).size();
                if (flow->isMath(i))
                    QCOMPARE(flow->state(i), TexView::State::Drawn);
            }
            QVERIFY(characters <= QuestionText::kMaxShownLength + 1);
            QVERIFY(flow->pieceText(flow->count() - 1).endsWith(u"…"));
        } else {
            const auto *block = view->findChild<TextBlock *>(u"plainText"_qs);
            QCOMPARE(block->text().size(), QuestionText::kMaxShownLength + 1);
            QVERIFY(block->text().endsWith(u"…"));
        }
    }

    void aFormulaThatTimedOutOnceIsTypesetOnItsNextShowing()
    {
        const QString text = u"$"_qs + repeated(u"\\sqrt{a_{k}}+"_qs, 40) + u"b$"_qs;
        {
            // A busy machine, briefly: the conversion runs out of time.
            TexTypesetter::instance().setTimeBudget(0ms);
            const auto restoreBudget = qScopeGuard([] { TexTypesetter::instance().setTimeBudget(TexEngine::kDefaultTimeBudget); });
            QuestionText slow(text);
            auto *math = slow.findChild<TexView *>();
            QTRY_COMPARE_WITH_TIMEOUT(math->state(), TexView::State::PlainText, kSettleTimeoutMs);
            QCOMPARE(math->message(), TexTypesetter::tooSlowMessage());
        }
        QuestionText again(text);
        QTRY_COMPARE_WITH_TIMEOUT(again.findChild<TexView *>()->state(), TexView::State::Drawn, kSettleTimeoutMs);
    }

    void aFormulaThatTimesOutAgainWaitsBeforeItsNextTry()
    {
        const QString text = u"$"_qs + repeated(u"\\sqrt{b_{k}}+"_qs, 40) + u"c$"_qs;
        {
            TexTypesetter::instance().setTimeBudget(0ms);
            const auto restoreBudget = qScopeGuard([] { TexTypesetter::instance().setTimeBudget(TexEngine::kDefaultTimeBudget); });
            for (int showing = 1; showing <= 2; ++showing) {
                QuestionText slow(text);
                QTRY_COMPARE_WITH_TIMEOUT(slow.findChild<TexView *>()->state(), TexView::State::PlainText,
                                          kSettleTimeoutMs);
            }
        }
        // Shown once more at once, it stays text with its note and is not queued.
        {
            QuestionText again(text);
            QCOMPARE(again.findChild<TexView *>()->state(), TexView::State::PlainText);
            QCOMPARE(again.findChild<TexView *>()->message(), TexTypesetter::tooSlowMessage());
            QCOMPARE(TexTypesetter::instance().pendingCount(), 0);
        }
        // Once the wait is over it is tried again, and typeset.
        const auto later = std::chrono::steady_clock::now() + 61s;
        TexTypesetter::instance().setClock([later] { return later; });
        const auto restoreClock = qScopeGuard([] { TexTypesetter::instance().setClock(nullptr); });
        QuestionText afterTheWait(text);
        QTRY_COMPARE_WITH_TIMEOUT(afterTheWait.findChild<TexView *>()->state(), TexView::State::Drawn, kSettleTimeoutMs);
    }

    void aConversionStillRunningAtItsDeadlineIsGivenUp()
    {
        // A script whose conversions never end by themselves: only the
        // watchdog stops them (or, should it fail, the script after a minute).
        QTemporaryDir dir;
        const QString script = dir.filePath(u"endless.js"_qs);
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("var TavimoTex = {\n"
                       "    setTextMeasurer: function (measure) {},\n"
                       "    tex2svg: function (tex, display) {\n"
                       "        var end = Date.now() + 60000;\n"
                       "        while (Date.now() < end) {}\n"
                       "        return { svg: '', error: 'never stopped' };\n"
                       "    }\n"
                       "};\n");
        }
        // A clock that stands still until the test moves it; it notes when a
        // conversion reads it, which happens first when its deadline is set.
        struct Clock {
            std::atomic<std::chrono::steady_clock::rep> now{std::chrono::steady_clock::now().time_since_epoch().count()};
            std::atomic<int> readsAway{0};
            Qt::HANDLE gui = QThread::currentThreadId();
        };
        const auto clock = std::make_shared<Clock>();
        TexTypesetter &typesetter = TexTypesetter::instance();
        typesetter.setClock([clock] {
            if (QThread::currentThreadId() != clock->gui)
                ++clock->readsAway;
            return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(clock->now.load()));
        });
        typesetter.setScript(script);
        const auto restore = qScopeGuard([&typesetter] {
            typesetter.setScript(QString());
            typesetter.setClock(nullptr);
        });
        const auto moveClock = [&clock](std::chrono::milliseconds by) {
            clock->now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by).count();
        };

        const QString text = u"$\\frac{p}{q}+r$"_qs;
        for (int showing = 1; showing <= 2; ++showing) {
            clock->readsAway = 0;
            QuestionText view(text);
            auto *math = view.findChild<TexView *>();
            // The conversion has started and its deadline is set.
            QTRY_VERIFY_WITH_TIMEOUT(clock->readsAway > 0, kSettleTimeoutMs);
            // Just before the deadline the watchdog, having looked at the
            // clock again, lets it run.
            moveClock(TexEngine::kDefaultTimeBudget - 1ms);
            const int reads = clock->readsAway;
            QTRY_VERIFY_WITH_TIMEOUT(clock->readsAway >= reads + 2, kSettleTimeoutMs);
            QCOMPARE(math->state(), TexView::State::Waiting);
            // Past it, the conversion is stopped and the formula shown as
            // text with its note.
            moveClock(2ms);
            QTRY_COMPARE_WITH_TIMEOUT(math->state(), TexView::State::PlainText, kSettleTimeoutMs);
            QCOMPARE(math->message(), TexTypesetter::tooSlowMessage());
        }
        // Both give-ups were recorded: the third showing waits without a try.
        QuestionText third(text);
        QCOMPARE(third.findChild<TexView *>()->state(), TexView::State::PlainText);
        QCOMPARE(third.findChild<TexView *>()->message(), TexTypesetter::tooSlowMessage());
        QCOMPARE(typesetter.pendingCount(), 0);
    }

    void aFormulaAfterATimeOutIsTypesetAgain()
    {
        // The engine is loaded afresh after an interrupted conversion.
        QuestionText view(u"$\\frac{3}{7}$"_qs);
        auto *math = view.findChild<TexView *>();
        QTRY_COMPARE_WITH_TIMEOUT(math->state(), TexView::State::Drawn, kSettleTimeoutMs);
    }
};

QTEST_MAIN(TstTextLimits)
#include "tst_text_limits.moc"
