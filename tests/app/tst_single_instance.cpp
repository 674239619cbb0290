#include "app/single_instance.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QtTest>

#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <atomic>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace tavimo;

namespace {

QString lockPath(const QTemporaryDir &dir)
{
    return QDir(dir.path()).filePath("tavimo.lock");
}

// A lock file as a copy killed at start-up leaves it, written an hour ago.
bool writeOldLock(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

#ifdef Q_OS_UNIX
// Whether some open file holds the system's lock on the lock file.
bool lockIsHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
#endif

// One copy's start-up on a thread of its own, as a separate process would
// run it: claims at the signal, then, when it won, serves the others.
class Copy : public QThread {
public:
    Copy(QString folder, QSemaphore &go, QSemaphore &claimed)
        : m_folder(std::move(folder)), m_go(go), m_claimed(claimed) {}
    std::atomic<int> showRequests{0};
    std::atomic<int> outcome{-1};

protected:
    void run() override
    {
        app::SingleInstance instance(m_folder);
        QObject::connect(&instance, &app::SingleInstance::showRequested, [this] { ++showRequests; });
        m_go.acquire();
        const app::SingleInstance::Claim claim = instance.claim();
        outcome = int(claim);
        m_claimed.release();
        if (claim == app::SingleInstance::Claim::Run)
            exec();
    }

private:
    QString m_folder;
    QSemaphore &m_go;
    QSemaphore &m_claimed;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A copy that does not answer is given up on sooner than a learner's.
        app::SingleInstance::setAskingTimeForTest(600);
    }

    void aLockThatNamesNoOwnerDoesNotKeepTheApplicationOut_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbled") << QByteArray("\x01\xfe not a process\n\n");
    }

    void aLockThatNamesNoOwnerDoesNotKeepTheApplicationOut()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QVERIFY(writeOldLock(lockPath(dir), contents));
        test::LogCapture log;
        app::SingleInstance instance(dir.path());
        QVERIFY2(instance.claim() == app::SingleInstance::Claim::Run, qPrintable(log.lines().join('\n')));
        QVERIFY(!log.contains("Another copy is already running but did not answer - not starting a second one"));

        // The lock is this copy's now, and keeps the next one out.
        qint64 pid = 0;
        QString host;
        QString appName;
        QVERIFY(QLockFile(lockPath(dir)).getLockInfo(&pid, &host, &appName));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }

