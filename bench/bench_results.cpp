// Results history and progress summary on a heavy practice history: 2,000
// sessions with 80,000 answers. Before timing anything, the grouped loaders
// are checked against the straightforward per-session forms; a mismatch
// fails the run. One Tab press on the history screen of the 2,000 sessions,
// from the key to the settled window, the keyboard going on through the list
// press after press, is timed too: at most 16 ms.

#include "naive_results.h"
#include "tab_press.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include "database/app_database.h"
#include "platform/logging.h"
#include "ui/lazy_column.h"
#include "results/progress_summary.h"
#include "results/progress_summary_card.h"
#include "results/results_history.h"
#include "results/results_history_screen.h"

#include "results/chart_painters.h"

#include <QApplication>
#include <QPainter>
#include <QCoroTask>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

using namespace tavimo;
using namespace tavimo::results;

namespace {

// The check run expects exactly this many history entries, and BM_OpenSessionCardAnswers wraps its
// ids here, so every session the benchmarks see must come from fillHistory.
constexpr int kSessions = 2000;
constexpr int kAnswersPerSession = 40;

// Wraps the awaited call in a coroutine so that fillHistory, an ordinary function, can block on it
// with waitFor. A failed open becomes a null pointer.
QCoro::Task<db::Connection *> connection()
{
    auto opened = co_await db::AppDatabase::getDatabase();
    co_return opened ? *opened : nullptr;
}

// Writes 2,000 setups, 2,000 sessions and 80,000 answers. It returns false when there is no
// connection, when there are no questions to answer, or when an insert fails.
bool fillHistory()
{
    db::Connection *c = QCoro::waitFor(connection());
    if (!c)
        return false;
    // The fixed order matters: the random draws below are positions in this list, so another order
    // would give other answers for the same seed.
    const auto ids = c->select(QStringLiteral("SELECT id FROM likely_questions ORDER BY id"));
    if (!ids || ids->isEmpty())
        return false;
    QList<qint64> questions;
    for (const db::Row &row : *ids)
        questions << row.value("id").toLongLong();
    // A constant seed keeps the history the same from run to run, so timings can be compared.
    QRandomGenerator random(20260615);
    const char *categories[] = {"jamb", "waec", "neco", "junior_certificate"};
    // All 84,000 inserts share one transaction instead of being committed one by one. The first
    // failing insert ends the lambda with its status.
    const auto status = db::inTransaction(*c, [&](db::Connection &t) -> Status {
        for (int s = 0; s < kSessions; ++s) {
            // Categories repeat every 4 sessions and years every 9, from 2015 to 2023. Session 10,
            // for example, gets "neco" (10 % 4 = 2) and 2016 (10 % 9 = 1).
            if (auto ok = t.execute(QStringLiteral("INSERT INTO practice_setups (class_level, exam_category, exam_year) "
                                                   "VALUES ('ss3', ?, ?)"),
                                    {QString::fromLatin1(categories[s % 4]), 2015 + s % 9});
                !ok)
                return ok;
            // Read straight after its insert, because the session's own insert replaces the last
            // row id.
            const qint64 setupId = t.lastInsertRowId();
            if (auto ok = t.execute(QStringLiteral("INSERT INTO practice_sessions (user_id, setup_id, score, "
                                                   "total_questions, status) VALUES (1, ?, 0, ?, 'completed')"),
                                    {setupId, kAnswersPerSession});
                !ok)
                return ok;
            const qint64 sessionId = t.lastInsertRowId();
            // The upper bound is excluded, so a session's skill lies between 20 and 94. With a
            // skill of 70, the draws 0 to 69 out of 0 to 99 count as right, so about 70% of its
            // answers are correct.
            const int skill = random.bounded(20, 95);
            for (int a = 0; a < kAnswersPerSession; ++a) {
                // Questions are drawn with replacement, so one session may hold the same question
                // twice.
                const qint64 q = questions.at(random.bounded(int(questions.size())));
                const bool right = random.bounded(100) < skill;
                // The letter follows the drawn result, not the question's own correct option;
                // is_correct is the column the summary queries count.
                if (auto ok = t.execute(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, "
                                                       "selected_option, is_correct) VALUES (?, ?, ?, ?)"),
                                        {sessionId, q, right ? "A" : "B", right ? 1 : 0});
                    !ok)
                    return ok;
            }
        }
        return success();
    });
    return status.ok();
}

