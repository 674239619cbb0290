#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalServer;

namespace tavimo::app {

// Keeps one copy of the application per data folder. Two copies would each
// make a database key and move the other's file aside as unreadable. The
// first copy holds a lock file in the data folder and listens on a local
// socket; a later copy finds the lock, asks the first to show its window and
// goes away.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one to run. False when another copy
    // runs; it has then been asked to show its window.
    bool claim();

signals:
    // Another copy was started: bring the window to the front.
    void showRequested();

private:
    void listen();
    bool askRunningCopyToShow();
    bool takeOwnerlessLock();

    QString m_socketName;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace tavimo::app
