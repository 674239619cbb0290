// The typesetter seen through the question text view: formulas arrive while
// the window keeps running, parse errors show the parser's message, and the
// style reaches the drawn formula.
#include "questions/question_text.h"
#include "questions/tex_engine.h"
#include "questions/tex_flow.h"
#include "questions/tex_typesetter.h"
#include "questions/tex_view.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace tavimo::questions;

namespace {

constexpr int kArrivalTimeoutMs = 30000;

QImage pictureOf(const QuestionText &view)
{
    const auto *picture = view.findChild<QLabel *>(u"mathPicture"_qs);
    return picture ? picture->pixmap().toImage() : QImage();
}

// The colour of the most opaque pixel, and how many pixels carry ink.
struct Ink {
    QColor strongest;
    int pixels = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    int alpha = -1;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() > 0)
                ++ink.pixels;
            if (c.alpha() > alpha) {
                alpha = c.alpha();
                ink.strongest = c;
            }
        }
    }
    return ink;
}

// Nanoseconds this thread has spent ready to run but waiting for a CPU.
qint64 runQueueWait()
{
    QFile stat(u"/proc/thread-self/schedstat"_qs);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

} // namespace

class TstTexTypesetter : public QObject {
    Q_OBJECT
private slots:
    // First, while the script is still unloaded: the window keeps ticking.
    void loadingFormulasNeverBlocksTheWindow()
    {
        // The window is built and shown first: that work is the window's own.
        // What follows is the wait for the script and the formulas. As on the
        // question screens, the texts sit in a scroll area of a window whose
        // size the formulas do not change.
        QScrollArea window;
        window.resize(800, 600);
        window.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        QList<TexFlow *> formulas;
        for (int k = 0; k < 40; ++k) {
            auto *view = new QuestionText(QStringLiteral("Evaluate $x_{%1}^2+\\frac{%1}{%2}=\\sqrt{%3}$ for x")
                                              .arg(k)
                                              .arg(k + 1)
                                              .arg(3 * k));
            layout->addWidget(view);
            formulas << view->findChild<TexFlow *>();
        }
        window.setWidget(content);
        window.show();

        // The window is held up when its thread is busy between two ticks of
        // a 2 ms timer. Left out are the time the thread sleeps waiting for
        // events and the time it waits for a CPU: on a loaded machine the
        // system may wake or run it late, which is no work of ours.
        QElapsedTimer clock;
        qint64 lastTick = -1;
        qint64 asleepSinceTick = 0;
        qint64 asleepAt = -1;
        qint64 longestBusy = 0;
        qint64 longestGap = 0;
        qint64 waitedForCpu = runQueueWait();
        auto *dispatcher = QAbstractEventDispatcher::instance();
        const auto sleeping = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                      [&] { asleepAt = clock.nsecsElapsed(); });
        const auto waking = connect(dispatcher, &QAbstractEventDispatcher::awake, this, [&] {
            if (asleepAt >= 0)
                asleepSinceTick += clock.nsecsElapsed() - asleepAt;
            asleepAt = -1;
        });
        QEventLoop loop;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpuWait = runQueueWait();
            if (lastTick >= 0) {
                longestGap = qMax(longestGap, now - lastTick);
                longestBusy = qMax(longestBusy, now - lastTick - asleepSinceTick - (cpuWait - waitedForCpu));
            }
            waitedForCpu = cpuWait;
            lastTick = now;
            asleepSinceTick = 0;
            const bool allDrawn = std::all_of(formulas.cbegin(), formulas.cend(), [](const TexFlow *f) {
                return f->state(1) == TexView::State::Drawn;
            });
            if (allDrawn || now > kArrivalTimeoutMs * 1'000'000LL)
                loop.quit();
        });
        clock.start();
        ticker.start();
        loop.exec(); // not QTest::qWait, which sleeps between its rounds
        ticker.stop();
        disconnect(sleeping);
        disconnect(waking);

        for (const TexFlow *formula : formulas) {
            QVERIFY(formula->isMath(1));
            QCOMPARE(formula->state(1), TexView::State::Drawn);
        }
        qInfo("formulas drawn after %.0f ms; the window was busy for at most %.1f ms at a time "
              "(longest gap between ticks %.1f ms)",
              clock.nsecsElapsed() / 1e6, longestBusy / 1e6, longestGap / 1e6);
        // The 16 ms frame goal is the benchmark's to measure; here the bound
        // only has to catch the script or a formula being loaded on this
        // thread (hundreds of milliseconds) and stay clear of a busy machine.
        QVERIFY2(longestBusy <= 150'000'000,
                 qPrintable(QStringLiteral("the window was held up for %1 ms").arg(longestBusy / 1e6)));
    }

    void aFormulaIsTypeset()
    {
        QuestionText view(u"$$\\frac{1}{2}$$"_qs);
        auto *math = view.findChild<TexView *>();
        QVERIFY(math);
        QTRY_COMPARE_WITH_TIMEOUT(math->state(), TexView::State::Drawn, kArrivalTimeoutMs);
        const QImage picture = pictureOf(view);
        QVERIFY(!picture.isNull());
        // A display fraction stands taller than it is wide.
        QVERIFY(picture.height() > picture.width());
        QVERIFY(inkOf(picture).pixels > 20);
    }

    void aParseErrorShowsTheMessageAsSelectableText()
    {
        QuestionText view(u"$\\frac{1}{$"_qs);
        auto *math = view.findChild<TexView *>();
        QTRY_COMPARE_WITH_TIMEOUT(math->state(), TexView::State::ParseError, kArrivalTimeoutMs);
        auto *message = view.findChild<QLabel *>(u"mathError"_qs);
        QVERIFY(message);
        QCOMPARE(message->text(), u"Missing close brace"_qs);
        QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void colourSizeAndWeightReachTheFormula()
    {
        QuestionTextStyle small;
        small.fontSize = 16;
        QuestionTextStyle large = small;
        large.fontSize = 32;
        large.color = QColor(0x2E, 0x7D, 0x32);
        QuestionTextStyle bold = small;
        bold.fontWeight = QFont::Bold;

        const QString tex = u"$\\sqrt{b^2-4ac}$"_qs;
        QuestionText smallView(tex, small), largeView(tex, large), boldView(tex, bold);
        for (QuestionText *view : {&smallView, &largeView, &boldView}) {
            QTRY_COMPARE_WITH_TIMEOUT(view->findChild<TexView *>()->state(), TexView::State::Drawn,
                                      kArrivalTimeoutMs);
        }
        const QImage s = pictureOf(smallView), l = pictureOf(largeView), b = pictureOf(boldView);
        const QSizeF smallSize = s.deviceIndependentSize(), largeSize = l.deviceIndependentSize();
        QVERIFY(qAbs(largeSize.width() / smallSize.width() - 2.0) < 0.1);
        QVERIFY(qAbs(largeSize.height() / smallSize.height() - 2.0) < 0.1);
        QCOMPARE(inkOf(l).strongest.rgb(), large.color.rgb());
        QCOMPARE(inkOf(s).strongest.rgb(), QColor(Qt::black).rgb());
        QVERIFY(inkOf(b).pixels > inkOf(s).pixels);
    }

    void eachExpressionStandsAlone()
    {
        TexEngine engine;
        QVERIFY2(engine.isReady(), qPrintable(engine.loadError()));
        QVERIFY(engine.convert(u"\\newcommand{\\R}{x}\\R"_qs).error.isEmpty());
        QCOMPARE(engine.convert(u"\\R"_qs).error, u"Undefined control sequence \\R"_qs);
        // Stretched symbols are drawn without nested <svg>, which QtSvg skips.
        const TexSvg tall = engine.convert(u"\\left(\\begin{matrix}1\\\\2\\\\3\\\\4\\end{matrix}\\right)"_qs);
        QCOMPARE(tall.svg.count("<svg"), 1);
    }

    void aMissingScriptIsReportedNotThrown()
    {
        TexEngine engine(u":/mathjax/missing.js"_qs);
        QVERIFY(!engine.isReady());
        QVERIFY(!engine.loadError().isEmpty());
    }
};

QTEST_MAIN(TstTexTypesetter)
#include "tst_tex_typesetter.moc"
