#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tavimo::app {

// Keeps one copy of the application per data folder. Two copies would each
// make a database key and move the other's file aside as unreadable. The
// first copy holds the system's lock on a file in the data folder and
// listens on a local socket; a later copy finds the lock held, asks the
// first to show its window and goes away.
//
// Whether a copy runs is decided by the locks alone, which the system drops
// with the process that held them: what the file says (a process id that may
// since belong to another program after a reboot) is never read.
//
// The lock file's name may stand for something that cannot be locked (a
// folder, a link to one, a dangling link, a loop of links), so every copy
// also holds a second lock that no such name can spoil: on the data folder
// itself (on Windows, a named mutex of the folder). A copy runs only when
// neither lock is held by another; either one alone keeps the next copy out
// when the other cannot be had.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process is the one to run.
        Run,
        // Another copy runs and has shown its window.
        OtherCopyShown,
        // Another copy holds the lock but did not answer (frozen, or busy
        // for longer than the asking lasts).
        OtherCopyNotAnswering,
    };

    // What the learner is told when a running copy does not answer.
    static constexpr const char *kNotAnsweringTitle = "Tavimo (Desktop)";
    static constexpr const char *kNotAnsweringText =
        "Tavimo is already running but is not responding, so a second copy was not started.\n\n"
        "Wait a moment and try again, or close the running copy first.";

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();

    // How long a later copy asks the running one to show its window.
    static void setAskingTimeForTest(int milliseconds);

signals:
    // Another copy was started: bring the window to the front.
    void showRequested();

private:
    enum class Lock { Taken, Held, Unusable };
    Lock takeLocks();
    Lock takeFolderLock();
    Lock takeFileLock();
    void releaseFolderLock();
#ifndef Q_OS_WIN
    // Locks an open descriptor without waiting, closing it unless locked.
    static Lock lockDescriptor(int fd, const QString &failure);
#endif
    void listen();
    bool askRunningCopyToShow();

    QString m_folder;
    QString m_lockPath;
    QString m_socketName;
    // The open file whose lock this copy holds, for the whole life of the
    // process (-1 when it holds none).
    qintptr m_lockHandle = -1;
    // The same for the lock on the folder.
    qintptr m_folderHandle = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace tavimo::app
