#include "app/single_instance.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavimo::app {
namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// The running copy's answer once it has taken the request in: without it,
// a frozen copy (whose socket still accepts connections) would pass for one
// that answered.
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
int askForMs = 5000;
// A lock file replaced by another copy between opening and locking is
// opened again; a few rounds settle any race.
constexpr int kLockRounds = 5;

// One name per data folder, for what the copies of a folder share outside it.
QString folderTag(const QString &dataFolder)
{
    return QString::fromUtf8("tavimo-")
           + QString::fromLatin1(QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(),
                                                          QCryptographicHash::Sha256)
                                     .toHex()
                                     .left(16));
}

// One socket per data folder, in the user's private runtime folder where
// the system has one, so that no other user can take the name first.
QString socketNameFor(const QString &dataFolder)
{
    const QString name = folderTag(dataFolder);
#ifdef Q_OS_WIN
    return name;
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
#endif
}

// Only for a person looking into the folder (in the layout of Qt's own lock
// files, which a copy of an older version reads): no copy of this version
// ever reads it back.
QByteArray ownerText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
           + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n';
}

int remaining(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

#ifndef Q_OS_WIN
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent),
      m_folder(QDir(dataFolder).absolutePath()),
      m_lockPath(QDir(dataFolder).filePath(QString::fromUtf8("tavimo.lock"))),
      m_socketName(socketNameFor(dataFolder))
{
}

SingleInstance::~SingleInstance()
{
    // The lock goes with the handle; the file stays for the next copy.
#ifdef Q_OS_WIN
    if (m_lockHandle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_lockHandle));
#else
    if (m_lockHandle != -1)
        ::close(int(m_lockHandle));
#endif
    releaseFolderLock();
}

void SingleInstance::releaseFolderLock()
{
    if (m_folderHandle == -1)
        return;
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(m_folderHandle));
#else
    ::close(int(m_folderHandle));
#endif
    m_folderHandle = -1;
}

void SingleInstance::setAskingTimeForTest(int milliseconds)
{
    askForMs = milliseconds;
}

SingleInstance::Claim SingleInstance::claim()
{
    switch (takeLocks()) {
    case Lock::Taken:
        listen();
        return Claim::Run;
    case Lock::Unusable:
        // Neither lock can be had: a folder that cannot be locked in any way
        // cannot hold the database either, and the opening reports that.
        // Starting is better than refusing to.
        return Claim::Run;
    case Lock::Held:
        break;
    }
    if (askRunningCopyToShow()) {
        logLine(QString::fromUtf8("Another copy is already running - showing its window instead"));
        return Claim::OtherCopyShown;
    }
    logLine(QString::fromUtf8("Another copy is already running but did not answer - not starting a second one"));
    return Claim::OtherCopyNotAnswering;
}

SingleInstance::Lock SingleInstance::takeLocks()
{
    const Lock folder = takeFolderLock();
    if (folder == Lock::Held)
        return Lock::Held;
    const Lock file = takeFileLock();
    if (file == Lock::Held) {
        // A copy that holds only the file (the folder could not be locked
        // when it started) keeps this one out all the same.
        releaseFolderLock();
        return Lock::Held;
    }
    if (file == Lock::Taken || folder == Lock::Taken) {
        if (file == Lock::Unusable)
            logLine(QString::fromUtf8("The single-copy lock is held on the data folder alone"));
        return Lock::Taken;
    }
    return Lock::Unusable;
}

#ifdef Q_OS_WIN

// A folder cannot be locked here without keeping everyone else from reading
// it; a mutex named after the folder goes with the process just the same.
SingleInstance::Lock SingleInstance::takeFolderLock()
{
    const std::wstring name = (QString::fromUtf8("Local\\") + folderTag(m_folder)).toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        logLine(QString::fromUtf8("Could not take the single-copy lock on the data folder (error %1)").arg(GetLastError()));
        return Lock::Unusable;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Lock::Held;
    }
    m_folderHandle = reinterpret_cast<qintptr>(mutex);
    return Lock::Taken;
}

