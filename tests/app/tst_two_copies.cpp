/*
 * Runs the built application as child processes on one temporary data folder and judges them by
 * exit code, log text, stored secrets and database content. The test slots share that folder, so a
 * later one starts with whatever an earlier one left there. A child's output passes through
 * Copy::read() into a string that the checks search. Between two rounds the test process opens the
 * same database itself, and closes it before children start again.
 */
#include "database/app_database.h"
#include "platform/key_store.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

using namespace tavimo;
using tavimo::test::countOf;

namespace {

constexpr int kWaitMs = 30000;

// Destroying a QProcess kills a child that still runs, so a check that returns early leaves no
// copy behind.
struct Copy {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;
    QString read()
    {
        // readAll() hands out each byte once, so the text is collected here. Searching `output`
        // directly sees only what the last read() fetched.
        output += QString::fromUtf8(process->readAll());
        return output;
    }
};

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kWaitMs)
            return false;
        // Runs the event loop while waiting; a plain sleep would keep QProcess from noticing new
        // output or an exit.
        QTest::qWait(50);
    }
    return true;
}

} // namespace

// Two copies of the real application started at the same moment on one
// data folder, against a private keyring (the test runs inside its own
// session bus).
class TestTwoCopies : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QProcessEnvironment privateEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LOCALAPPDATA", dir.filePath("local"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // Starts two copies together, checks that one stays and the other hands
    // over to it, then ends the one that stays with SIGTERM.
    void startTwoAndEndThem()
    {
        Copy copies[2];
        for (Copy &copy : copies) {
            copy.process->setProcessEnvironment(privateEnvironment());
            copy.process->setProcessChannelMode(QProcess::MergedChannels);
        }
        for (Copy &copy : copies)
            copy.process->start(QStringLiteral(TAVIMO_APP_BINARY), QStringList());
        QVERIFY(waitFor([&] {
            return copies[0].process->state() == QProcess::NotRunning || copies[1].process->state() == QProcess::NotRunning;
        }));
        // Either copy may win the race, so the roles come from who has exited: if only copies[1]
        // has ended, `left` is 1 and `first` is copies[0].
        const int left = copies[0].process->state() == QProcess::NotRunning ? 0 : 1;
        Copy &second = copies[left];
        Copy &first = copies[1 - left];
        QCOMPARE(second.process->exitCode(), 0);
        QVERIFY2(second.read().contains("Another copy is already running - showing its window instead"), qPrintable(second.output));
        QVERIFY2(!second.output.contains("Database path: "), qPrintable(second.output));

        QVERIFY2(waitFor([&] { return first.read().contains("ConnectivityService initialized successfully"); }),
                 qPrintable(first.output));
        // The start-up gate has asked for the device id by then.
        QVERIFY2(waitFor([&] { return first.read().contains("Creating/syncing account for device: "); }),
                 qPrintable(first.output));
        QVERIFY(first.output.contains("Another copy was started - bringing the window to the front"));
        QVERIFY(first.output.contains("Database ready for use"));
        QVERIFY(!first.output.contains("setting aside"));

        first.process->terminate(); // SIGTERM
        QVERIFY(first.process->waitForFinished(kWaitMs));
        // Dying from an unhandled SIGTERM would count as CrashExit, so NormalExit shows that the
        // application caught the signal and left by itself.
        QCOMPARE(first.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process->exitCode(), 0);
        QVERIFY2(first.read().indexOf("Termination requested - closing the window")
                         < first.output.indexOf("Window close requested - encrypting database before exit")
                     && first.output.contains("Database closed"),
                 qPrintable(first.output));
    }

    static QString stored(const QString &entry) { return QCoro::waitFor(keyStore().read(entry)).value; }
    QString storedKey() const { return stored(QString::fromLatin1(db::AppDatabase::kKeyEntry)); }
    QString storedDeviceId() const { return stored(QStringLiteral("device_id")); }
    bool deviceIdInPreferences() const
    {
        return QSettings(dir.filePath("config/tavimo/tavimo.conf"), QSettings::IniFormat).contains("device_id");
    }

