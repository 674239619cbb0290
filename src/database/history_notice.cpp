/*
 * Builds the sentences that tell the learner what became of an earlier history file or its copy,
 * and keeps such a message in the metadata table until it is taken. The text builders touch no
 * database: they only format paths and the row counts of a recovery. storeHistoryNotice writes
 * through the connection it is given, while takeHistoryNotice goes through AppDatabase as a
 * coroutine. Both use the same key, so at most one row ever waits.
 */
#include "database/history_notice.h"

#include "database/app_database.h"

#include <QDir>
#include <QFileInfo>

namespace tavimo::db {
namespace {
const QString kNoticeKey = QString::fromUtf8("history_notice");

QString counted(int n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}
} // namespace

QString historyNoticeText(const QString &keptAt, const std::optional<RecoveredRows> &recovered)
{
    QString text = QString::fromUtf8("Your earlier practice history could not be opened, so a new one was started. "
                                     "The earlier file was kept at %1.")
                       .arg(QDir::toNativeSeparators(keptAt));
    // Without a recovery result the text makes no claim about one; a result whose counts are all
    // zero gets the explicit sentence below instead.
    if (!recovered)
        return text;
    // A table with no entry in the map counts as 0, which is also what a recovery with a failed
    // commit gives, since it clears its counts.
    const int sessions = recovered->copied.value(QString::fromUtf8("practice_sessions"));
    const int answers = recovered->copied.value(QString::fromUtf8("practice_answers"));
    const bool account = recovered->copied.value(QString::fromUtf8("users")) > 0;
    if (sessions == 0 && answers == 0 && !account)
        return text + QString::fromUtf8(" Nothing could be recovered from it.");
    QStringList parts;
    // Both counts go in even when one is 0, so the list is never empty before the last part is
    // split off. With 3 sessions, 1 answer and an account it reads "3 practice sessions, 1 answer
    // and your account details."
    parts << counted(sessions, "practice session", "practice sessions") << counted(answers, "answer", "answers");
    if (account)
        parts << QString::fromUtf8("your account details");
    const QString last = parts.takeLast();
    return text + QString::fromUtf8(" Recovered from it: ") + parts.join(QString::fromUtf8(", "))
        + QString::fromUtf8(" and ") + last + QLatin1Char('.');
}

QString historyCopyLeftText(const QString &copyAt)
{
    return QString::fromUtf8("The copy of your history at %1 could not be taken over yet; this will be tried again "
                             "at the next start.")
        .arg(QDir::toNativeSeparators(copyAt));
}

QString historyCopyTakenText(const QString &copyAt, const RecoveredRows &taken)
{
    // One arg call fills all three places in a single pass, so a path that itself contains "%2" is
    // left as it is.
    return QString::fromUtf8("The copy of your earlier practice history at %1 has now been taken over: %2 and %3.")
        .arg(QDir::toNativeSeparators(copyAt),
             counted(taken.copied.value(QString::fromUtf8("practice_sessions")), "practice session", "practice sessions"),
             counted(taken.copied.value(QString::fromUtf8("practice_answers")), "answer", "answers"));
}

QString historyCopyUnreadableText(const QString &copyAt)
{
    return QString::fromUtf8("The copy of your earlier practice history at %1 could not be read, so nothing was taken "
                             "from it yet. It stays where it is, and this will be tried again at the next start.")
        .arg(QDir::toNativeSeparators(copyAt));
}

QString salvageNoteUnreadableText(const QString &noteAt)
{
    return QString::fromUtf8("Your earlier practice history was being saved into a new file, but the note that says "
                             "where it went could not be read (it was kept at %1). Nothing was deleted: the earlier "
                             "files are still in %2.")
        .arg(QDir::toNativeSeparators(noteAt), QDir::toNativeSeparators(QFileInfo(noteAt).absolutePath()));
}

Status storeHistoryNotice(Connection &connection, const QString &text)
{
    // The key's conflict turns a second insert into an append: "A" followed by "B" is kept as "A
    // B".
    return connection.execute(QString::fromUtf8("INSERT INTO metadata (key, value) VALUES (?, ?) "
                                                "ON CONFLICT(key) DO UPDATE SET value = value || ' ' || excluded.value"),
                              {kNoticeKey, text});
}

QCoro::Task<std::optional<QString>> takeHistoryNotice()
{
    // Filled with << for the reason given in purge.cpp: the list must outlive the suspensions
    // below.
    QVariantList key;
    key << kNoticeKey;
    const auto rows = co_await AppDatabase::rawQuery(QString::fromUtf8("SELECT value FROM metadata WHERE key = ?"), key);
    // A failed read looks the same to the caller as no message; the row, if there is one, stays
    // for a later call.
    if (!rows || rows->isEmpty())
        co_return std::nullopt;
    const QString text = rows->first().value(QString::fromUtf8("value")).toString();
    // Shown once: a notice that cannot be removed would come back at every start.
    if (!co_await AppDatabase::rawExecute(QString::fromUtf8("DELETE FROM metadata WHERE key = ?"), key))
        co_return std::nullopt;
    co_return text;
}

} // namespace tavimo::db
