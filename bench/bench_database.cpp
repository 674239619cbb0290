// Opening an existing database and creating and seeding a fresh one.
#include "database/app_database.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace tavimo;
using namespace tavimo::db;

// Times one getDatabase() and closeDatabase() pair per round, first on a file left in place, then
// with the file removed after each round; the close counts in both times.
static void BM_OpenExisting(benchmark::State &state)
{
    test::TestEnv env;
    // This opening is untimed and leaves a file for the rounds to reopen. After SkipWithError the
    // loop below runs no rounds.
    if (!QCoro::waitFor(AppDatabase::getDatabase()).ok())
        state.SkipWithError("first opening failed");
    AppDatabase::closeDatabase();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        AppDatabase::closeDatabase();
    }
}
BENCHMARK(BM_OpenExisting)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_CreateAndSeed(benchmark::State &state)
{
    test::TestEnv env;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        AppDatabase::closeDatabase();
        state.PauseTiming();
        // Removed only after the close and with the timer paused, so the next round has to create
        // the file again.
        QFile::remove(env.dbPath());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndSeed)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // QCoro::waitFor spins a Qt event loop, which needs the application object to exist first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
