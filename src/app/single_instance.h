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
// Whether a copy runs is decided by the lock alone, which the system drops
// with the process that held it: what the file says (a process id that may
// since belong to another program after a reboot) is never read.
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
    Lock takeLock();
    void listen();
    bool askRunningCopyToShow();

    QString m_lockPath;
    QString m_socketName;
    // The open file whose lock this copy holds, for the whole life of the
    // process (-1 when it holds none).
    qintptr m_lockHandle = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace tavimo::app
