// Time from process start to the first painted frame of the window, through
// the real start-up steps on an existing database: the small one a new
// learner has, and a large one of many megabytes (a long practice history
// on a downloaded question bank), whose size must not lengthen the start.
// Run: QT_QPA_PLATFORM=offscreen bench_first_paint [runs]
#include "app/app_root.h"
#include "app/startup.h"
#include "database/app_database.h"
#include "support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <ctime>

namespace {

// Milliseconds since this process was started by the kernel.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    const double startTicks = fields.value(21).toDouble();
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Watches every widget: the screens cover the window with opaque
// backgrounds, so the window itself is never painted, only what it shows.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !done) {
            done = true;
            paintedAt = msSinceProcessStart();
            finishWhenBothDone();
        }
        return false;
    }
    // Both figures go out together once the page check, started after the
    // window was shown, has ended too: first paint, then the check's time.
    void finishWhenBothDone()
    {
        if (!done || checkMs < 0)
            return;
        std::printf("%.1f %.1f\n", paintedAt, checkMs);
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    bool done = false;
    double paintedAt = -1;
    double checkMs = -1;
};

QCoro::Task<void> startAndShow(FirstPaint *probe)
{
    co_await tavimo::app::runStartup();
    auto *root = new tavimo::app::AppRoot;
    qApp->installEventFilter(probe);
    root->show();
    QElapsedTimer check;
    check.start();
    co_await tavimo::app::runAfterFirstWindow();
    probe->checkMs = double(check.nsecsElapsed()) / 1e6;
    probe->finishWhenBothDone();
}

constexpr int kBankSubjects = 20;
constexpr int kBankQuestions = 20000;
constexpr int kSessions = 2000;
constexpr int kAnswersPerSession = 40;

// A learner's file after a full download and a long history: the seed gives
// way to the downloaded bank (with the backend's ids), then sessions with
// their setups and answers. Texts are of the length real questions have.
tavimo::Status fillLargeDatabase(tavimo::db::Connection &c)
{
    using tavimo::Status;
    if (Status s = c.execute(QStringLiteral("DELETE FROM likely_questions; DELETE FROM subjects;")); !s)
        return s;
    for (int i = 0; i < kBankSubjects; ++i) {
        if (Status s = c.execute(QStringLiteral("INSERT INTO subjects (id, uuid, name, code, category) VALUES (?, ?, ?, ?, 'both')"),
                                 {4001 + i, QStringLiteral("subject-%1").arg(i), QStringLiteral("Subject %1").arg(i),
                                  QStringLiteral("S%1").arg(i)});
            !s)
            return s;
    }
    const QString stem = QStringLiteral("Which of the following statements best describes the situation in the passage above? ")
                             .repeated(4);
    const QString option = QStringLiteral("An option of ordinary length, as the bank's options are. ");
    const QString explanation = QStringLiteral("The explanation walks through the working step by step. ").repeated(8);
    for (int i = 0; i < kBankQuestions; ++i) {
        if (Status s = c.execute(
                QStringLiteral("INSERT INTO likely_questions (id, uuid, subject_id, class_level, exam_category, exam_year, "
                               "question_text, option_a, option_b, option_c, option_d, correct_option, explanation) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A', ?)"),
                {700001 + i, QStringLiteral("question-%1").arg(i), 4001 + i % kBankSubjects,
                 i % 2 ? QStringLiteral("jamb") : QStringLiteral("waec"), i % 2 ? QStringLiteral("jamb") : QStringLiteral("waec"),
                 2010 + i % 14, stem + QString::number(i), option + 'A', option + 'B', option + 'C', option + 'D',
                 explanation});
            !s)
            return s;
    }
    if (Status s = c.execute(QStringLiteral("INSERT INTO users (device_id, username, synced) VALUES ('DEV-1', 'learner1', 1)")); !s)
        return s;
    for (int i = 0; i < kSessions; ++i) {
        const qint64 setup = i + 1;
        if (Status s = c.execute(QStringLiteral("INSERT INTO practice_setups (id, class_level, exam_category, num_questions) "
                                                "VALUES (?, 'jamb', 'jamb', ?)"),
                                 {setup, kAnswersPerSession});
            !s)
            return s;
        if (Status s = c.execute(QStringLiteral("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, ?)"),
                                 {setup, 4001 + i % kBankSubjects});
            !s)
            return s;
        if (Status s = c.execute(QStringLiteral("INSERT INTO practice_sessions (id, setup_id, started_at, submitted_at, score, "
                                                "total_questions, status) VALUES (?, ?, '2026-06-01T10:00:00', "
                                                "'2026-06-01T10:30:00', 25, ?, 'completed')"),
                                 {setup, setup, kAnswersPerSession});
            !s)
            return s;
        for (int a = 0; a < kAnswersPerSession; ++a) {
            if (Status s = c.execute(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, "
                                                    "is_correct) VALUES (?, ?, 'A', ?)"),
                                     {setup, 700001 + (i * kAnswersPerSession + a) % kBankQuestions, a % 3 ? 1 : 0});
                !s)
                return s;
        }
    }
    return tavimo::success();
}

