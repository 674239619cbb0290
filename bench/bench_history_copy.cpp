// What the history's copy costs and what it saves: its size on disk, the
// time of a submission with and without it, and what comes back after damage
// to each kind of page with and without it. Prints a table; run by hand.
#include "database/app_database.h"
#include "database/copy_policy.h"
#include "database/history_copy.h"
#include "support/damaged_store.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

using namespace tavimo;
using namespace tavimo::db;
using namespace tavimo::test;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// One submission as the question screen stores it: the answers and the
// session's score, in one transaction; through the store's own path
// (`viaStore`: a failure met with the copy is tried on the store alone), or
// straight on the connection as that path was before it did so.
Status submit(Connection &c, qint64 session, int answers, bool viaStore = false)
{
    const std::function<Status(Connection &)> work = [session, answers](Connection &t) -> Status {
        for (int a = 0; a < answers; ++a) {
            if (auto s = t.execute("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                                   "VALUES (?, ?, 'B', 0)",
                                   {session, 1 + (session * 7 + a) % 361});
                !s)
                return s;
        }
        return t.execute("UPDATE practice_sessions SET score = 0, status = 'completed', submitted_at = ? WHERE id = ?",
                         {nowIsoLocal(), session});
    };
    return viaStore ? runOnStore(c, work, true).done : inTransaction(c, work);
}

QList<qint64> newSessions(Connection &c, int n)
{
    QList<qint64> ids;
    for (int i = 0; i < n; ++i) {
        (void)c.execute("INSERT INTO practice_sessions (setup_id, started_at, total_questions, status) "
                        "VALUES (1, ?, 15, 'in_progress')",
                        {nowIsoLocal()});
        ids << c.lastInsertRowId();
    }
    return ids;
}

void measureSize(int sessions, int answersEach)
{
    TestEnv env;
    (void)QCoro::waitFor(AppDatabase::getDatabase());
    if (!writeLearnerHistory(sessions, answersEach)) {
        say("could not write the history");
        return;
    }
    AppDatabase::closeDatabase();
    say(QString("  %1 sessions / %2 answers: store %3 KB, copy %4 KB")
            .arg(sessions)
            .arg(sessions * answersEach)
            .arg(QFileInfo(env.dbPath()).size() / 1024)
            .arg(QFileInfo(historyCopyPath(env.dbPath())).size() / 1024));
}

// The copy's triggers as they are, or as they were before they counted the
// changes: the counter's statements taken out of each.
struct Triggers {
    QList<std::pair<QString, QString>> counting;
    QList<std::pair<QString, QString>> notCounting;
};

Triggers triggersOf(Connection &c)
{
    static const QRegularExpression counter(
        "INSERT INTO sqlite_sequence \\(name, seq\\) SELECT 'history_changes'.*seq = seq \\+ 1;");
    Triggers out;
    const auto rows = c.select("SELECT name, sql FROM sqlite_temp_master WHERE type = 'trigger'");
    for (const Row &trigger : rows.value()) {
        // The schema keeps the text without its TEMP.
        QString sql = trigger.value("sql").toString();
        sql.replace(QRegularExpression("^CREATE (TEMP )?TRIGGER"), "CREATE TEMP TRIGGER");
        out.counting << std::pair(trigger.value("name").toString(), sql);
        out.notCounting << std::pair(trigger.value("name").toString(), QString(sql).remove(counter));
        if (out.notCounting.last().second == sql)
            say("  (trigger " + trigger.value("name").toString() + " counts nothing)");
    }
    return out;
}

void useTriggers(Connection &c, const QList<std::pair<QString, QString>> &triggers)
{
    for (const auto &[name, sql] : triggers) {
        (void)c.execute("DROP TRIGGER temp." + name);
        if (!c.execute(sql))
            say("  (could not make trigger " + name + ")");
    }
}

