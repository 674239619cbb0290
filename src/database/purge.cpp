#include "database/purge.h"

#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/logging.h"

namespace tavimo::db {
namespace {
const QString kPurgeKey = QString::fromUtf8("last_practice_purge");
const QString kOldSession = QString::fromUtf8("REPLACE(COALESCE(submitted_at, started_at), ' ', 'T') < ?");
} // namespace

QCoro::Task<int> purgeOldPracticeData()
{
    const QString cutoff = toIsoLocal(tavimo::clock().now().addSecs(-qint64(kPracticeRetentionDays) * 24 * 3600));
    // Built with << rather than braces: g++ 12 cannot keep a braced list
    // alive across a coroutine's suspension.
    QVariantList cutoffParam;
    cutoffParam << cutoff;
    auto failed = [](const QString &error) {
        logLine(QString::fromUtf8("Error purging old practice data: ") + error);
        return 0;
    };

    const Status answers = co_await AppDatabase::rawExecute(
        QString::fromUtf8("DELETE FROM practice_answers WHERE session_id IN (SELECT id FROM practice_sessions WHERE ")
            + kOldSession + QString::fromUtf8(")"),
        cutoffParam);
    if (!answers)
        co_return failed(answers.error());

    // The count must be read right after the delete, with nothing in between.
    // Run as the store's work, so that a failure of the history copy is
    // tried again on the store alone, and the store's damage is reported.
    int n = 0;
    const QString deleteSessions = QString::fromUtf8("DELETE FROM practice_sessions WHERE ") + kOldSession;
    // A named function object: g++ 12 destroys a capturing lambda that is a
    // temporary inside a co_await expression twice.
    std::function<Status(Connection &)> work = [&](Connection &c) -> Status {
        const Status done = c.execute(deleteSessions, cutoffParam);
        n = c.changes();
        return done;
    };
    const Status sessions = co_await AppDatabase::runInTransaction(work);
    if (!sessions)
        co_return failed(sessions.error());

    // NOT EXISTS rather than NOT IN: one session with a NULL setup_id would
    // make NOT IN match nothing and keep every unused setup forever.
    const Status setups = co_await AppDatabase::rawExecute(QString::fromUtf8(
        "DELETE FROM practice_setups WHERE NOT EXISTS "
        "(SELECT 1 FROM practice_sessions WHERE practice_sessions.setup_id = practice_setups.id)"));
    if (!setups)
        co_return failed(setups.error());

    logLine(QString::fromUtf8("Purged practice data older than %1 days (%2 sessions)").arg(kPracticeRetentionDays).arg(n));
    co_return n;
}

QCoro::Task<void> maybePurgeOldPracticeData()
{
    auto failed = [](const QString &error) {
        logLine(QString::fromUtf8("maybePurgeOldPracticeData error: ") + error);
    };
    QVariantList keyParam;
    keyParam << kPurgeKey;
    const auto rows = co_await AppDatabase::rawQuery(QString::fromUtf8("SELECT value FROM metadata WHERE key = ?"), keyParam);
    if (!rows) {
        failed(rows.error());
        co_return;
    }
    const QDateTime now = tavimo::clock().now();
    if (!rows->isEmpty()) {
        const QDateTime last = parseIsoTime(rows->first().value(QString::fromUtf8("value")).toString());
        if (last.isValid() && last.secsTo(now) / 3600 < 24) {
            logLine(QString::fromUtf8("Practice purge skipped (ran within 24h)"));
            co_return;
        }
    }
    co_await purgeOldPracticeData();
    QVariantList stamp;
    stamp << kPurgeKey << toIsoLocal(now);
    const Status stored = co_await AppDatabase::rawExecute(
        QString::fromUtf8("INSERT OR REPLACE INTO metadata (key, value) VALUES (?, ?)"), stamp);
    if (!stored) {
        failed(stored.error());
        co_return;
    }
    logLine(QString::fromUtf8("Practice purge timestamp updated"));
}

} // namespace tavimo::db