#ifdef Q_OS_UNIX
    void aLiveCopyThatHasNotWrittenItsOwnerYetKeepsItsLock_data() { aLockThatNamesNoOwnerDoesNotKeepTheApplicationOut_data(); }

    void aLiveCopyThatHasNotWrittenItsOwnerYetKeepsItsLock()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QVERIFY(writeOldLock(lockPath(dir), contents));
        // The other copy has made its lock file and holds it, but has not
        // written itself into it yet, or only in part (and does not listen yet).
        const int fd = ::open(QFile::encodeName(lockPath(dir)).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        test::LogCapture log;
        app::SingleInstance instance(dir.path());
        const bool claimed = instance.claim() == app::SingleInstance::Claim::Run;
        ::close(fd);
        QVERIFY(!claimed);
        QVERIFY(log.contains("Another copy is already running but did not answer - not starting a second one"));
        QVERIFY(QFileInfo::exists(lockPath(dir)));
    }

    // What a lock file says is never read: a read-only file (removable, as
    // in a folder of the learner's own) is replaced, and one naming a live
    // program of another kind keeps nobody out.
    void onlyTheSystemsLockKeepsACopyOut_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("namesLiveProgram");
        QTest::newRow("read-only, its owner gone") << QByteArray("999999\ntavimo\nhost\n") << true << false;
        QTest::newRow("read-only, empty") << QByteArray() << true << false;
        QTest::newRow("naming a live program") << QByteArray() << false << true;
        QTest::newRow("read-only, naming a live program") << QByteArray() << true << true;
    }
    void onlyTheSystemsLockKeepsACopyOut()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, readOnly);
        QFETCH(bool, namesLiveProgram);
        QTemporaryDir dir;
        QProcess other;
        if (namesLiveProgram) {
            other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(other.waitForStarted());
            contents = QByteArray::number(other.processId()) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        }
        QVERIFY(writeOldLock(lockPath(dir), contents));
        if (readOnly)
            QVERIFY(QFile::setPermissions(lockPath(dir), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // (The superuser writes a read-only file all the same.)
        const bool unwritable = ::access(QFile::encodeName(lockPath(dir)).constData(), W_OK) != 0;
        QCOMPARE(unwritable, readOnly && ::geteuid() != 0);
        test::LogCapture log;
        app::SingleInstance::Claim claim;
        {
            app::SingleInstance instance(dir.path());
            claim = instance.claim();
            QVERIFY(lockIsHeld(lockPath(dir)));
            // The next copy is kept out while this one runs.
            app::SingleInstance next(dir.path());
            QCOMPARE(int(next.claim()), int(app::SingleInstance::Claim::OtherCopyNotAnswering));
        }
        other.kill();
        other.waitForFinished();
        QVERIFY2(claim == app::SingleInstance::Claim::Run, qPrintable(log.lines().join('\n')));
        QCOMPARE(log.contains("Removed a single-copy lock file that could not be written"), unwritable);
        // The lock went with the copy that held it.
        QVERIFY(!lockIsHeld(lockPath(dir)));
        app::SingleInstance after(dir.path());
        QCOMPARE(int(after.claim()), int(app::SingleInstance::Claim::Run));
    }

    // A copy that holds the lock keeps the next one out whether it answers
    // or not; one that does not answer (frozen) is reported, not passed
    // over in silence.
    void aLiveHolderKeepsTheNextCopyOut()
    {
        QTemporaryDir dir;
        const int fd = ::open(QFile::encodeName(lockPath(dir)).constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        test::LogCapture log;
        app::SingleInstance instance(dir.path());
        const app::SingleInstance::Claim claim = instance.claim();
        ::close(fd);
        QCOMPARE(int(claim), int(app::SingleInstance::Claim::OtherCopyNotAnswering));
        QVERIFY(log.contains("Another copy is already running but did not answer - not starting a second one"));
        QVERIFY(QString::fromUtf8(app::SingleInstance::kNotAnsweringText).contains(QLatin1String("already running")));
    }

    // Whatever the lock file's name stands for, one copy runs and keeps the
    // next one out until it has gone, and nothing is made where a link points.
    void aLockPathThatIsNoFileStillLetsOneCopyRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a folder") << "link to folder";
        QTest::newRow("a dangling link into a missing folder") << "dangling link";
        QTest::newRow("a dangling link to a file not made yet") << "link to no file";
        QTest::newRow("a loop of links") << "link loop";
        QTest::newRow("a folder put in its place while a copy runs") << "folder later";
    }
    void aLockPathThatIsNoFileStillLetsOneCopyRun()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QByteArray path = QFile::encodeName(lockPath(dir));
        const QByteArray other = path + ".other";
        if (kind == "folder")
            QVERIFY(QDir().mkdir(lockPath(dir)));
        else if (kind == "link to folder")
            QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), path.constData()), 0);
        else if (kind == "dangling link")
            QCOMPARE(::symlink(QFile::encodeName(elsewhere.filePath("gone/tavimo.lock")).constData(), path.constData()), 0);
        else if (kind == "link to no file")
            QCOMPARE(::symlink(QFile::encodeName(elsewhere.filePath("tavimo.lock")).constData(), path.constData()), 0);
        else if (kind == "link loop") {
            QCOMPARE(::symlink(other.constData(), path.constData()), 0);
            QCOMPARE(::symlink(path.constData(), other.constData()), 0);
        }
        test::LogCapture log;
        {
            app::SingleInstance first(dir.path());
            QCOMPARE(int(first.claim()), int(app::SingleInstance::Claim::Run));
            if (kind == "folder later") {
                QVERIFY(QFile::remove(lockPath(dir)));
                QVERIFY(QDir().mkdir(lockPath(dir)));
            }
            app::SingleInstance next(dir.path());
            QCOMPARE(int(next.claim()), int(app::SingleInstance::Claim::OtherCopyNotAnswering));
            QVERIFY(log.contains("Another copy is already running but did not answer - not starting a second one"));
        }
        app::SingleInstance after(dir.path());
        QCOMPARE(int(after.claim()), int(app::SingleInstance::Claim::Run));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
#endif

    // Copies started at the same moment: exactly one runs, and every other
    // one has the running copy show its window before it goes.
    void ofCopiesStartedTogetherOneRunsAndTheOthersShowIt()
    {
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir dir;
            QSemaphore go;
            QSemaphore claimed;
            std::vector<std::unique_ptr<Copy>> copies;
            for (int i = 0; i < 3; ++i) {
                copies.push_back(std::make_unique<Copy>(dir.path(), go, claimed));
                copies.back()->start();
            }
            go.release(3);
            QVERIFY(claimed.tryAcquire(3, 30000));
            int running = 0;
            int shown = 0;
            int requests = 0;
            for (const auto &copy : copies) {
                running += copy->outcome == int(app::SingleInstance::Claim::Run);
                shown += copy->outcome == int(app::SingleInstance::Claim::OtherCopyShown);
                requests += copy->showRequests;
            }
            QCOMPARE(running, 1);
            QCOMPARE(shown, 2);
            QCOMPARE(requests, 2);
            for (const auto &copy : copies) {
                copy->quit();
                QVERIFY(copy->wait(10000));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