// Makes the database in `folder` and answers its key.
QString makeDatabase(const QString &folder, bool large)
{
    tavimo::test::TestEnv env;
    qputenv("LOCALAPPDATA", folder.toUtf8());
    if (!QCoro::waitFor(tavimo::db::AppDatabase::getDatabase()).ok())
        qFatal("could not create the database to time");
    if (large && !QCoro::waitFor(tavimo::db::AppDatabase::runInTransaction(fillLargeDatabase)).ok())
        qFatal("could not fill the large database");
    return env.keys->entries.value(QString::fromLatin1(tavimo::db::AppDatabase::kKeyEntry));
}

struct Starts {
    QList<double> firstPaint; // ms since process start, sorted
    QList<double> check;      // ms the page check took after the window was shown, sorted
};

// Starts `runs` fresh processes on the database in `folder`; answers their
// sorted times, or none when a window was never painted.
Starts timeStarts(const QString &folder, const QString &key, int runs)
{
    Starts times;
    for (int i = 0; i < runs; ++i) {
        // The key goes by the environment: a command line is visible to every user.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVIMO_BENCH_DB_KEY"), key);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), folder});
        child.waitForFinished(60000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        bool painted = false;
        bool checked = false;
        const double ms = figures.value(0).toDouble(&painted);
        const double checkMs = figures.value(1).toDouble(&checked);
        if (!painted || !checked) {
            std::fprintf(stderr, "run %d: the window was never painted\n", i + 1);
            return {};
        }
        times.firstPaint << ms;
        times.check << checkMs;
    }
    std::sort(times.firstPaint.begin(), times.firstPaint.end());
    std::sort(times.check.begin(), times.check.end());
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        tavimo::test::TestEnv env;
        qputenv("LOCALAPPDATA", argv[2]);
        env.keys->entries.insert(QString::fromLatin1(tavimo::db::AppDatabase::kKeyEntry),
                                 qEnvironmentVariable("TAVIMO_BENCH_DB_KEY"));
        FirstPaint probe;
        QTimer::singleShot(0, &app, [&probe] { startAndShow(&probe); });
        const int code = app.exec();
        // The page check started after the first paint may still be reading.
        QThreadPool::globalInstance()->waitForDone();
        return code;
    }
    // Parent: make the databases once, then time fresh processes that open them.
    QCoreApplication app(argc, argv);
    QTemporaryDir small;
    QTemporaryDir large;
    const QString smallKey = makeDatabase(small.path(), false);
    const QString largeKey = makeDatabase(large.path(), true);
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    for (const auto &[name, folder, key] : {std::tuple{"small", small.path(), smallKey},
                                            std::tuple{"large", large.path(), largeKey}}) {
        const Starts times = timeStarts(folder, key, runs);
        if (times.firstPaint.isEmpty())
            return 1;
        const double mb = QFileInfo(folder + QStringLiteral("/tavimo/cbt_app.db")).size() / 1e6;
        const QList<double> &paint = times.firstPaint;
        std::printf("process start to first paint, %s database (%.1f MB): median %.0f ms, min %.0f ms, max %.0f ms "
                    "over %d runs; page check after it took median %.0f ms\n",
                    name, mb, paint.at(paint.size() / 2), paint.first(), paint.last(), runs,
                    times.check.at(times.check.size() / 2));
    }
    return 0;
}
