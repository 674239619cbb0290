#pragma once

#include "database/connection.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tavimo::db {

// Tells the callers that wait for a running opening that it has ended.
class OpeningSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// The store's life. It is in one phase at a time, and moves from one to
// another only through moveTo, which refuses a move its phase does not allow;
// a caller whose move is refused stops there:
//   Closed    no connection; the next caller opens the store.
//   Opening   an opening runs; callers that arrive wait for its outcome.
//   Replacing the opening found the store damaged or gone, set it aside and
//             fills a new one with what can be saved; callers wait alike.
//   Open      the connection is published.
//   Quitting  the application ends: nothing opens the store again. It is
//             the last phase; only a test starts the life over (resetForTests).
enum class Phase { Closed, Opening, Replacing, Open, Quitting };

// The one owner of the store's life: its phase, its connection, the worker
// that may hold the connection, and what an opening must remember of the
// store's earlier ones in this run of the program.
class StoreLife {
public:
    Phase phase() const { return m_phase; }
    bool opening() const { return m_phase == Phase::Opening || m_phase == Phase::Replacing; }
    [[nodiscard]] bool moveTo(Phase next);

    // Closes the connection once no worker holds it (it waits for the
    // worker); a connection that does not close stays. Open becomes Closed.
    Status closeConnection();
    // The application ends: nothing opens the store again, and the
    // connection is closed.
    void shutDown();
    // Tests only: the life starts over with nothing remembered, Open when
    // a connection is still open, else Closed.
    void resetForTests();

    std::unique_ptr<Connection> connection; // set while Open, and in Quitting until closed
    std::optional<Failure> lastOpeningError; // why the latest opening ended in Closed
    QString path;
    bool cipherOverrideApplied = false;
    // Damage found in a store that is still in its place: the next opening
    // sets it aside instead of opening it.
    std::optional<Failure> knownDamage;
    // The copy failed (its pages, or a write only it refused): the next
    // opening sets it aside and makes it anew.
    bool copyDamaged = false;
    // Counts the stores replaced: damage reported about an earlier store
    // does not set the one in its place aside too.
    int generation = 0;
    // A page check asked for by a failing statement is on its way.
    bool checkScheduled = false;
    // A replacement that could not be completed in this run: it is not
    // tried again before the next start, and every opening answers this.
    std::optional<Failure> unfinishedReplacement;
    // Where a salvage note that could not be read now lies: the learner is
    // told once the store is open.
    std::optional<QString> unreadNote;
    OpeningSignal signal;

private:
    static bool allowed(Phase from, Phase to);
    static QString name(Phase phase);

    Phase m_phase = Phase::Closed;
};

StoreLife &life();

Failure quittingFailure();

} // namespace tavimo::db