private slots:
    void twoCopiesAtOnceKeepOneWindowOneKeyAndTheHistory()
    {
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty())
            QSKIP("needs the private keyring of its test wrapper");
        QVERIFY(dir.isValid());
        startTwoAndEndThem();
        // QVERIFY and QCOMPARE only return from the function they stand in, so a failure inside
        // the helper has to be asked for here.
        if (QTest::currentTestFailed())
            return;
        const QString key = storedKey();
        // The length check rules out an empty key, which would otherwise let the comparison after
        // the second round pass with nothing stored.
        QCOMPARE(key.size(), 44);
        const QString deviceId = storedDeviceId();
        QCOMPARE(deviceId.size(), 40);
        QVERIFY(!deviceIdInPreferences());

        // The learner practises in between.
        qputenv("LOCALAPPDATA", dir.filePath("local").toUtf8());
        // Has to exist before the database opens, or the message checked below is missed.
        // LOCALAPPDATA is set before that too, so that this process opens the children's file.
        test::LogCapture log;
        QVERIFY(QCoro::waitFor(db::AppDatabase::getDatabase()).ok());
        QVERIFY(log.contains("Existing encrypted DB opened successfully"));
        // The session names setup 1, which holds as long as the setup inserted just before it is
        // the first row of its table.
        QVERIFY(QCoro::waitFor(db::AppDatabase::rawExecute(
                                   "INSERT INTO practice_setups (class_level) VALUES ('jss3');"
                                   "INSERT INTO practice_sessions (setup_id, status) VALUES (1, 'completed');"))
                    .ok());
        db::AppDatabase::closeDatabase();

        startTwoAndEndThem();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storedKey(), key);
        QCOMPARE(storedDeviceId(), deviceId);
        QVERIFY(!deviceIdInPreferences());
        // Drops the message of the first opening, so that the check below can only be met by a new
        // one.
        log.clear();
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions WHERE status = 'completed'"), 1);
        QVERIFY(log.contains("Existing encrypted DB opened successfully"));
        QVERIFY(countOf("SELECT count(*) FROM users") <= 1);
        db::AppDatabase::closeDatabase();
        QCOMPARE(QDir(dir.filePath("local/tavimo")).entryList({"*unreadable*"}, QDir::Files), QStringList());
    }

    void aCopyThatWasKilledDoesNotKeepTheNextOneOut()
    {
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty())
            QSKIP("needs the private keyring of its test wrapper");
        // The first round leaves the remains of a killed copy, and the second has to start on
        // them.
        for (int round = 0; round < 2; ++round) {
            Copy copy;
            copy.process->setProcessEnvironment(privateEnvironment());
            copy.process->setProcessChannelMode(QProcess::MergedChannels);
            copy.process->start(QStringLiteral(TAVIMO_APP_BINARY), QStringList());
            QVERIFY2(waitFor([&] { return copy.read().contains("ConnectivityService initialized successfully"); }),
                     qPrintable(copy.output));
            QVERIFY(!copy.output.contains("Another copy is already running"));
            copy.process->kill(); // its lock file and socket stay behind
            QVERIFY(copy.process->waitForFinished(kWaitMs));
        }
    }

    // A folder where the lock file belongs: still one window.
    void twoCopiesAtOnceKeepOneWindowWhenTheLockFileIsAFolder()
    {
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty())
            QSKIP("needs the private keyring of its test wrapper");
        const QString lock = dir.filePath("local/tavimo/tavimo.lock");
        // mkpath() can't create a folder where a file stands, and an earlier test may have left
        // the lock file. With no file there, remove() just returns false.
        QFile::remove(lock);
        // The inner folder keeps the lock path from being removed as an empty directory.
        QVERIFY(QDir().mkpath(lock + "/inside"));
        startTwoAndEndThem();
        QVERIFY(QFileInfo(lock + "/inside").isDir());
    }
};

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_two_copies.moc"
