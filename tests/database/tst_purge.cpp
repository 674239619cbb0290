/*
 * Runs the practice data purge against the database of a TestEnv and checks its return value, its
 * log lines and the rows left behind. Each test creates its TestEnv first, since the inserts, the
 * purge and the log checks all depend on it. One test covers the daily limit kept in the metadata
 * table, one which rows go and which stay, and one what happens when the deletion hits a damaged
 * page. Coroutines are driven to completion with QCoro::waitFor, so the steps run strictly in
 * order.
 */
#include "database/app_database.h"
#include "database/purge.h"
#include "platform/clock.h"
#include "support/damaged_store.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::db;
using tavimo::test::countOf;
using tavimo::test::TestEnv;

namespace {

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// test carries on.
void exec(const QString &sql, const QVariantList &params = {})
{
    QVERIFY(QCoro::waitFor(AppDatabase::rawExecute(sql, params)).ok());
}

// An invalid QVariant stands for a column without a value, as in a session not yet submitted.
// Returns the new row's id.
qint64 addSession(const QVariant &setup, const QVariant &started, const QVariant &submitted)
{
    return QCoro::waitFor(AppDatabase::insert("practice_sessions", {{"setup_id", setup}, {"started_at", started}, {"submitted_at", submitted}})).value();
}

} // namespace

class TestPurge : public QObject {
    Q_OBJECT

private slots:
    void runsAtMostOnceADay_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no row
        QTest::addColumn<bool>("runs");
        QTest::newRow("never ran") << QVariant() << true;
        // From 10:01 on the 14th to 10:00 on the 15th is one minute short of a day, so the purge
        // is skipped. The next row shows that the limit itself already counts as due.
        QTest::newRow("23 h 59 min ago") << QVariant("2026-06-14T10:01:00.000") << false;
        QTest::newRow("exactly 24 h ago") << QVariant("2026-06-14T10:00:00.000") << true;
        QTest::newRow("24 h ago, blank separator") << QVariant("2026-06-14 10:00:00") << true;
        // A stamp ahead of the clock counts as recent, so the purge is skipped.
        QTest::newRow("in the future") << QVariant("2026-06-15T11:00:00.000") << false;
        QTest::newRow("unreadable") << QVariant("yesterday") << true;
        // A typed null is still a valid QVariant, so this case inserts a row holding NULL, unlike
        // the first case, which inserts none.
        QTest::newRow("null value") << QVariant(QMetaType::fromType<QString>()) << true;
    }

    void runsAtMostOnceADay()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, runs);
        TestEnv env; // clock at 2026-06-15 10:00
        if (stored.isValid())
            exec("INSERT INTO metadata (key, value) VALUES ('last_practice_purge', ?)", {stored});
        env.log.clear();
        QCoro::waitFor(maybePurgeOldPracticeData());
        QCOMPARE(env.log.contains("Practice purge skipped (ran within 24h)"), !runs);
        QCOMPARE(env.log.contains("Purged practice data older than 30 days (0 sessions)"), runs);
        QCOMPARE(env.log.contains("Practice purge timestamp updated"), runs);
        const auto value = QCoro::waitFor(AppDatabase::rawQuery("SELECT value FROM metadata WHERE key = 'last_practice_purge'"));
        // A run stamps the current clock time even if no row existed before; a skip must leave the
        // stored text untouched.
        QCOMPARE(value->first().value("value").toString(),
                 runs ? QStringLiteral("2026-06-15T10:00:00.000") : stored.toString());
    }

    void deletesOldSessionsTheirAnswersAndUnusedSetups()
    {
        TestEnv env; // now 2026-06-15 10:00; the cutoff is 2026-05-16 10:00
        const qint64 oldSetup = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "jss3"}})).value();
        const qint64 keptSetup = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "jamb"}})).value();
        const qint64 unusedSetup = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "waec"}})).value();
        exec("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, 1)", {oldSetup});

        const qint64 submittedOld = addSession(oldSetup, "2026-05-10T09:00:00.000", "2026-05-15T09:00:00.000");
        // Without a submission time the start time decides, here written with a blank separator.
        const qint64 inProgressOld = addSession(oldSetup, "2026-05-15 09:00:00", QVariant());
        // The submission on 17 May falls after the cutoff and outweighs the start on 15 May, so
        // this session stays.
        const qint64 startedOldSubmittedRecent = addSession(keptSetup, "2026-05-15T09:00:00.000", "2026-05-17T09:00:00.000");
        const qint64 noTimes = addSession(keptSetup, QVariant(), QVariant());
        // In SQL, NOT IN against a list containing NULL is never true, so this row would expose a
        // setup cleanup that forgot to exclude NULL.
        const qint64 noSetup = addSession(QVariant(), "2026-06-01T09:00:00.000", QVariant());
        for (qint64 session : {submittedOld, inProgressOld, startedOldSubmittedRecent})
            QVERIFY(QCoro::waitFor(AppDatabase::insertPracticeAnswer({{"session_id", session}, {"question_id", 1}})).ok());

        QCOMPARE(QCoro::waitFor(purgeOldPracticeData()), 2);
        QVERIFY(env.log.contains("Purged practice data older than 30 days (2 sessions)"));
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions WHERE id IN (?, ?)", {submittedOld, inProgressOld}), 0);
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions WHERE id IN (?, ?, ?)", {startedOldSubmittedRecent, noTimes, noSetup}), 3);
        // Three answers went in, and the two belonging to deleted sessions must go with them.
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), 1);
        // A session without a setup must not keep unused setups alive.
        QCOMPARE(countOf("SELECT count(*) FROM practice_setups WHERE id IN (?, ?)", {oldSetup, unusedSetup}), 0);
        QCOMPARE(countOf("SELECT count(*) FROM practice_setups WHERE id = ?", {keptSetup}), 1);
        QCOMPARE(countOf("SELECT count(*) FROM practice_setup_subjects"), 0);
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), 361);
    }

    void damageMetByThePurgeHasTheFileSetAside()
    {
        TestEnv env;
        const qint64 setup = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "jss3"}})).value();
        for (int i = 0; i < 3; ++i)
            addSession(setup, "2026-04-01T09:00:00.000", "2026-04-01T10:00:00.000");
        // Only the deletion of the sessions reads the page of their setup index.
        const qint64 indexPage =
            countOf("SELECT rootpage FROM sqlite_master WHERE name = 'idx_practice_sessions_setup'");
        // Page 1 of an SQLite file holds the header and schema, so an index root always lies
        // beyond it.
        QVERIFY(indexPage > 1);
        test::damagePage(env, indexPage);
        env.log.clear();

        // A purge that fails reports 0 sessions and logs the error once.
        QCOMPARE(QCoro::waitFor(purgeOldPracticeData()), 0);
        QCOMPARE(env.log.lines().filter("Error purging old practice data: ").size(), 1);
        // Polls for up to 20 seconds, as the file may be set aside only after the purge has
        // returned.
        QTRY_COMPARE_WITH_TIMEOUT(test::asideFiles(env).size(), 1, 20000);
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), 3);
    }
};

QTEST_GUILESS_MAIN(TestPurge)
#include "tst_purge.moc"
