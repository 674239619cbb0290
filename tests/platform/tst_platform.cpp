/*
 * Exercises the platform helpers one by one: log lines, stored times, the replaceable link
 * launcher and the settings read from an environment file. The log sink and the launcher are
 * shared by the whole process, so the tests that install their own put the default state back
 * before they end. The launcher test goes through askThenOpen, which asks and opens in two
 * separate waits, and swaps the launcher during the first.
 */
#include "platform/clock.h"
#include "platform/env_settings.h"
#include "platform/logging.h"
#include "platform/url_launcher.h"
#include "support/await_task.h"
#include "support/fake_url_launcher.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tavimo;

namespace {

// What a screen does with a link: ask, wait, then open it.
QCoro::Task<LaunchAnswer> askThenOpen(QUrl url)
{
    // The local shared pointer keeps the launcher alive across both waits and makes both calls go
    // to the same one, even if setUrlLauncher installs another in between.
    const std::shared_ptr<UrlLauncher> launcher = urlLauncher();
    const LaunchAnswer can = co_await launcher->canLaunch(url);
    // A refusal is handed back as it is, with its error, and nothing is opened.
    if (!can.yes)
        co_return can;
    co_return co_await launcher->launch(url);
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // Control characters are written as \x and two hex digits, so NUL followed by "1.png" reads
    // "\x001.png". Line breaks and tabs stay as they are.
    void logLinesShowControlCharactersOfOutsideText()
    {
        QStringList lines;
        setLogSink([&lines](const QString &line) { lines << line; });
        logLine(QStringLiteral("Image download skipped: unusable file name in q") + QChar(0) + QStringLiteral("1.png\x1b[2J"));
        logLine(QStringLiteral("body:\n\t{}"));
        // The sink refers to the local list, so it is removed before the comparison, which may
        // leave the method early.
        setLogSink({});
        QCOMPARE(lines, QStringList({QStringLiteral("Image download skipped: unusable file name in q\\x001.png\\x1b[2J"),
                                     QStringLiteral("body:\n\t{}")}));
    }

    void storedTimesParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime t(QDate(2026, 3, 1), QTime(8, 30, 15, 250));
        QTest::newRow("T with milliseconds") << "2026-03-01T08:30:15.250" << t;
        QTest::newRow("blank separator") << "2026-03-01 08:30:15.250" << t;
        // Digits beyond milliseconds are cut off, not rounded: .250999 gives .250, not .251.
        QTest::newRow("microseconds") << "2026-03-01T08:30:15.250999" << t;
        QTest::newRow("whole seconds") << "2026-03-01 08:30:15" << t.addMSecs(-250);
        // A time marked Z is converted to local time, while the unmarked ones are taken as local
        // already.
        QTest::newRow("utc") << "2026-03-01T08:30:15.250Z" << QDateTime(t.date(), t.time(), Qt::UTC).toLocalTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("words") << "last week" << QDateTime();
        QTest::newRow("impossible date") << "2026-02-30T10:00:00" << QDateTime();
    }

    void storedTimesParse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(parseIsoTime(text), expected);
        // Writing is checked only for valid times, and always in the "T" form with milliseconds,
        // whichever form was read.
        if (expected.isValid())
            QCOMPARE(toIsoLocal(expected), expected.toString("yyyy-MM-ddTHH:mm:ss.zzz"));
    }

    // A launcher replaced while its answer is awaited (a test installing its
    // own, the application closing) answers the caller that asked it.
    void aLauncherReplacedDuringAWaitStillAnswersItsCaller()
    {
        auto asked = std::make_shared<test::FakeUrlLauncher>();
        asked->delayMs = 200;
        const std::weak_ptr<test::FakeUrlLauncher> askedAlive = asked;
        setUrlLauncher(asked);
        auto next = std::make_shared<test::FakeUrlLauncher>();
        // Fires after 20 ms, well within the 200 ms the first launcher takes to answer, and drops
        // both the test's pointer and the installed one.
        QTimer::singleShot(20, [&next, &asked] {
            asked.reset();
            setUrlLauncher(next);
        });
        const QUrl url(QStringLiteral("https://example.test/page"));
        QCoro::Task<LaunchAnswer> running = askThenOpen(url);
        QTRY_VERIFY(!asked); // replaced while the answer was awaited
        // Only the waiting coroutine can still be holding the first launcher at this point.
        QVERIFY(!askedAlive.expired());
        const LaunchAnswer answer = test::await(std::move(running));
        QVERIFY(answer.yes);
        QVERIFY(answer.error.isEmpty());
        QVERIFY(askedAlive.expired()); // freed once its caller was done
        QVERIFY(next->checked.isEmpty() && next->opened.isEmpty());
        QVERIFY(urlLauncher() == next);
        setUrlLauncher(nullptr);
    }

    // load() returns a value when it fails and none when it succeeds. A missing file and one with
    // only blanks both count as failures.
    void environmentFileLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".env");
        QVERIFY(EnvSettings::load(path).has_value()); // missing
        QVERIFY(!EnvSettings::isLoaded());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("  \n");
        f.close();
        QVERIFY(EnvSettings::load(path).has_value()); // empty
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Covers a comment line, quotes that are removed, an empty value, an "export" prefix and
        // blanks around the sign. Only the first "=" separates, so OTHER keeps "x=y".
        f.write("# backend\nAPI_URL=\"https://example.test/api\"\nEMPTY=\nexport OTHER = x=y\n");
        f.close();
        QVERIFY(!EnvSettings::load(path).has_value());
        QCOMPARE(EnvSettings::value("API_URL"), QStringLiteral("https://example.test/api"));
        QCOMPARE(EnvSettings::value("EMPTY"), QString());
        QCOMPARE(EnvSettings::value("OTHER"), QStringLiteral("x=y"));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
