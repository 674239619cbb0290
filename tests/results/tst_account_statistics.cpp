#include "results_fixture.h"
#include "support/test_env.h"

#include "database/app_database.h"
#include "results/account_statistics.h"

#include <QtTest>

#include <ctime>

using namespace tavimo;
using namespace tavimo::results;

namespace {
bool run(const QString &sql)
{
    return QCoro::waitFor(db::AppDatabase::rawExecute(sql)).ok();
}

QList<SessionDateRecord> records(const QStringList &dates)
{
    QList<SessionDateRecord> out;
    int id = 0;
    for (const QString &date : dates)
        out.append({++id, date == QLatin1String("-") ? std::nullopt : std::optional<QString>(date)});
    return out;
}

// Runs the test body with the process in another time zone, and puts the
// old one back whatever happens.
class ZoneSwitch {
public:
    explicit ZoneSwitch(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneSwitch()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};
} // namespace

class TestAccountStatistics : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> env;

    void setNow(const QDateTime &now) { env->clock->time = now; }

private slots:
    void initTestCase() { env = std::make_unique<test::TestEnv>(); }
    void cleanupTestCase() { env.reset(); }

    // Runs first, on the database before any fixture is built.
    void emptyDatabaseKeepsTheStartValues()
    {
        const AccountStatistics stats = test::await(loadAccountStatistics());
        QCOMPARE(stats.testsTaken, 0);
        QCOMPARE(stats.accuracy, 0.0);
        QCOMPARE(stats.streakDays, 0);
        QCOMPARE(stats.memberSince, QStringLiteral("2024"));
        QVERIFY(!env->log.lines().join('\n').contains(QLatin1String("Error loading stats")));
    }

    void sessionsWithoutAnswersGiveOnlyTheYear()
    {
        QVERIFY(run(QStringLiteral("INSERT INTO practice_sessions (user_id, started_at, status) VALUES "
                                   "(1, '2023-11-02T08:00:00', 'in_progress')")));
        const AccountStatistics stats = test::await(loadAccountStatistics());
        QCOMPARE(stats.testsTaken, 0);
        QCOMPARE(stats.accuracy, 0.0);
        QCOMPARE(stats.memberSince, QStringLiteral("2023"));
        QVERIFY(run(QStringLiteral("DELETE FROM practice_sessions")));
    }

