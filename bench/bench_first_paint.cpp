// Time from process start to the first painted frame of the window, through
// the real start-up steps on an existing database.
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
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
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
            std::printf("%.1f\n", msSinceProcessStart());
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
    bool done = false;
};

QCoro::Task<void> startAndShow(FirstPaint *probe)
{
    co_await tavimo::app::runStartup();
    auto *root = new tavimo::app::AppRoot;
    qApp->installEventFilter(probe);
    root->show();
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
        return app.exec();
    }
    // Parent: make the database once, then time fresh processes that open it.
    QCoreApplication app(argc, argv);
    QString key;
    QString dir;
    QTemporaryDir keep;
    {
        tavimo::test::TestEnv env;
        qputenv("LOCALAPPDATA", keep.path().toUtf8());
        if (!QCoro::waitFor(tavimo::db::AppDatabase::getDatabase()).ok())
            qFatal("could not create the database to time");
        key = env.keys->entries.value(QString::fromLatin1(tavimo::db::AppDatabase::kKeyEntry));
    }
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        // The key goes by the environment: a command line is visible to every user.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVIMO_BENCH_DB_KEY"), key);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), keep.path()});
        child.waitForFinished(30000);
        bool painted = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&painted);
        if (!painted) {
            std::fprintf(stderr, "run %d: the window was never painted\n", i + 1);
            return 1;
        }
        times << ms;
    }
    std::sort(times.begin(), times.end());
    std::printf("process start to first paint: median %.0f ms, min %.0f ms, max %.0f ms over %d runs\n",
                times.at(times.size() / 2), times.first(), times.last(), runs);
    return 0;
}
