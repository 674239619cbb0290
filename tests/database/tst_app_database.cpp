/*
 * Exercises the encrypted SQLite store: creating and seeding it, opening it again, querying it,
 * and recovering from a file that cannot be read. A TestEnv per test supplies the data folder, key
 * store, clock and log that the checks read beside the database itself. The damage tests fill the
 * store, spoil its file, let the next opening, a query or the damage check find out, and then
 * verify three things: the old file was set aside, readable rows are in the new one, and a notice
 * waits for the user. The database is closed before a test touches its bytes directly.
 */
#include "database/app_database.h"
#include "database/history_notice.h"
#include "database/schema.h"
#include "support/damaged_store.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

using namespace tavimo;
using namespace tavimo::db;
using tavimo::test::countOf;
using tavimo::test::TestEnv;
using namespace tavimo::test;

namespace {

// Turns the event loop until the coroutine has finished, so that tests read as plain steps. A
// query opens the database when none is open, which is why several tests never call getDatabase().
Result<Rows> query(const QString &sql, const QVariantList &params = {})
{
    return QCoro::waitFor(AppDatabase::rawQuery(sql, params));
}

Status execute(const QString &sql, const QVariantList &params = {})
{
    return QCoro::waitFor(AppDatabase::rawExecute(sql, params));
}

const QString kKeyEntry = QString::fromLatin1(AppDatabase::kKeyEntry);

// SQLite's suffixes for the rollback journal, the write-ahead log and its shared-memory index,
// which lie beside the database under the same name.
const QStringList kCompanions = {"-journal", "-wal", "-shm"};

// A companion's bytes in round `round`: not empty, so that the engine takes
// a journal for one to play back, and as large as the engine makes them.
QByteArray companionBytes(const QString &companion, int round)
{
    // The content differs by companion and by round, so a mix-up of copies shows when they are
    // compared. For "-wal" in round 1 the text has 15 characters, so the first filler byte is 15 *
    // 7 + 1 = 106.
    QByteArray bytes = companion.toUtf8() + " of round " + QByteArray::number(round);
    while (bytes.size() < 8 * kPage)
        bytes += char(bytes.size() * 7 + round);
    return bytes;
}

} // namespace

class TestAppDatabase : public QObject {
    Q_OBJECT

private slots:
    void firstAndSecondStartLogInTheDocumentedOrder()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        const QString folder = QDir::toNativeSeparators(env.dbFolder());
        QVERIFY2(env.log.inOrder({
                     "SQLCipher library override applied",
                     "Windows app folder: " + folder,
                     "Database path: " + env.dbPath(),
                     "Creating fresh encrypted database...",
                     "SQLCipher version: 4.14.0 community",
                     "DB key generated and stored",
                     "Database key accepted",
                     "Seeded 10 subjects and 361 questions",
                     "Fresh encrypted database created and seeded",
                     "Schema ensured - all tables exist",
                     "Migrations applied",
                     "Subjects in DB before seed check: 10",
                     "Subjects already present (10) - skipping seed",
                     "users table confirmed present",
                     "Database ready for use",
                 }),
                 qPrintable(env.log.lines().join('\n')));
        const QString key = env.keys->entries.value(kKeyEntry);
        // This is the shape Base64 gives to 32 bytes: ten groups of three and a rest of two make
        // eleven groups of four characters, the last padded with a single "=".
        QCOMPARE(key.size(), 44);
        QVERIFY(key.endsWith('=') && !key.endsWith("=="));
        // The key may be mentioned in the log but must not be written there.
        QVERIFY(!env.log.lines().join('\n').contains(key));

