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

    const auto db = co_await AppDatabase::getDatabase();
    if (!db)
        co_return failed(db.error());
    // The count must be read right after the delete, with nothing in between.
    Connection &connection = **db;
    const Status sessions =
        connection.execute(QString::fromUtf8("DELETE FROM practice_sessions WHERE ") + kOldSession, cutoffParam);
    if (!sessions) {
        // Run on the connection itself, so its damage is reported here.
        AppDatabase::reportFailure(sessions.failure());
        co_return failed(sessions.error());
    }
    const int n = connection.changes();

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
