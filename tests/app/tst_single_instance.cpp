#include "app/single_instance.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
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

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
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
        QVERIFY2(instance.claim(), qPrintable(log.lines().join('\n')));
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
        const bool claimed = instance.claim();
        ::close(fd);
        QVERIFY(!claimed);
        QVERIFY(log.contains("Another copy is already running but did not answer - not starting a second one"));
        QVERIFY(QFileInfo::exists(lockPath(dir)));
    }
#endif
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
