/*
 * Moves the store between its phases and closes its connection. Apart from resetForTests, phase
 * changes go through moveTo, which checks them against allowed and wakes the callers waiting on
 * signal once an opening has ended. life() hands out the single StoreLife that openings,
 * replacements and closing share.
 */
#include "database/store_life.h"

#include "database/worker_transaction.h"
#include "platform/logging.h"

namespace tavimo::db {

bool StoreLife::moveTo(Phase next)
{
    if (!allowed(m_phase, next)) {
        logLine(QString::fromUtf8("Database: no move from %1 to %2").arg(name(m_phase), name(next)));
        return false;
    }
    const Phase from = m_phase;
    m_phase = next;
    // Counted on entering Replacing, so a replacement that fails later counts too.
    if (next == Phase::Replacing)
        ++generation;
    if (next == Phase::Open)
        lastOpeningError.reset();
    // Whoever waits for an opening hears how it ended.
    if ((from == Phase::Opening || from == Phase::Replacing) && next != Phase::Replacing)
        emit signal.ended();
    return true;
}

Status StoreLife::closeConnection()
{
    // Never under the worker: it holds the connection until its transaction ends.
    finishWorkerTransaction();
    if (!connection)
        return success();
    if (const Status closed = connection->close(); !closed) {
        logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        return closed;
    }
    connection.reset();
    // In Quitting the phase stays as it is: Closed would allow a new opening.
    if (m_phase == Phase::Open)
        (void)moveTo(Phase::Closed);
    return success();
}

// Quitting is entered before the close, so no opening can begin while closeConnection waits for
// the worker.
void StoreLife::shutDown()
{
    (void)moveTo(Phase::Quitting);
    if (connection && closeConnection())
        logLine(QString::fromUtf8("Database closed"));
}

void StoreLife::resetForTests()
{
    // Read before m_phase is overwritten: this bypasses moveTo, so waiting callers must be woken
    // here.
    const bool wasOpening = opening();
    m_phase = connection ? Phase::Open : Phase::Closed;
    lastOpeningError.reset();
    knownDamage.reset();
    copyDamaged = false;
    checkScheduled = false;
    unfinishedReplacement.reset();
    unreadNote.reset();
    if (wasOpening)
        emit signal.ended();
}

bool StoreLife::allowed(Phase from, Phase to)
{
    if (to == Phase::Quitting)
        return from != Phase::Quitting;
    switch (from) {
    case Phase::Closed:
        return to == Phase::Opening;
    case Phase::Opening:
        return to == Phase::Open || to == Phase::Closed || to == Phase::Replacing;
    case Phase::Replacing:
        return to == Phase::Open || to == Phase::Closed;
    case Phase::Open:
        return to == Phase::Closed;
    case Phase::Quitting:
        return false;
    }
    return false;
}

QString StoreLife::name(Phase phase)
{
    // Indexed by Phase, so the order must match the enumerators: Replacing is 2, "replacing".
    static const char *const names[] = {"closed", "opening", "replacing", "open", "quitting"};
    return QString::fromUtf8(names[int(phase)]);
}

StoreLife &life()
{
    static StoreLife s;
    return s;
}

Failure quittingFailure()
{
    return Failure{QString::fromUtf8("the application is quitting; the database stays closed")};
}

} // namespace tavimo::db