    void fixtureFiguresUseAnsweredRowsPerSession()
    {
        const test::ResultsFixture f = test::buildResultsFixture();
        Q_UNUSED(f);
        setNow(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        const AccountStatistics stats = test::await(loadAccountStatistics());
        // Sessions 1, 2, 3 and 5 have answers: 7/10, 3/4, 7/10 and 1/3, each
        // weighing the same; the in-progress session counts for the year only.
        QCOMPARE(stats.testsTaken, 4);
        QCOMPARE(stats.accuracy, (70.0 + 75.0 + 70.0 + 100.0 / 3) / 4);
        QCOMPARE(stats.streakDays, 1); // all started yesterday
        QCOMPARE(stats.memberSince, QStringLiteral("2026"));
    }

    void accuracyIsTheUnweightedMeanOfSessions()
    {
        QVERIFY(run(QStringLiteral("DELETE FROM practice_answers")));
        QVERIFY(run(QStringLiteral("DELETE FROM practice_sessions")));
        QVERIFY(run(QStringLiteral("INSERT INTO practice_sessions (id, user_id, started_at, status) VALUES "
                                   "(101, 1, '2026-06-15T08:00:00', 'completed'), (102, 1, '2026-06-14T08:00:00', 'completed')")));
        QVERIFY(run(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) VALUES "
                                   "(101, 1, 'A', 1), (101, 2, 'A', 1), (101, 3, 'A', 0), (101, 4, 'A', 0), "
                                   "(102, 5, 'A', 1)")));
        const AccountStatistics stats = test::await(loadAccountStatistics());
        QCOMPARE(stats.testsTaken, 2);
        QCOMPARE(stats.accuracy, 75.0);
        QCOMPARE(stats.streakDays, 2);
    }

    void failingQueryKeepsWhatWasComputed()
    {
        QVERIFY(run(QStringLiteral("ALTER TABLE practice_sessions RENAME TO practice_sessions_away")));
        env->log.clear();
        const AccountStatistics stats = test::await(loadAccountStatistics());
        QVERIFY(run(QStringLiteral("ALTER TABLE practice_sessions_away RENAME TO practice_sessions")));
        QCOMPARE(stats.testsTaken, 2);
        QCOMPARE(stats.streakDays, 0);
        QCOMPARE(stats.accuracy, 0.0);
        QVERIFY(env->log.lines().join('\n').contains(QLatin1String("Error loading stats: ")));
    }

    void streak_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<int>("streak");
        const QDateTime noon(QDate(2026, 6, 15), QTime(12, 0));
        QTest::newRow("none") << noon << QStringList() << 0;
        QTest::newRow("only sessions without a start") << noon << QStringList{"-", "-"} << 0;
        QTest::newRow("today") << noon << QStringList{"2026-06-15T08:00:00"} << 1;
        QTest::newRow("yesterday") << noon << QStringList{"2026-06-14T23:59:00"} << 1;
        QTest::newRow("two days ago") << noon << QStringList{"2026-06-13T23:59:00"} << 0;
        QTest::newRow("three days running")
            << noon << QStringList{"2026-06-15T08:00:00", "2026-06-14T08:00:00", "2026-06-13T08:00:00"} << 3;
        QTest::newRow("gap of a day")
            << noon << QStringList{"2026-06-15T08:00:00", "2026-06-14T08:00:00", "2026-06-12T08:00:00"} << 2;
        QTest::newRow("one day, many sessions")
            << noon << QStringList{"2026-06-15T08:00:00", "2026-06-15T09:00:00", "2026-06-15 21:30:00.123"} << 1;
        QTest::newRow("ends yesterday") << noon << QStringList{"2026-06-14T08:00:00", "2026-06-13T22:00:00"} << 2;
        QTest::newRow("order of the list does not matter")
            << noon << QStringList{"2026-06-13T08:00:00", "2026-06-15T08:00:00", "2026-06-14T08:00:00"} << 3;
        QTest::newRow("unreadable dates are left out")
            << noon << QStringList{"2026-06-15T08:00:00", "yesterday", "-", "2026-06-14T08:00:00"} << 2;
        QTest::newRow("future day passes") << noon << QStringList{"2026-06-16T08:00:00", "2026-06-15T08:00:00"} << 2;
        QTest::newRow("just after midnight, yesterday")
            << QDateTime(QDate(2026, 6, 15), QTime(0, 0, 1)) << QStringList{"2026-06-14T23:59:59"} << 1;
        QTest::newRow("last minute of the day, two days ago")
            << QDateTime(QDate(2026, 6, 15), QTime(23, 59)) << QStringList{"2026-06-13T00:00:00"} << 0;
    }
    void streak()
    {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, dates);
        QFETCH(int, streak);
        setNow(now);
        env->log.clear();
        QCOMPARE(countPracticeStreak(records(dates)), streak);
        if (dates.contains(QStringLiteral("yesterday")))
            QVERIFY(env->log.contains(QStringLiteral("Error parsing date: yesterday")));
    }

    // Around a clock change a calendar day lasts 23 or 25 hours; the streak
    // counts days, not 24-hour spans.
    void streakAcrossDaylightSavingChanges_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<int>("streak");
        // 2026-03-08 has 23 hours in New York, 2026-11-01 has 25.
        QTest::newRow("short day inside the run")
            << QDate(2026, 3, 9) << QTime(12, 0) << QList<QDate>{{2026, 3, 9}, {2026, 3, 8}, {2026, 3, 7}} << 3;
        QTest::newRow("short day then just after midnight: two days ago breaks")
            << QDate(2026, 3, 9) << QTime(0, 30) << QList<QDate>{{2026, 3, 7}} << 0;
        QTest::newRow("long day: yesterday late in the evening still counts")
            << QDate(2026, 11, 1) << QTime(23, 30) << QList<QDate>{{2026, 10, 31}, {2026, 10, 30}} << 2;
        QTest::newRow("long day inside the run")
            << QDate(2026, 11, 2) << QTime(9, 0) << QList<QDate>{{2026, 11, 2}, {2026, 11, 1}, {2026, 10, 31}} << 3;
    }
    void streakAcrossDaylightSavingChanges()
    {
        QFETCH(QDate, today);
        QFETCH(QTime, time);
        QFETCH(QList<QDate>, days);
        QFETCH(int, streak);
        ZoneSwitch zone("America/New_York");
        const QDateTime now(today, time);
        QVERIFY(now.isValid());
        // The switch took effect: this day is not 24 hours long.
        const QDate dstDay = today.month() == 3 ? QDate(2026, 3, 8) : QDate(2026, 11, 1);
        QVERIFY(QDateTime(dstDay, QTime(0, 0)).secsTo(QDateTime(dstDay.addDays(1), QTime(0, 0))) != 24 * 3600);
        setNow(now);
        QStringList dates;
        for (const QDate &day : days)
            dates << day.toString(Qt::ISODate) + QStringLiteral("T06:00:00");
        QCOMPARE(countPracticeStreak(records(dates)), streak);
    }
};

QTEST_GUILESS_MAIN(TestAccountStatistics)
#include "tst_account_statistics.moc"
