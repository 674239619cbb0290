#pragma once

#include "database/connection.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace tavimo::db {

// Failures that prove the file cannot be read with the key: only these
// justify setting the file aside and starting a fresh one.
bool isUnreadableFile(const Failure &error);

// What the store does about a damaged file: it watches for damage (the page
// check and every statement that meets a damaged page), sets the damaged file
// aside with its companions, saves its readable rows into a fresh one and
// reopens the store on it. Screens listen here to hear that the store under
// them was replaced.
class DamageWatch : public QObject {
    Q_OBJECT
public:
    static DamageWatch &instance();

    // Damage found in the open file: the next opening sets the file aside
    // instead of using it.
    std::optional<Failure> pendingDamage() const { return m_damage; }
    void setPendingDamage(const Failure &damage) { m_damage = damage; }
    void forgetPendingDamage() { m_damage.reset(); }
    int filesSetAside() const { return m_filesSetAside; }

    // Trying a damaged file lets the engine delete or rewrite its companions
    // (a journal, a write-ahead log and its index) before the file proves
    // damaged: they are copied before the file is opened, set aside with it
    // when it is damaged, and dropped when it opened well.
    void keepCompanions(const QString &path);
    void dropKeptCompanions(const QString &path);

    // Moves the file at `path` aside with its companions; nothing is created
    // over a file that could not be moved away. Answers where it went.
    Result<QString> setAside(const QString &path);
    // Copies what can still be read from the file kept at `keptAt` (damaged
    // as `why` says) into the fresh `target`, and stores the notice.
    QCoro::Task<void> saveReadableRows(Connection *target, QString keptAt, Failure why, QString key);

    // Reads every page of the open file on a worker; see AppDatabase::checkForDamage.
    QCoro::Task<Result<bool>> checkForDamage();
    // A statement that met a damaged page has the file set aside soon after,
    // once its caller has let go of the connection.
    void noteFailure(const Failure &error);

    // Called by an opening that set a file aside, once its connection is published.
    void announceReplacement() { emit storeReplaced(); }

signals:
    // A damaged file was set aside and the store opened afresh in its place,
    // with the learner's notice waiting in it. Screens that showed (or failed
    // to show) rows of the old file load again.
    void storeReplaced();

private:
    QCoro::Task<Status> reopenForDamage(Failure damage, int setAsideBefore);

    std::optional<Failure> m_damage;
    // Counts the files set aside, so that damage reported on a file that has
    // since been replaced does not set the new one aside too.
    int m_filesSetAside = 0;
    bool m_reopenPending = false;
};

} // namespace tavimo::db