        AppDatabase::closeDatabase();
        QVERIFY(env.log.contains("Database closed"));
        // Cleared so that the checks below see only the lines of the second start.
        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY2(env.log.inOrder({"SQLCipher version: 4.14.0 community", "DB key loaded from secure storage",
                                  "Database key accepted", "Existing encrypted DB opened successfully",
                                  "Subjects already present (10) - skipping seed", "Database ready for use"}),
                 qPrintable(env.log.lines().join('\n')));
        QVERIFY(!env.log.contains("SQLCipher library override applied")); // applied once per process
        // A second start must not replace the key, or the existing file could no longer be read.
        QCOMPARE(env.keys->entries.value(kKeyEntry), key);
    }

    void openingCases_data()
    {
        QTest::addColumn<QString>("situation");
        // False means that getDatabase() reports an error and leaves the file exactly as it was.
        QTest::addColumn<bool>("opens");
        // Whether the marker row written before is still there, which tells the old file from a
        // freshly seeded one.
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("existing file") << "existing" << true << true << false;
        QTest::newRow("key gone from the store") << "key gone" << true << false << true;
        QTest::newRow("garbage file") << "garbage" << true << false << true;
        // A key store that cannot be read says nothing about the file, so the file stays in place.
        // Only a key that is truly gone, as in the row "key gone from the store", leads to setting
        // it aside.
        QTest::newRow("key store failing") << "store failing" << false << true << false;
        QTest::newRow("locked file") << "locked" << false << true << false;
        QTest::newRow("file locked for a moment") << "briefly locked" << true << true << false;
    }

    void openingCases()
    {
        QFETCH(QString, situation);
        QFETCH(bool, opens);
        QFETCH(bool, fileKept);
        QFETCH(bool, setAside);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(execute("INSERT INTO metadata (key, value) VALUES ('marker', 'kept')").ok());
        AppDatabase::closeDatabase();

        sqlite3 *locker = nullptr;
        if (situation == "key gone") {
            env.keys->entries.clear();
        } else if (situation == "garbage") {
            QFile f(env.dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Two blocks of one repeated byte, which no key can decrypt into a valid database.
            f.write(QByteArray(8192, '\x5a'));
        } else if (situation == "store failing") {
            env.keys->failReads = true;
        } else if (situation == "locked" || situation == "briefly locked") {
            // Another process holds an exclusive lock on the file.
            QCOMPARE(sqlite3_open(env.dbPath().toUtf8().constData(), &locker), SQLITE_OK);
            // The second connection needs the same key, as it must be able to read the file before
            // it can take a lock on it.
            const QByteArray key = env.keys->entries.value(kKeyEntry).toUtf8();
            QCOMPARE(sqlite3_key(locker, key.constData(), int(key.size())), SQLITE_OK);
            QCOMPARE(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // Taken after the situation has been set up, so it describes the file exactly as the
        // opening meets it.
        const QByteArray before = fileHash(env.dbPath());
        env.log.clear();

        // A brief lock is waited for instead of failing the opening.
        if (situation == "briefly locked")
            QTimer::singleShot(300, [&locker] {
                // Runs from the event loop that the wait below keeps turning. The lambda refers to
                // the local variable, which outlives that wait.
                sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(locker);
                // Tells the clean-up after the opening that this connection is already closed;
                // closing it twice would be an error.
                locker = nullptr;
            });
        const auto opened = QCoro::waitFor(AppDatabase::getDatabase());
        if (locker) {
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(locker);
        }
        QCOMPARE(opened.ok(), opens);
        if (!opens) {
            // A refused opening must not change a byte, log more than one error or set anything
            // aside.
            QCOMPARE(fileHash(env.dbPath()), before);
            QVERIFY(env.log.lines().filter("Error initializing database: ").size() == 1);
            QVERIFY(asideFiles(env).isEmpty());
            return;
        }
        // Compares two booleans: exactly one marker row is expected when the file was kept, none
        // otherwise.
        QCOMPARE(countOf("SELECT count(*) FROM metadata WHERE key = 'marker'") == 1, fileKept);
        QCOMPARE(asideFiles(env).size(), setAside ? 1 : 0);
        if (setAside) {
            QVERIFY(env.log.lines().filter("Failed to open existing DB (").size() == 1);
            // The suffix is the test clock's time, 2026-06-15 10:00:00.
            QVERIFY(env.log.contains("Unreadable database moved to " + env.dbPath() + ".unreadable-20260615-100000"));
            // The set-aside copy is the damaged file byte for byte, not a repaired or rewritten
            // one.
            QCOMPARE(fileHash(QDir(env.dbFolder()).filePath(asideFiles(env).first())), before);
            QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), 361);
        }
    }

    void damagedFilesAreKeptRecoveredAndNoticed_data()
    {
        QTest::addColumn<QString>("damage");
        // What finds it: the opening, the page check once the window is
        // shown, or a statement that reads the damaged page.
        QTest::addColumn<QString>("foundBy");
        QTest::addColumn<int>("keptCopies");
        // What the new file holds: the history comes back from its copy
        // whenever that can be read; the account only from a file the key
        // still reads.
        QTest::addColumn<int>("sessions");
        QTest::addColumn<bool>("account");
        QTest::newRow("truncated") << "truncated" << "opening" << 1 << 600 << true;
        QTest::newRow("garbage, with its companion files") << "garbage" << "opening" << 1 << 600 << false;
        QTest::newRow("one damaged page in practice_sessions") << "damaged page" << "check" << 1 << 600 << true;
        QTest::newRow("one damaged page in practice_sessions, met by a query") << "damaged page" << "query" << 1 << 600 << true;
        // The ids left by purged sessions lie far below the first readable one.
        QTest::newRow("first page of practice_sessions damaged, ids far from 1")
            << "damaged first page" << "check" << 1 << 600 << true;
        // The copy is encrypted with the lost key too.
        QTest::newRow("key lost") << "key lost" << "opening" << 1 << 0 << false;
        // Two rounds of 600 sessions add up to 1200, because the first round's recovered history
        // has to survive the second recovery as well.
        QTest::newRow("second unreadable event") << "twice" << "opening" << 2 << 1200 << false;
    }

    void damagedFilesAreKeptRecoveredAndNoticed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, foundBy);
        QFETCH(int, keptCopies);
        QFETCH(int, sessions);
        QFETCH(bool, account);
        TestEnv env;
        QStringList keptHashes;
        const int rounds = damage == "twice" ? 2 : 1;
        for (int round = 0; round < rounds; ++round) {
            QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
            // The second argument is the first session id. Round 0 uses 1 to 600 and round 1
            // starts at 1001, so new sessions do not collide with the recovered ones.
            const History pages = writeHistory(600, damage == "damaged first page" ? 90001 : 1 + round * 1000);
            // The answers must span more than one page, or the cut in the middle of them would not
            // fall between readable and lost ones.
            QVERIFY(pages.lastAnswerPage > pages.firstAnswerPage);
            AppDatabase::closeDatabase();
            const QString path = env.dbPath();
            if (damage == "truncated") {
                // Keeps the file up to a page boundary halfway through the answers: with answers
                // on pages 40 to 60 it would end after page 50.
                QVERIFY(QFile::resize(path, (pages.firstAnswerPage + pages.lastAnswerPage) / 2 * kPage));
            } else if (damage == "garbage" || damage == "twice") {
                // Every byte becomes "a" in the first round and "b" in the second, so the two
                // set-aside copies have different hashes.
                overwrite(path, 0, QByteArray(int(QFileInfo(path).size()), char('a' + round)));
                // Companions as a power cut leaves them; the engine deletes
                // or rewrites them while it tries the file.
                for (const QString &companion : kCompanions)
                    overwrite(path + companion, 0, companionBytes(companion, round));
            } else if (damage == "damaged page") {
                const qint64 page = (pages.firstSessionPage + pages.lastSessionPage) / 2;
                // SQLite numbers pages from 1, so page n starts at byte (n - 1) * kPage. SQLCipher
                // authenticates each page, so 200 changed bytes are enough to make the whole page
                // unreadable.
                overwrite(path, (page - 1) * kPage + 300, QByteArray(200, '\x33'));
            } else if (damage == "damaged first page") {
                overwrite(path, (pages.firstSessionPage - 1) * kPage + 300, QByteArray(200, '\x33'));
            } else if (damage == "key lost") {
                env.keys->entries.clear();
            }
            keptHashes << fileHash(path);
            // A minute passes in each round, which gives each set-aside file a name of its own:
            // 100100, then 100200.
            env.clock->time = env.clock->time.addSecs(60);
            // Later checks on the log therefore speak of the last round only.
            env.log.clear();
            QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
            // The opening reads only what it needs, so that a large file
            // opens as fast as a small one; damage elsewhere is found later.
            QCOMPARE(asideFiles(env).filter(QRegularExpression("unreadable-[0-9]{8}-[0-9]{6}$")).size(),
                     foundBy == "opening" ? round + 1 : 0);
            if (foundBy == "query") {
                // The failing statement itself sets off the recovery. The log then shows the store
                // ready twice: once for the opening and once for the recovered file.
                QVERIFY(!query("SELECT sum(score) FROM practice_sessions").ok());
                QTRY_COMPARE_WITH_TIMEOUT(env.log.count("Database ready for use"), 2, 20000);
            } else {
                // Reports whether damage was found. After an opening that has already replaced the
                // file there is nothing left to find, so false is expected then.
                const auto found = QCoro::waitFor(AppDatabase::checkForDamage());
                QVERIFY(found.ok());
                QCOMPARE(*found, foundBy == "check");
            }
        }
        QVERIFY2(env.log.lines().filter(") - setting aside and recreating").size() == 1, qPrintable(env.log.lines().join('\n')));

        // Every set-aside copy stays, whole, with its companions beside it.
        QStringList kept;
        // Rebuilds the expected names from the clock: i = 2 is padded to "02" and gives
        // ".unreadable-20260615-100200".
        for (int i = 1; i <= keptCopies; ++i)
            kept << env.dbPath() + QString(".unreadable-20260615-10%1").arg(i, 2, 10, QChar('0')) + "00";
        // The pattern ends right after the time, so the companions, which carry a further suffix,
        // are not counted as copies.
        QCOMPARE(asideFiles(env).filter(QRegularExpression("unreadable-[0-9]{8}-[0-9]{6}$")).size(), keptCopies);
        for (int i = 0; i < keptCopies; ++i) {
            QCOMPARE(fileHash(kept.at(i)), keptHashes.at(i));
            if (damage == "garbage" || damage == "twice") {
                for (const QString &companion : kCompanions)
                    QCOMPARE(fileContents(kept.at(i) + companion), companionBytes(companion, i));
            }
        }
        // Nothing is left beside the new file to be played back into it.
        QCOMPARE(QDir(env.dbFolder()).entryList({"cbt_app.db-*", "cbt_app.db*.kept"}, QDir::Files), QStringList());

        // What could still be read is back; the rest of the new file is fresh.
        QVERIFY2(countOf("SELECT count(*) FROM practice_sessions") == sessions,
                 qPrintable(QString::number(countOf("SELECT count(*) FROM practice_sessions")) + '\n' + env.log.lines().join('\n')));
        // The history has one answer per session, so a single number serves for both tables.
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), sessions);
        // Counting alone would miss rows restored with wrong contents, so the join also checks the
        // score, the chosen option and the question.
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers a JOIN practice_sessions s ON s.id = a.session_id "
                         "WHERE s.score = 1 AND a.selected_option = 'A' AND a.question_id = 1"),
                 sessions);
        QCOMPARE(countOf("SELECT count(*) FROM users WHERE device_id = 'DEV-1'"), account ? 1 : 0);
        // Each round wrote one setup with one subject, so the links come back as one per round, or
        // not at all when the history is lost.
        QCOMPARE(countOf("SELECT count(*) FROM practice_setup_subjects"), sessions > 0 ? rounds : 0);
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), 361);
        // SQLite keeps this setting per connection and not in the file, so it has to be on again
        // for the connection to the new file.
        QCOMPARE(countOf("PRAGMA foreign_keys"), 1);
        // Nothing kept points at a row that was lost.
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());

        // The learner is told once, with the place of the newest copy.
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        QVERIFY2(notice->startsWith("Your earlier practice history could not be opened, so a new one was started. "
                                    "The earlier file was kept at " + QDir::toNativeSeparators(kept.last()) + "."),
                 qPrintable(*notice));
        // With nothing recovered the notice must not speak of recovery at all.
        if (sessions == 0) {
            QVERIFY2(!notice->contains("Recovered"), qPrintable(*notice));
        } else {
            // arg() replaces every %1 at once, so one call fills in both counts, for example 600
            // sessions and 600 answers.
            const QString recovered = account ? QString("Recovered from it: %1 practice sessions, %1 answers and your account details.")
                                              : QString("Recovered from it: %1 practice sessions and %1 answers.");
            QVERIFY2(notice->endsWith(recovered.arg(sessions)), qPrintable(*notice));
        }
        // Taking the notice uses it up, so a second call finds none.
        QVERIFY(!QCoro::waitFor(takeHistoryNotice()).has_value());
    }

    void damagedFileKeepsItsDownloadedBank_data()
    {
        QTest::addColumn<QString>("damaged"); // the row whose page is damaged
        QTest::addColumn<QString>("lost");    // what was on that page
        QTest::newRow("damaged page in the history") << "UPDATE practice_sessions SET score = 0 WHERE id = 300" << "sessions";
        QTest::newRow("damaged page in the questions")
            << "UPDATE likely_questions SET correct_option = 'B' WHERE id = 50600" << "questions";
        QTest::newRow("damaged page in the subjects") << "UPDATE subjects SET sort_order = 7 WHERE id = 302" << "subjects";
        QTest::newRow("damaged page in the setups") << "UPDATE practice_setups SET num_questions = 2 WHERE id = 1" << "setups";
    }

    void damagedFileKeepsItsDownloadedBank()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, lost);
        TestEnv env;
        // The bank has to exist before the history, whose answers refer to its questions.
        QVERIFY(writeDownloadedBank());
        // Every other question of the bank is answered once.
        writeHistory(600, 1, [](int i) { return kFirstBankQuestion + (2 * i) % kBankQuestions; });
        QVERIFY(damagePageHolding(env, damaged));
        QVERIFY(QCoro::waitFor(AppDatabase::checkForDamage()).value());
        QCOMPARE(asideFiles(env).size(), 1);

        // The bank is the file's own, not the seed, and the history keeps its
        // questions. A row whose parent was lost keeps its place under a plain
        // stand-in for it; a stand-in question is never drawn.
        const qint64 realQuestions = countOf("SELECT count(*) FROM likely_questions WHERE question_text LIKE 'Bank question %'");
        const qint64 standInQuestions = countOf("SELECT count(*) FROM likely_questions WHERE question_text = '' AND is_active = 0");
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), realQuestions + standInQuestions);
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions WHERE is_active = 1"), realQuestions);
        QCOMPARE(countOf("SELECT count(*) FROM subjects"), 4);
        // The four bank subjects are lost together, as the row for the subjects damages the page
        // that holds them.
        QCOMPARE(countOf("SELECT count(*) FROM subjects WHERE name LIKE 'Bank subject %'"), lost == "subjects" ? 0 : 4);
        // A lost subject is one that cannot be found, and nothing to choose.
        QCOMPARE(countOf("SELECT count(*) FROM subjects WHERE name IN ('Unknown Subject', 'Unknown Subject 2', "
                         "'Unknown Subject 3', 'Unknown Subject 4') AND is_active = 0"),
                 lost == "subjects" ? 4 : 0);
        QCOMPARE(countOf("SELECT count(*) FROM practice_setup_subjects WHERE subject_id = 301"), 1);
        // The record of the last sync must come along with the bank it belongs to.
        QCOMPARE(countOf("SELECT count(*) FROM metadata WHERE key = 'last_full_sync'"), 1);
        const qint64 sessions = countOf("SELECT count(*) FROM practice_sessions");
        const qint64 answers = countOf("SELECT count(*) FROM practice_answers");
        const qint64 answersWithText = countOf("SELECT count(*) FROM practice_answers a JOIN likely_questions q ON q.id = a.question_id "
                                               "WHERE q.question_text LIKE 'Bank question ' || q.id || ':%'");
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
        if (lost == "sessions") {
            // The lost sessions come back from the history's copy, with
            // their answers to the bank's own questions.
            QCOMPARE(realQuestions, kBankQuestions);
            QCOMPARE(standInQuestions, 0);
            QCOMPARE(sessions, 600);
            QCOMPARE(answers, sessions);
            QCOMPARE(answersWithText, answers);
        } else if (lost == "questions") {
            // One damaged page costs at least one question but fewer than 40, and the rest of the
            // bank is kept.
            QVERIFY2(realQuestions > kBankQuestions - 40 && realQuestions < kBankQuestions, qPrintable(QString::number(realQuestions)));
            QCOMPARE(sessions, 600);
            QCOMPARE(answers, 600);
            QVERIFY2(answersWithText > 560 && answersWithText < 600, qPrintable(QString::number(answersWithText)));
            // Only the lost questions that were answered have a stand-in.
            QCOMPARE(standInQuestions, 600 - answersWithText);
        } else {
            // Every question was readable, and so was every answer.
            QCOMPARE(realQuestions, kBankQuestions);
            QCOMPARE(standInQuestions, 0);
            QCOMPARE(sessions, 600);
            QCOMPARE(answersWithText, 600);
            QCOMPARE(countOf("SELECT count(*) FROM likely_questions q JOIN subjects s ON s.id = q.subject_id "
                             "WHERE s.is_active = 1"),
                     lost == "subjects" ? 0 : kBankQuestions);
        }
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        QVERIFY2(notice->contains(QString("Recovered from it: %1 practice sessions, %2 answers").arg(sessions).arg(answers)),
                 qPrintable(*notice));
    }

    void damagedSeedOnlyStoreKeepsTheWholeSeed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("answersKept");
        // The answers to the questions of the damaged page come back with
        // the seed's own questions of the same ids.
        QTest::newRow("damaged page in the questions") << "UPDATE likely_questions SET correct_option = 'B' WHERE id = 200" << 600;
        QTest::newRow("damaged page in the subjects") << "UPDATE subjects SET sort_order = 7 WHERE id = 3" << 600;
        // Cut inside the questions: the history behind them comes back
        // from its copy.
        QTest::newRow("truncated to 40%") << "truncate" << 600;
    }

    void damagedSeedOnlyStoreKeepsTheWholeSeed()
    {
        QFETCH(QString, damage);
        QFETCH(int, answersKept);
        TestEnv env;
        // Answers go through the 361 seed questions in turn: session 1 gets question 1, session
        // 361 gets question 361, and session 362 starts again at question 1. The check on
        // `question_id` below repeats this formula in terms of the session id.
        writeHistory(600, 1, [](int i) { return 1 + i % 361; });
        QVERIFY(execute("INSERT INTO metadata (key, value) VALUES ('last_practice_purge', '2026-06-14T10:00:00.000')").ok());
        // Taken before the damage, to be compared row by row with what the recovery leaves.
        const auto seed = query("SELECT id, subject_id, question_text, correct_option FROM likely_questions ORDER BY id");
        QCOMPARE(seed->size(), 361);
        // Subject ids are negated so that both tables fit into one ordered list without clashing:
        // subject 3 becomes -3 and sorts before question 1.
        const auto uuids = query("SELECT id, uuid FROM likely_questions UNION ALL SELECT -id, uuid FROM subjects ORDER BY 1");
        if (damage == "truncate") {
            AppDatabase::closeDatabase();
            // Multiplies before dividing, so that the whole-number arithmetic does not turn the
            // factor into 0.
            QVERIFY(QFile::resize(env.dbPath(), QFileInfo(env.dbPath()).size() * 4 / 10));
            // A truncated file is noticed by the opening itself, while a single damaged page needs
            // the explicit check in the other branch.
            QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        } else {
            QVERIFY(damagePageHolding(env, damage));
            QVERIFY(QCoro::waitFor(AppDatabase::checkForDamage()).value());
        }
        QCOMPARE(asideFiles(env).size(), 1);

        // The whole seed, under its ids, not the readable part of it.
        const auto kept = query("SELECT id, subject_id, question_text, correct_option FROM likely_questions ORDER BY id");
        QCOMPARE(kept->size(), 361);
        for (qsizetype i = 0; i < kept->size(); ++i)
            QCOMPARE(kept->at(i).values(), seed->at(i).values());
        QCOMPARE(countOf("SELECT count(*) FROM subjects"), 10);
        // Every row that could be read keeps its uuid; only a damaged
        // page's rows take the fresh seed's.
        const auto keptUuids = query("SELECT id, uuid FROM likely_questions UNION ALL SELECT -id, uuid FROM subjects ORDER BY 1");
        QCOMPARE(keptUuids->size(), uuids->size());
        int sameUuid = 0;
        // Counts the rows whose id and uuid are both unchanged.
        for (qsizetype i = 0; i < uuids->size(); ++i)
            sameUuid += keptUuids->at(i).values() == uuids->at(i).values() ? 1 : 0;
        // The list has 371 rows. After a cut, some uuids must be kept and some replaced; after one
        // damaged page at least 331 must be kept, and still not all.
        if (damage == "truncate")
            QVERIFY2(sameUuid > 0 && sameUuid < uuids->size(), qPrintable(QString::number(sameUuid)));
        else
            QVERIFY2(sameUuid >= uuids->size() - 40 && sameUuid < uuids->size(), qPrintable(QString::number(sameUuid)));
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), answersKept);
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), answersKept);
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers WHERE question_id = 1 + (session_id - 1) % 361"), answersKept);
        // The purge record is required after a single damaged page only; for the truncated file
        // nothing is demanded of it.
        if (damage != "truncate")
            QCOMPARE(countOf("SELECT count(*) FROM metadata WHERE key = 'last_practice_purge'"), 1);
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
    }

    void callersDuringAnOpeningShareIt()
    {
        TestEnv env;
        // QCoro tasks start running as soon as they are called, so the second query arrives while
        // the opening begun by the first is still pending.
        auto first = AppDatabase::rawQuery("SELECT count(*) AS n FROM subjects");
        auto second = AppDatabase::rawQuery("SELECT count(*) AS n FROM likely_questions");
        QCOMPARE(QCoro::waitFor(std::move(first))->first().value("n").toInt(), 10);
        QCOMPARE(QCoro::waitFor(std::move(second))->first().value("n").toInt(), 361);
        QCOMPARE(env.log.count("Database ready for use"), 1);
        QCOMPARE(env.keys->reads, 1); // one opening, one key read
    }

    void dataFolderFallsBackFromLocalAppDataToAppDataToTheUsersDataFolder()
    {
        TestEnv env;
        QTemporaryDir roaming;
        // With this variable unset the next candidate, APPDATA, has to be taken.
        qunsetenv("LOCALAPPDATA");
        qputenv("APPDATA", roaming.path().toUtf8());
        QCOMPARE(AppDatabase::getDatabasePath(), roaming.path() + "/tavimo/cbt_app.db");
        // Asking for the path also creates the folder it lies in.
        QVERIFY(QDir(roaming.path() + "/tavimo").exists());
        qunsetenv("APPDATA");
        // Not the working directory: the history must not depend on where the
        // program was started from.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", env.dataDir().toUtf8());
        const QString cwd = QDir::currentPath();
        // Moves to a different folder, so that a path built on the working directory would give
        // itself away.
        QDir::setCurrent(roaming.path());
        QCOMPARE(AppDatabase::getDatabasePath(), env.dataDir() + "/tavimo/cbt_app.db");
        QDir::setCurrent(cwd);
        // A variable that was not set is removed again, not left behind as an empty one, because
        // later tests run in the same process.
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
    }

    void queryOperationsFollowTheirRules()
    {
        TestEnv env;
        // A query that matches nothing succeeds with an empty list; it is not an error.
        QVERIFY(query("SELECT * FROM subjects WHERE name = ?", {"Astrology"})->isEmpty());
        // Only the first statement of a query runs.
        QVERIFY(query("SELECT 1; DELETE FROM subjects").ok());
        QCOMPARE(countOf("SELECT count(*) FROM subjects"), 10);
        // A script without parameters runs every statement; with parameters a second one is refused.
        QVERIFY(execute("INSERT INTO metadata VALUES ('a', '1'); INSERT INTO metadata VALUES ('b', '2');").ok());
        QCOMPARE(countOf("SELECT count(*) FROM metadata"), 2);
        env.log.clear();
        QVERIFY(!execute("INSERT INTO metadata VALUES (?, '3'); DELETE FROM metadata", {"c"}).ok());
        // The refusal comes before anything is written, so row "c" of the first statement is not
        // there either.
        QCOMPARE(countOf("SELECT count(*) FROM metadata"), 2);
        QCOMPARE(env.log.lines().filter("rawExecute error: ").size(), 1);

        const qint64 setup = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "jss3"}, {"num_questions", 5}})).value();
        const qint64 next = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "jamb"}})).value();
        // Insert returns the new row's id, and ids ascend.
        QVERIFY(next > setup);
        const qint64 session = QCoro::waitFor(AppDatabase::insert("practice_sessions", {{"setup_id", setup}})).value();
        // A session without any values is refused, and the refusal is logged.
        QVERIFY(!QCoro::waitFor(AppDatabase::insert("practice_sessions", {})).ok());
        QCOMPARE(env.log.lines().filter("insert error: ").size(), 1);

        const auto answer = QCoro::waitFor(AppDatabase::insertPracticeAnswer({{"session_id", session}, {"question_id", 1}, {"is_correct", 0}}));
        QVERIFY(answer.ok());
        const auto stored = query("SELECT selected_option, is_correct FROM practice_answers WHERE id = ?", {answer.value()});
        // An option that was not given is stored as NULL, which keeps an unanswered question apart
        // from one with a chosen option.
        QVERIFY(stored->first().value("selected_option").isNull());
        QCOMPARE(stored->first().value("is_correct").toInt(), 0);

        env.log.clear();
        QVERIFY(!query("SELECT missing FROM nowhere").ok());
        // The error comes first and the statement that caused it follows, so the two can be
        // matched in the log.
        QVERIFY2(env.log.inOrder({"rawQuery error: no such table: nowhere", "SQL: SELECT missing FROM nowhere"}), qPrintable(env.log.lines().join("\n")));

        // After a close the next query opens the database again.
        AppDatabase::closeDatabase();
        AppDatabase::closeDatabase();
        // Closing a closed database does nothing and logs nothing.
        QCOMPARE(env.log.count("Database closed"), 1);
        env.log.clear();
        QCOMPARE(countOf("SELECT count(*) FROM practice_setups"), 2);
        QVERIFY(env.log.inOrder({"DB key loaded from secure storage", "Database ready for use"}));
    }

    void foreignKeysAndUniquenessHold()
    {
        TestEnv env;
        const qint64 setup = QCoro::waitFor(AppDatabase::insert("practice_setups", {{"class_level", "jss3"}})).value();
        QVERIFY(execute("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, 1)", {setup}).ok());
        const qint64 session = QCoro::waitFor(AppDatabase::insert("practice_sessions", {{"setup_id", setup}})).value();
        QVERIFY(QCoro::waitFor(AppDatabase::insertPracticeAnswer({{"session_id", session}, {"question_id", 1}})).ok());
        // Removing the setup must carry its links, its sessions and, through these, the answers
        // with it.
        QVERIFY(execute("DELETE FROM practice_setups WHERE id = ?", {setup}).ok());
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), 0);
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), 0);
        QCOMPARE(countOf("SELECT count(*) FROM practice_setup_subjects"), 0);

        QVERIFY(execute("DELETE FROM subjects WHERE name = 'Physics'").ok());
        // Physics accounts for 15 of the 361 seeded questions, and these go with their subject.
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), 346);
        // Name and code must each be unique on their own: this row repeats only the name
        // "Biology", the next one only the code "BIO".
        QVERIFY(!execute("INSERT INTO subjects (uuid, name, code) VALUES ('u', 'Biology', 'NEW')").ok());
        QVERIFY(!execute("INSERT INTO subjects (uuid, name, code) VALUES ('u', 'New', 'BIO')").ok());
        QVERIFY(execute("INSERT INTO users (device_id) VALUES ('DEV-1')").ok());
        QVERIFY(!execute("INSERT INTO users (device_id) VALUES ('DEV-1')").ok());
    }

    void transactionsRollBackAsAWhole()
    {
        TestEnv env;
        const Status failed = QCoro::waitFor(AppDatabase::runInTransaction([](Connection &c) -> Status {
            if (auto s = c.execute("INSERT INTO metadata VALUES (?, ?)", {"x", "1"}); !s)
                return s;
            // Fails because the table does not exist. The returned error is what undoes the whole
            // transaction, including the insert above that had succeeded.
            return c.execute("INSERT INTO no_table VALUES (1)");
        }));
        QVERIFY(!failed.ok());
        QCOMPARE(countOf("SELECT count(*) FROM metadata"), 0);
        // The same insert with no failure after it stays, which shows that the earlier rollback
        // left the connection usable.
        QVERIFY(QCoro::waitFor(AppDatabase::runInTransaction([](Connection &c) {
                    return c.execute("INSERT INTO metadata VALUES (?, ?)", {"x", "1"});
                })).ok());
        QCOMPARE(countOf("SELECT count(*) FROM metadata"), 1);
    }

    void oldSchemaGetsItsColumnsAndIndex()
    {
        TestEnv env;
        QDir().mkpath(env.dbFolder());
        // A file made by an earlier version, without the exam columns.
        {
            // release() hands the connection over to the test, which therefore closes and deletes
            // it itself before AppDatabase opens the file.
            auto c = Connection::open(env.dbPath()).value().release();
            // The key also goes into the store, because otherwise AppDatabase would find a file
            // without a key and set it aside.
            env.keys->entries.insert(kKeyEntry, AppDatabase::generateDatabaseKey());
            // SQLCipher needs the key before the first statement touches the file.
            QVERIFY(c->setKey(env.keys->entries.value(kKeyEntry).toUtf8()));
            QVERIFY(c->execute(
                "CREATE TABLE practice_setups (id INTEGER PRIMARY KEY AUTOINCREMENT, num_questions INTEGER);"
                "INSERT INTO practice_setups (num_questions) VALUES (20);"
                "CREATE TABLE likely_questions (id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL,"
                " subject_id INTEGER, class_level TEXT NOT NULL, exam_category TEXT NOT NULL,"
                " question_text TEXT NOT NULL, option_a TEXT NOT NULL, option_b TEXT NOT NULL,"
                " option_c TEXT NOT NULL, option_d TEXT NOT NULL, correct_option TEXT NOT NULL, explanation TEXT,"
                " difficulty TEXT DEFAULT 'medium', is_active INTEGER DEFAULT 1, synced INTEGER DEFAULT 1,"
                " created_at TEXT, updated_at TEXT, instruction TEXT, question_image TEXT, explanation_image TEXT);"));
            QVERIFY(c->close());
            delete c;
        }
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The old file has no subjects table, so the schema step creates an empty one and the seed
        // runs, although the file is not new.
        QVERIFY(env.log.contains("Subjects table empty - running seed"));
        QVERIFY(env.log.contains("Seed completed"));
        const auto setups = query("SELECT * FROM practice_setups");
        // Added columns come after the old ones, and the row that was already there gets NULL in
        // `exam_year`.
        QCOMPARE(setups->first().columns(), QStringList({"id", "num_questions", "class_level", "exam_category", "exam_year"}));
        QVERIFY(setups->first().value("exam_year").isNull());
        QCOMPARE(countOf("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_likely_year'"), 1);
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions WHERE exam_year = 2023"), 181);

        // Running schema and migrations again changes nothing.
        auto *c = QCoro::waitFor(AppDatabase::getDatabase()).value();
        const auto before = query("SELECT sql FROM sqlite_master ORDER BY name");
        // Both steps run at every opening, so they must tolerate a schema that is already
        // complete.
        QVERIFY(createSchema(*c).ok());
        QVERIFY(migrateColumns(*c).ok());
        // Only the number of schema entries is compared: a repeated run must not add a table or an
        // index.
        QCOMPARE(query("SELECT sql FROM sqlite_master ORDER BY name")->size(), before->size());
    }

    void openingKeepsTheEventLoopTurning_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("reopening an existing file") << false;
        QTest::newRow("creating a fresh file") << true;
    }

    void openingKeepsTheEventLoopTurning()
    {
        QFETCH(bool, fresh);
        TestEnv env;
        if (!fresh) {
            QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
            AppDatabase::closeDatabase();
            env.log.clear();
        }
        // Deriving the key from its passphrase takes a good part of a second;
        // the window must stay responsive meanwhile, also when the file is new
        // (as when an unreadable one was set aside while the window is shown).
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        // The timer can fire only while the event loop turns, so the ticks measure how far the
        // opening leaves the loop free.
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // Three ticks of 10 ms are a low bar that a slow machine also reaches, while work that
        // blocks the loop throughout would not.
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        // Makes sure that the row really tested the case in its name.
        QCOMPARE(env.log.contains("Creating fresh encrypted database..."), fresh);
    }

    void theFileOnDiskHoldsNoPlaintext()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // Closed first, so that the bytes read below are those of a finished file.
        AppDatabase::closeDatabase();
        QFile f(env.dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Guards the search below: an almost empty file would pass it without proving anything.
        QVERIFY(bytes.size() > 100000);
        // An unencrypted SQLite file begins with the first of these strings and holds its table
        // definitions and texts in readable form.
        for (const char *plain : {"SQLite format 3", "CREATE TABLE", "likely_questions", "Basic Science", "Mathematics"})
            QVERIFY2(!bytes.contains(plain), plain);
    }
};

// Nothing here uses widgets, so the test runs with an event loop but without a graphical display.
QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