// Compares position by position, columns as well as values, so the same rows in another order
// count as different. Two empty lists are equal.
bool sameRows(const QList<db::Row> &a, const QList<db::Row> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].columns() != b[i].columns() || a[i].values() != b[i].values())
            return false;
    }
    return true;
}

// Stops at the first difference and says on stderr where it was, so main can end before anything
// is timed.
bool checkSameFigures()
{
    const ProgressSummary grouped = QCoro::waitFor(loadProgressSummary());
    const ProgressSummary naive = QCoro::waitFor(bench::naiveProgressSummary());
    // The averages are compared exactly, without a tolerance, so both forms must add and divide in
    // a way that rounds alike. The message prints 17 significant digits, enough to tell any two
    // different doubles apart.
    if (grouped.testsTaken != naive.testsTaken || grouped.averageAccuracy != naive.averageAccuracy
        || grouped.bestSubject != naive.bestSubject || grouped.weakestSubject != naive.weakestSubject) {
        std::fprintf(stderr, "progress summary differs: %d/%d %.17g/%.17g\n", grouped.testsTaken, naive.testsTaken,
                     grouped.averageAccuracy, naive.averageAccuracy);
        return false;
    }
    const auto fast = test::await(fetchResultsHistory());
    const auto full = test::await(bench::naiveResultsHistory());
    // Comparing with kSessions as well keeps two equally short or empty histories from passing as
    // a match.
    if (!fast || !full || fast->size() != full->size() || fast->size() != kSessions) {
        std::fprintf(stderr, "history differs in size\n");
        return false;
    }
    for (qsizetype i = 0; i < fast->size(); ++i) {
        const SessionHistoryEntry &a = fast->at(i);
        const SessionHistoryEntry &b = full->at(i);
        // The grouped history reads a session's subjects and answers when its card opens.
        const auto opened = test::await(fetchSessionCardDetail(a.overall.value("session_id").toLongLong()));
        // The order of the tests matters: opened is read only once it is known to hold a value,
        // and the equal group counts let the loop below index both lists with g.
        if (!opened || !sameRows({a.overall}, {b.overall}) || !sameRows(opened->subjects, b.detail->subjects)
            || opened->questionsBySubject.size() != b.detail->questionsBySubject.size()) {
            std::fprintf(stderr, "history entry %lld differs\n", qlonglong(i));
            return false;
        }
        for (qsizetype g = 0; g < opened->questionsBySubject.size(); ++g) {
            const SubjectGroup &x = opened->questionsBySubject.at(g);
            const SubjectGroup &y = b.detail->questionsBySubject.at(g);
            if (x.name != y.name || !sameRows(x.answers, y.answers)) {
                std::fprintf(stderr, "answers of entry %lld differ\n", qlonglong(i));
                return false;
            }
        }
    }
    std::fprintf(stderr, "check run: grouped figures equal the per-session figures (%d sessions, %d answers, "
                         "tests %d, average %.4f, best %s, weakest %s)\n",
                 kSessions, kSessions * kAnswersPerSession, grouped.testsTaken, grouped.averageAccuracy,
                 qPrintable(grouped.bestSubject), qPrintable(grouped.weakestSubject));
    return true;
}

void BM_HistoryGrouped(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(test::await(fetchResultsHistory()).ok());
}
BENCHMARK(BM_HistoryGrouped)->Unit(benchmark::kMillisecond);

// The counterpart of BM_HistoryGrouped: each pass also reads all 80,000 answers, which the grouped
// form leaves until a card opens.
void BM_HistoryAllAnswers(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(test::await(bench::naiveResultsHistory()).ok());
}
BENCHMARK(BM_HistoryAllAnswers)->Unit(benchmark::kMillisecond);

void BM_OpenSessionCardAnswers(benchmark::State &state)
{
    qint64 id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::await(fetchSessionCardDetail(id)).ok());
        // Walks the ids 1 to 2000 and starts again: 1 gives 2, 1999 gives 2000, and 2000 gives 1.
        // This relies on the sessions having been numbered from 1 without gaps.
        id = id % kSessions + 1;
    }
}
BENCHMARK(BM_OpenSessionCardAnswers)->Unit(benchmark::kMillisecond);

