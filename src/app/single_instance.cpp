#include "app/single_instance.h"

#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace tavimo::app {
namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
constexpr int kAskForMs = 5000;

// One socket per data folder, in the user's private runtime folder where
// the system has one, so that no other user can take the name first.
QString socketNameFor(const QString &dataFolder)
{
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString name = QString::fromUtf8("tavimo-") + tag;
#ifdef Q_OS_WIN
    return name;
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent),
      m_socketName(socketNameFor(dataFolder)),
      m_lock(QDir(dataFolder).filePath(QString::fromUtf8("tavimo.lock")))
{
    // The lock is stale only when its process has gone, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (m_lock.tryLock(0)) {
        listen();
        return true;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        // A folder that cannot hold the lock cannot hold the database either;
        // the opening reports that. Starting is better than refusing to.
        logLine(QString::fromUtf8("Could not take the single-copy lock in the data folder (error %1)")
                    .arg(int(m_lock.error())));
        return true;
    }
    if (askRunningCopyToShow()) {
        logLine(QString::fromUtf8("Another copy is already running - showing its window instead"));
        return false;
    }
    if (takeOwnerlessLock())
        return true;
    logLine(QString::fromUtf8("Another copy is already running but did not answer - not starting a second one"));
    return false;
}

bool SingleInstance::takeOwnerlessLock()
{
    // A copy killed between making the lock file and writing itself into it
    // leaves a lock that names no owner, which the stale-lock rule (owner
    // gone) can never clear. When no copy answers for it, it is stale. The
    // removal itself refuses a lock file that a live copy still holds open,
    // also one caught before it has written its owner.
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock.getLockInfo(&pid, &host, &app))
        return false;
    if (!m_lock.removeStaleLockFile() || !m_lock.tryLock(0))
        return false;
    logLine(QString::fromUtf8("Removed a single-copy lock that named no owner"));
    listen();
    return true;
}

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
                if (socket->readLine() == kShowRequest)
                    emit showRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askRunningCopyToShow()
{
    // The running copy may have taken the lock a moment ago and not be
    // listening yet: try for a few seconds.
    const QDeadlineTimer deadline(kAskForMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(kShowRequest);
            if (socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
                // Wait for the running copy to read it and hang up.
                socket.waitForDisconnected(int(qMax<qint64>(1, deadline.remainingTime())));
                return true;
            }
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace tavimo::app
