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

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !done) {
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
    root->installEventFilter(probe);
    root->show();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        tavimo::test::TestEnv env;
        qputenv("LOCALAPPDATA", argv[2]);
        env.keys->entries.insert(QString::fromLatin1(tavimo::db::AppDatabase::kKeyEntry), QString::fromLatin1(argv[3]));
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
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), keep.path(), key});
        child.waitForFinished(30000);
        times << child.readAllStandardOutput().trimmed().toDouble();
    }
    std::sort(times.begin(), times.end());
    std::printf("process start to first paint: median %.0f ms, min %.0f ms, max %.0f ms over %d runs\n",
                times.at(times.size() / 2), times.first(), times.last(), runs);
    return 0;
}