void BM_ProgressSummaryGrouped(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(loadProgressSummary()).testsTaken);
}
BENCHMARK(BM_ProgressSummaryGrouped)->Unit(benchmark::kMillisecond);

// Each pass runs 2,002 statements: one for the session ids, one for each of the 2,000 sessions and
// one for the subjects.
void BM_ProgressSummaryPerSession(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(bench::naiveProgressSummary()).testsTaken);
}
BENCHMARK(BM_ProgressSummaryPerSession)->Unit(benchmark::kMillisecond);

void BM_TrendPainter2000(benchmark::State &state)
{
    QList<double> values;
    QRandomGenerator random(7);
    for (int i = 0; i < kSessions; ++i)
        values << random.bounded(100.0);
    // Built once outside the loop, so the timing covers clearing the image and painting, not
    // copying 2,000 values.
    const auto list = std::make_shared<const QList<double>>(values);
    QImage image(1100, 240, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        // Lives for one pass only, so painting has ended before the next pass fills the image
        // again.
        QPainter painter(&image);
        ProgressTrendLinePainter(list, 100, 0, 200).paint(painter, QSizeF(1100, 240));
    }
}
BENCHMARK(BM_TrendPainter2000)->Unit(benchmark::kMillisecond);

// From creating the screen to its first full picture, with the load applied.
void BM_HistoryScreenFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        auto *screen = new ResultsHistoryScreen;
        screen->resize(1280, 800);
        screen->show();
        // The load finishes through the event loop, so events have to be processed here for
        // loading() to turn false.
        while (screen->loading())
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->grab().width());
        state.PauseTiming();
        // Tearing the screen down and handling the events it leaves behind stay outside the
        // timing, and the next pass starts without them.
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryScreenFirstPaint)->Unit(benchmark::kMillisecond);

// One viewport of scrolling through the 2,000 cards, repainted.
void BM_HistoryScrollFrame(benchmark::State &state)
{
    auto *screen = new ResultsHistoryScreen;
    screen->resize(1280, 800);
    screen->show();
    while (screen->loading())
        QCoreApplication::processEvents();
    QScrollBar *bar = screen->findChild<QScrollArea *>("historyList")->verticalScrollBar();
    for (auto _ : state) {
        // Moves on by 400 and returns to the top when the next step would pass the end. With a
        // maximum of 1000 the positions are 0, 400, 800 and then 0 again, so the bar moves on
        // every pass instead of sticking at the end.
        bar->setValue(bar->value() + 400 > bar->maximum() ? 0 : bar->value() + 400);
        benchmark::DoNotOptimize(screen->grab().width());
    }
    // Has to be read before the screen, and its list with it, is deleted.
    state.counters["built_cards"] = screen->list()->builtCount();
    delete screen;
}
BENCHMARK(BM_HistoryScrollFrame)->Unit(benchmark::kMillisecond);

void BM_HistoryTabPress(benchmark::State &state)
{
    auto *screen = new ResultsHistoryScreen;
    bench::ScreenWindow shown(screen);
    while (screen->loading())
        QCoreApplication::processEvents();
    // Gives work left over from loading and showing the screen time to finish, so that the first
    // press is not charged for it.
    QTest::qWait(100);
    bench::timeTabPresses(state, screen);
}
// The count is fixed because every press is followed by an untimed 33 ms wait: 300 presses already
// take about 10 seconds, and a count chosen from the timed part alone could run far longer.
BENCHMARK(BM_HistoryTabPress)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ProgressSummaryCardFirstPaint(benchmark::State &state)
{
    // Every pass builds a new card, so the load of the summary is part of each measurement.
    for (auto _ : state) {
        auto *card = new ProgressSummaryCard;
        card->resize(420, 480);
        card->show();
        while (card->loading())
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(card->grab().width());
        state.PauseTiming();
        delete card;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgressSummaryCardFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    // Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    test::TestEnv env;
    // The summary logs a line per session; keep the terminal for the figures.
    setLogSink([](const QString &) {});
    // The history is built and checked even when a filter on the command line selects a single
    // benchmark.
    if (!fillHistory()) {
        std::fprintf(stderr, "could not build the benchmark history\n");
        return 1;
    }
    if (!checkSameFigures())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