void measureSubmission(int rounds)
{
    TestEnv env;
    (void)QCoro::waitFor(AppDatabase::getDatabase());
    (void)writeLearnerHistory(300, 15);
    QList<double> counted, lastRound, uncounted, without;
    Connection &c = *QCoro::waitFor(AppDatabase::getDatabase()).value();
    const Triggers triggers = triggersOf(c);
    const QList<qint64> ids = newSessions(c, 3 * rounds);
    // A connection of its own to the same file, without the copy attached.
    auto raw = Connection::open(env.dbPath()).value();
    (void)raw->setKey(env.keys->entries.value(AppDatabase::kKeyEntry).toUtf8());
    (void)raw->execute("PRAGMA foreign_keys = ON");
    const QList<qint64> rawIds = newSessions(*raw, rounds);
    auto time = [](Connection &on, qint64 id, QList<double> &into, bool viaStore = false) {
        QElapsedTimer t;
        t.start();
        const Status done = submit(on, id, 15, viaStore);
        into << t.nsecsElapsed() / 1e6;
        if (!done)
            say("  (a submission failed: " + done.error() + ")");
    };
    // In short blocks taken in turn, so that the machine's load weighs on
    // each alike.
    constexpr int kBlock = 5;
    int next = 0;
    for (int b = 0; b < rounds / kBlock; ++b) {
        useTriggers(c, triggers.counting);
        for (int i = 0; i < kBlock; ++i)
            time(c, ids.at(next++), counted, true);
        for (int i = 0; i < kBlock; ++i)
            time(c, ids.at(next++), lastRound);
        useTriggers(c, triggers.notCounting);
        for (int i = 0; i < kBlock; ++i)
            time(c, ids.at(next++), uncounted);
        for (int i = 0; i < kBlock; ++i)
            time(*raw, rawIds.at(b * kBlock + i), without);
    }
    useTriggers(c, triggers.counting);
    say(QString("  submission of 15 answers (median of %1): %2 ms with the copy, %3 ms with the copy as it was "
                "before a failure with it was tried on the store alone, %4 ms with the copy as it was before it "
                "counted its changes, %5 ms without the copy")
            .arg(rounds)
            .arg(median(counted), 0, 'f', 2)
            .arg(median(lastRound), 0, 'f', 2)
            .arg(median(uncounted), 0, 'f', 2)
            .arg(median(without), 0, 'f', 2));
    AppDatabase::closeDatabase();
}

struct Case {
    const char *name;
    QString change; // empty: page 1
    bool hotJournal;
};

void measureRecovery(const Case &c, bool withCopy)
{
    TestEnv env;
    (void)QCoro::waitFor(AppDatabase::getDatabase());
    (void)writeLearnerHistory(300, 15);
    const qint64 page = c.change.isEmpty() ? 1 : pageHolding(env, c.change);
    if (c.hotJournal && !leaveHotJournal(env))
        say("  (no hot journal)");
    AppDatabase::closeDatabase();
    if (!withCopy)
        QFile::remove(historyCopyPath(env.dbPath()));
    damagePage(env, page);
    env.clock->time = env.clock->time.addSecs(60);
    QElapsedTimer t;
    t.start();
    const bool opened = QCoro::waitFor(AppDatabase::getDatabase()).ok();
    (void)QCoro::waitFor(AppDatabase::checkForDamage());
    const double ms = t.elapsed();
    // A setup the salvage could not read stays only as a stand-in without its choices.
    say(QString("  %1 %2: %3/300 sessions, %4/4500 answers, %5/300 setups, %6/600 setup subjects; %7 ms%8")
            .arg(QString::fromUtf8(c.name), -34)
            .arg(withCopy ? "with copy   " : "without copy")
            .arg(countOf("SELECT count(*) FROM practice_sessions WHERE status = 'completed'"), 3)
            .arg(countOf("SELECT count(*) FROM practice_answers"), 4)
            .arg(countOf("SELECT count(*) FROM practice_setups WHERE num_questions IS NOT NULL"), 3)
            .arg(countOf("SELECT count(*) FROM practice_setup_subjects"), 3)
            .arg(ms, 0, 'f', 0)
            .arg(opened ? "" : " (opening failed)"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    say("Size on disk:");
    measureSize(300, 15);
    measureSize(1500, 40);
    say("Time per submission:");
    measureSubmission(200);
    say("Recovery after one damaged page:");
    const Case cases[] = {
        {"page 1", {}, false},
        {"schema leaf page",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || ' ' "
         "WHERE name = 'notification_preferences'; PRAGMA writable_schema = OFF",
         false},
        {"hot journal beside a damaged page", "UPDATE practice_sessions SET score = score + 1 WHERE id = 150", true},
        {"practice_sessions page", "UPDATE practice_sessions SET score = score + 1 WHERE id = 150", false},
        {"practice_answers page", "UPDATE practice_answers SET selected_option = 'E' WHERE id = 2250", false},
        {"practice_setups page", "UPDATE practice_setups SET minutes = 61 WHERE id = 150", false},
        {"practice_setup_subjects page", "UPDATE practice_setup_subjects SET subject_id = 2 WHERE id = 300", false},
    };
    for (const Case &c : cases) {
        measureRecovery(c, false);
        measureRecovery(c, true);
    }
    return 0;
}