SingleInstance::Lock SingleInstance::takeFileLock()
{
    const std::wstring path = QDir::toNativeSeparators(m_lockPath).toStdWString();
    for (int round = 0; round < kLockRounds; ++round) {
        bool writable = true;
        const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
            // A read-only file can still be locked through a handle that
            // only reads, which tells whether a copy holds it.
            writable = false;
            file = CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        }
        if (file == INVALID_HANDLE_VALUE) {
            logLine(QString::fromUtf8("Could not open the single-copy lock file (error %1)").arg(GetLastError()));
            return Lock::Unusable;
        }
        OVERLAPPED whole{};
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
            const DWORD why = GetLastError();
            CloseHandle(file);
            if (why == ERROR_LOCK_VIOLATION)
                return Lock::Held;
            logLine(QString::fromUtf8("Could not take the single-copy lock (error %1)").arg(why));
            return Lock::Unusable;
        }
        if (!writable) {
            // Nobody holds it: replace it with a file of this copy's own.
            CloseHandle(file);
            if (SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileW(path.c_str())) {
                logLine(QString::fromUtf8("Removed a single-copy lock file that could not be written"));
                continue;
            }
            logLine(QString::fromUtf8("The single-copy lock file can be neither written nor removed (error %1)")
                        .arg(GetLastError()));
            return Lock::Unusable;
        }
        const QByteArray owner = ownerText();
        DWORD written = 0;
        SetEndOfFile(file);
        WriteFile(file, owner.constData(), DWORD(owner.size()), &written, nullptr);
        m_lockHandle = reinterpret_cast<qintptr>(file);
        return Lock::Taken;
    }
    return Lock::Unusable;
}

#else

SingleInstance::Lock SingleInstance::lockDescriptor(int fd, const QString &failure)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Lock::Taken;
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK)
        return Lock::Held;
    logLine(failure + systemError(why));
    return Lock::Unusable;
}

SingleInstance::Lock SingleInstance::takeFolderLock()
{
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        logLine(QString::fromUtf8("Could not open the data folder for the single-copy lock: ") + systemError(errno));
        return Lock::Unusable;
    }
    const Lock lock =
        lockDescriptor(fd, QString::fromUtf8("Could not take the single-copy lock on the data folder: "));
    if (lock == Lock::Taken)
        m_folderHandle = fd;
    return lock;
}

SingleInstance::Lock SingleInstance::takeFileLock()
{
    const QByteArray path = QFile::encodeName(m_lockPath);
    for (int round = 0; round < kLockRounds; ++round) {
        bool writable = true;
        // A link is not followed: through one, the lock would be taken, or
        // a file made, wherever it points, outside the data folder.
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            // A file that cannot be written can still be locked through a
            // descriptor that only reads, which tells whether a copy holds it.
            writable = false;
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd < 0) {
            logLine(QString::fromUtf8("Could not open the single-copy lock file: ") + systemError(errno));
            return Lock::Unusable;
        }
        if (const Lock lock = lockDescriptor(fd, QString::fromUtf8("Could not take the single-copy lock: "));
            lock != Lock::Taken)
            return lock;
        // Another copy may have removed the file between the opening and the
        // lock and made a new one: the lock counts only on the file that the
        // name still stands for.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::lstat(path.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        if (!writable) {
            // Nobody holds it: replace it with a file of this copy's own,
            // removed while locked so that no other copy takes it meanwhile.
            if (::unlink(path.constData()) == 0) {
                logLine(QString::fromUtf8("Removed a single-copy lock file that could not be written"));
                ::close(fd);
                continue;
            }
            // It cannot be removed either; its lock keeps other copies out
            // all the same.
            logLine(QString::fromUtf8("The single-copy lock file can be neither written nor removed: ")
                    + systemError(errno));
        } else {
            const QByteArray owner = ownerText();
            if (::ftruncate(fd, 0) != 0 || ::write(fd, owner.constData(), size_t(owner.size())) != owner.size())
                logLine(QString::fromUtf8("Could not write to the single-copy lock file: ") + systemError(errno));
        }
        m_lockHandle = fd;
        return Lock::Taken;
    }
    logLine(QString::fromUtf8("Could not take the single-copy lock: the lock file kept changing"));
    return Lock::Unusable;
}

#endif

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder listens, so a socket left by a copy that was
    // killed is stale and may go.
    QLocalServer::removeServer(m_socketName);
    if (!m_server->listen(m_socketName)) {
        logLine(QString::fromUtf8("Could not listen for other copies: ") + m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kShowRequest) {
                    emit showRequested();
                    socket->write(kShownAnswer);
                }
                // Hangs up once the answer has gone.
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askRunningCopyToShow()
{
    // The running copy may have taken the lock a moment ago and not be
    // listening yet, or be busy starting: try for a few seconds.
    const QDeadlineTimer deadline(askForMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(remaining(deadline))) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(remaining(deadline));
            QByteArray answer;
            while (!answer.endsWith('\n') && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
                if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(remaining(deadline)))
                    answer += socket.readAll();
            }
            answer += socket.readAll();
            if (answer == kShownAnswer)
                return true;
        }
        if (!deadline.hasExpired())
            QThread::msleep(100);
    }
    return false;
}

} // namespace tavimo::app
