/*
 * Puts the database layer through damaged pages, deleted files, full disks and interrupted
 * replacements, and checks that a learner's practice history survives with the help of a second
 * database file, attached to the store as history_copy. The usual path is: open the store through
 * AppDatabase, write a known history, read it into a LearnerHistory, close, harm a file or leave a
 * note, reopen, and compare. The store is reached through static calls and shared by the whole
 * process, so the order of closing, altering files and reopening matters in each test. Moving
 * env.clock on gives files set aside later a different time in their names. Before any test runs,
 * main may start the program again without root's power over file modes.
 */
#include "database/app_database.h"
#include "database/history_copy.h"
#include "database/history_notice.h"
#include "database/purge.h"
#include "database/set_aside.h"
#include "platform/key_store.h"
#include "support/damaged_store.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tavimo;
using namespace tavimo::db;
using namespace tavimo::test;

namespace {

Result<Rows> query(const QString &sql)
{
    // waitFor runs an event loop until the coroutine is done, so the tests read as plain
    // sequential code while timers and queued work of the database layer still get their turn. The
    // Result comes back unchecked: callers that expect rows take value() or test it first.
    return QCoro::waitFor(AppDatabase::rawQuery(sql));
}

// The history as the learner sees it: every completed session, its setup
// with the names of its subjects, and each answer with its question's
// subject (and text, where the bank it was made on is still there).
struct LearnerHistory {
    // readHistory orders each of these lists by id, and firstDifference compares them by position.
    // A query added here without a fixed order could report differences that are none.
    Rows sessions, answers, setups, setupSubjects;
};

LearnerHistory readHistory(bool questionTexts)
{
    LearnerHistory h;
    // Sessions in progress are left out, so a test may start one between two readings and still
    // compare them. The setups below have no such filter: a test that adds a setup in between
    // cannot compare with difference().
    h.sessions = query("SELECT id, user_id, setup_id, started_at, submitted_at, score, total_questions, status "
                       "FROM practice_sessions WHERE status = 'completed' ORDER BY id")
                     .value();
    // The left joins keep an answer whose question or subject is gone. It then shows up with a
    // null name, as a difference in that row, instead of vanishing and shifting the rows after it.
    h.answers = query(QString("SELECT a.id, a.session_id, a.selected_option, a.is_correct, s.name%1 "
                              "FROM practice_answers a JOIN practice_sessions ps ON ps.id = a.session_id "
                              "LEFT JOIN likely_questions q ON q.id = a.question_id "
                              "LEFT JOIN subjects s ON s.id = q.subject_id "
                              "WHERE ps.status = 'completed' ORDER BY a.id")
                          .arg(questionTexts ? ", a.question_id, q.question_text" : ""))
                    .value();
    h.setups = query("SELECT id, user_id, class_level, exam_category, exam_year, num_questions, hours, minutes, "
                     "practice_mode, created_at FROM practice_setups ORDER BY id")
                   .value();
    // The subject is read by name and not by subject_id, so a subject that came back under another
    // id is no difference, while one that lost its name is.
    h.setupSubjects = query("SELECT l.id, l.setup_id, s.name FROM practice_setup_subjects l "
                            "LEFT JOIN subjects s ON s.id = l.subject_id ORDER BY l.id")
                          .value();
    return h;
}

// The first row that differs, for the failure message; empty when none does.
QString firstDifference(const QString &what, const Rows &expected, const Rows &actual)
{
    // The loop runs to the end of the longer list, and a missing row stands as an empty list,
    // which equals no real row since the queries select several columns each. With 300 rows
    // expected and 299 found, i = 299 compares a full row with an empty one, so a history cut
    // short is reported too.
    for (qsizetype i = 0; i < qMax(expected.size(), actual.size()); ++i) {
        const QVariantList e = i < expected.size() ? expected.at(i).values() : QVariantList();
        const QVariantList a = i < actual.size() ? actual.at(i).values() : QVariantList();
        if (e != a) {
            QStringList es, as;
            for (const QVariant &v : e)
                es << v.toString();
            for (const QVariant &v : a)
                as << v.toString();
            // The two joined rows go in through one arg() call, which fills %5 and %6 in a single
            // pass. With separate calls, a question text holding something like "%6" would be
            // taken for a placeholder.
            return QString("%1 row %2 of %3/%4: expected (%5), got (%6)")
                .arg(what)
                .arg(i)
                .arg(expected.size())
                .arg(actual.size())
                .arg(es.join(", "), as.join(", "));
        }
    }
    return {};
}

// An empty string means that the four lists agree, so the tests take emptiness as success and
// print anything else. The expected history goes first, or the message would swap "expected" and
// "got".
QString difference(const LearnerHistory &stored, const LearnerHistory &back)
{
    for (const QString &d : {firstDifference("session", stored.sessions, back.sessions),
                             firstDifference("answer", stored.answers, back.answers),
                             firstDifference("setup", stored.setups, back.setups),
                             firstDifference("setup subject", stored.setupSubjects, back.setupSubjects)}) {
        if (!d.isEmpty())
            return d;
    }
    return {};
}

QStringList setAside(const TestEnv &env)
{
    // The pattern is anchored at its end, so a name that goes on after the time, such as one
    // ending in "-journal", is not counted. A store that went aside together with its journal
    // therefore counts as one file.
    return asideFiles(env).filter(QRegularExpression("unreadable-[0-9]{8}-[0-9]{6}$"));
}

// A connection of its own to the history copy (the store's passphrase opens it).
std::unique_ptr<Connection> openCopy(const TestEnv &env, const QString &path = {})
{
    // The connection lives as long as the returned pointer. In a call such as
    // openCopy(env)->execute(...) it is gone at the end of that expression, before the next step
    // looks at the file.
    auto raw = Connection::open(path.isEmpty() ? historyCopyPath(env.dbPath()) : path).value();
    (void)raw->setKey(env.keys->entries.value(AppDatabase::kKeyEntry).toUtf8());
    return raw;
}

// The page of the closed copy that `update`, run on the copy itself,
// changes; -1 when that is not one page.
qint64 copyPageHolding(const TestEnv &env, const QString &update)
{
    // The store must be closed first: while it is open the copy is attached to it, and both the
    // bytes read here and the separate connection below would compete with that use.
    AppDatabase::closeDatabase();
    const QString copy = historyCopyPath(env.dbPath());
    const QByteArray before = fileContents(copy);
    // The update runs on the real copy, not on a scratch file, and what it changes stays. Callers
    // that need the old values pass a second statement that takes the change back.
    if (!openCopy(env)->execute(update))
        return -1;
    const QByteArray after = fileContents(copy);
    QList<qint64> changed;
    // Pages count from 1, so page n starts at byte (n - 1) * kPage. The search begins at page 2
    // because page 1 carries the file header, whose change counter moves with a write and would
    // make it look changed each time. The bound is the shorter of the two files, so a page that
    // exists in only one of them is not compared.
    for (qint64 page = 2; page * kPage <= qMin(before.size(), after.size()); ++page) {
        if (before.mid((page - 1) * kPage, kPage) != after.mid((page - 1) * kPage, kPage))
            changed << page;
    }
    // If the update touched several pages, or none, there is no single page to damage, and -1 says
    // so. Callers check for a page above 1 before they pass it to damageCopyPage, where -1 would
    // give a negative offset.
    return changed.size() == 1 ? changed.first() : -1;
}

void damageCopyPage(const TestEnv &env, qint64 page)
{
    AppDatabase::closeDatabase();
    // For page 5 this writes from byte 4 * kPage + 300 on. The 200 bytes end at offset 499 of the
    // page, and an SQLite page has at least 512 bytes, so the neighbouring pages stay whole.
    overwrite(historyCopyPath(env.dbPath()), (page - 1) * kPage + 300, QByteArray(200, '\x33'));
}

// Whether this process writes a file whose mode forbids it (root, unless
// it gave that power up).
bool overridesFileModes()
{
    QTemporaryDir dir;
    const QString probe = dir.filePath("probe");
    QFile file(probe);
    // Without a probe file there is no answer. True makes the callers skip their test, where false
    // would let it run and perhaps fail for a reason that has nothing to do with the database.
    if (!file.open(QIODevice::WriteOnly))
        return true;
    file.close();
    // The mode is checked when a file is opened, so the probe is closed first, made read-only, and
    // then opened again through a new QFile. An already open handle would go on writing whatever
    // the mode says.
    QFile::setPermissions(probe, QFile::ReadOwner);
    return QFile(probe).open(QIODevice::WriteOnly);
}

// The copy holds what the store holds, and is sound.
QString copyMatchesStore()
{
    const auto checked = query("PRAGMA history_copy.quick_check");
    if (!checked || checked->isEmpty() || checked->first().values().first().toString() != "ok")
        return "the copy is not attached or not sound";
    for (const auto &[table, copy] : {std::pair("practice_sessions", "copy_sessions"), {"practice_answers", "copy_answers"},
                                      {"practice_setups", "copy_setups"}, {"practice_setup_subjects", "copy_setup_subjects"}}) {
        // Neither test is enough alone. With ids 1, 2, 3 in the store and 1, 2, 4 in the copy the
        // counts agree, but EXCEPT yields 3; with 1, 2, 3, 4 in the copy EXCEPT yields nothing,
        // but the counts are 3 and 4. Only ids are looked at: a copied row with other values in
        // its columns passes here, and difference() or the stricter check in
        // copyFollowsEveryChangeOfTheHistory is needed for those.
        if (countOf(QString("SELECT count(*) FROM (SELECT id FROM %1 EXCEPT SELECT id FROM history_copy.%2)").arg(table, copy)) != 0
            || countOf(QString("SELECT count(*) FROM %1").arg(table))
                   != countOf(QString("SELECT count(*) FROM history_copy.%1").arg(copy)))
            return QString("%1 differs from %2").arg(copy, table);
    }
    return {};
}

// A store whose history lies only in a copy set aside, with the note a
// take-over that could not store it leaves; answers where the copy lies.
QString leaveCopyToTakeOver(const TestEnv &env, LearnerHistory &stored)
{
    // An empty answer means that the setup failed, and callers must check it before using the
    // path. `stored` is filled only once the history has been written.
    if (!QCoro::waitFor(AppDatabase::getDatabase()).ok() || !writeLearnerHistory(300, 15))
        return {};
    stored = readHistory(true);
    AppDatabase::closeDatabase();
    // The copy moves away before the rows are deleted from the store. Were it still in its place,
    // the next opening could fill it again from the emptied store, and the history would be lost
    // from both.
    const auto copyAt = setAsideDatabaseFile(historyCopyPath(env.dbPath()));
    if (!copyAt)
        return {};
    {
        // A plain connection writes to the store without the copy attached. The block ends its
        // life before the note is written and before a test opens the store through AppDatabase.
        auto raw = Connection::open(env.dbPath()).value();
        (void)raw->setKey(env.keys->entries.value(AppDatabase::kKeyEntry).toUtf8());
        // Rows that refer to others go first: answers before sessions, subject links before
        // setups. DELETE leaves the counters in sqlite_sequence as they are, so new rows still get
        // ids above those of the copy; a test that wants the ids to collide has to remove the
        // counters itself.
        if (!raw->execute("DELETE FROM practice_answers; DELETE FROM practice_sessions; "
                          "DELETE FROM practice_setup_subjects; DELETE FROM practice_setups;"))
            return {};
    }
    // keptAt stays unset, since here no store went aside: the note names only the copy. Stage
    // CopyLeft tells the next opening that the store in place is in use and is to be added to, not
    // replaced.
    PendingSalvage pending;
    pending.stage = PendingSalvage::Stage::CopyLeft;
    pending.copyAt = *copyAt;
    pending.why = Failure{"database or disk is full", SQLITE_FULL};
    return notePendingSalvage(env.dbPath(), pending) ? *copyAt : QString();
}

// Reads of the key that take a while, as a keyring that asks the user does.
class SlowKeyStore final : public KeyStore {
public:
    explicit SlowKeyStore(std::shared_ptr<MemoryKeyStore> keys) : m_keys(std::move(keys)) {}
    // The key is taken by value because the coroutine suspends before it uses it. A reference
    // could outlive the caller's string by then.
    QCoro::Task<KeyStoreRead> read(QString key) override
    {
        // Suspending here hands control back to the caller of getDatabase with the opening half
        // done. refusedMoveStopsItsCaller uses that gap to call shutDown before the key arrives.
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        co_return co_await m_keys->read(key);
    }
    QCoro::Task<KeyStoreWrite> write(QString key, QString value) override { return m_keys->write(key, value); }
    QCoro::Task<KeyStoreWrite> remove(QString key) override { return m_keys->remove(key); }

private:
    // Shared with the TestEnv, so a store made earlier with env.keys opens with the same key
    // through this wrapper.
    std::shared_ptr<MemoryKeyStore> m_keys;
};

// One submission as the question screen stores it: a session's answers and
// its score, in one transaction.
Status submitSession(qint64 session)
{
    std::function<Status(Connection &)> work = [session](Connection &c) -> Status {
        // The answers go to questions 1 to 15 (a = 0 gives 1, a = 14 gives 15), so the bank must
        // hold these ids. The first insert that fails ends the work with its failure, and the
        // transaction rolls back as a whole.
        for (int a = 0; a < 15; ++a) {
            if (const Status s = c.execute("INSERT INTO practice_answers (session_id, question_id, selected_option, "
                                           "is_correct) VALUES (?, ?, 'B', 0)",
                                           {session, 1 + a});
                !s)
                return s;
        }
        return c.execute("UPDATE practice_sessions SET score = 0, status = 'completed' WHERE id = ?", {session});
    };
    return QCoro::waitFor(AppDatabase::runInTransaction(work));
}

// A session's start: its setup and the session, in one transaction.
Result<qint64> startSession()
{
    qint64 id = 0;
    // `id` is captured by reference, which holds because waitFor below does not return before the
    // work is done. It is set only after both inserts, so a run that stops midway leaves it alone.
    std::function<Status(Connection &)> work = [&id](Connection &c) -> Status {
        if (const Status s = c.execute("INSERT INTO practice_setups (num_questions, created_at) VALUES (15, 'now')"); !s)
            return s;
        // lastInsertRowId is read while the arguments are built, before this insert runs, so it is
        // still the setup's id. After the insert the same call gives the session's id, which is
        // what the function returns.
        if (const Status s = c.execute("INSERT INTO practice_sessions (setup_id, started_at, total_questions, status) "
                                       "VALUES (?, '2026-06-15T12:00:00', 15, 'in_progress')",
                                       {c.lastInsertRowId()});
            !s)
            return s;
        id = c.lastInsertRowId();
        return success();
    };
    const Status done = QCoro::waitFor(AppDatabase::runInTransaction(work));
    if (!done)
        return done.failure();
    return id;
}

// A space added to the end of a stored CREATE statement changes the bytes of that row of
// sqlite_master but not the meaning of the schema. The statement serves to find the page the row
// lies on, so what it writes has to be harmless.
const QString kSchemaLeafChange = "PRAGMA writable_schema = ON; "
                                  "UPDATE sqlite_master SET sql = sql || ' ' WHERE name = 'notification_preferences'; "
                                  "PRAGMA writable_schema = OFF";
// Session 150 is the middle of the 300 that most tests write, so its row has many others on both
// sides. Tests with a smaller history cannot use this statement: it would match no row and change
// no page.
const QString kSessionChange = "UPDATE practice_sessions SET score = score + 1 WHERE id = 150";

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for the slot of the same name. A column added there has to be fetched with the same name
// and type. Each test makes its own TestEnv, so none depends on the files another left.
class TestHistoryCopy : public QObject {
    Q_OBJECT

private slots:
    void everyCompletedSessionComesBackAfterDamage_data()
    {
        QTest::addColumn<QString>("damage"); // a page, or the change that writes the page to damage
        QTest::addColumn<bool>("downloadedBank");
        QTest::newRow("page 1") << "page 1" << false;
        QTest::newRow("page 1, on a downloaded bank") << "page 1" << true;
        QTest::newRow("the schema's leaf page") << kSchemaLeafChange << false;
        QTest::newRow("a hot journal beside a damaged page") << "hot journal" << false;
        QTest::newRow("a page of practice_sessions") << kSessionChange << false;
        // Id 2250 is the middle of 4500 answers, as 150 is of 300 sessions. Readable rows lie
        // before and after the damaged page, and the salvage has to bring back those as well as
        // the ones on the page.
        QTest::newRow("a page of practice_answers")
            << "UPDATE practice_answers SET selected_option = 'E' WHERE id = 2250" << false;
        QTest::newRow("a page of practice_setups") << "UPDATE practice_setups SET minutes = 61 WHERE id = 150" << false;
        QTest::newRow("a page of practice_setup_subjects")
            << "UPDATE practice_setup_subjects SET subject_id = (SELECT max(id) FROM subjects) WHERE id = 300" << false;
        QTest::newRow("a page of practice_answers, on a downloaded bank")
            << "UPDATE practice_answers SET selected_option = 'E' WHERE id = 2250" << true;
    }

    void everyCompletedSessionComesBackAfterDamage()
    {
        QFETCH(QString, damage);
        QFETCH(bool, downloadedBank);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The bank comes before the history so that the answers refer to the downloaded questions
        // and not to the seeded ones. Only then does losing the bank show in the answers.
        if (downloadedBank)
            QVERIFY(writeDownloadedBank());
        QVERIFY(writeLearnerHistory(300, 15));
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), 4500);

        qint64 page = 1;
        // Page 1 needs no search. For the other cases pageHolding finds the page by the change it
        // is given; the hot-journal case damages the page of session 150. `stored` is read only
        // after this, so whatever the search leaves in the store belongs to the expected state.
        if (damage != "page 1")
            page = pageHolding(env, damage == "hot journal" ? kSessionChange : damage);
        QVERIFY2(page >= 1, qPrintable(damage));
        // Without the bank it was made on, an answer keeps its subject but
        // not its question's text.
        const bool bankKept = !(downloadedBank && damage == "page 1");
        // bankKept is false in one case alone: a downloaded bank with page 1 damaged. The store
        // then gives nothing back, and the new store has only the seeded questions. With a page of
        // practice_answers damaged the downloaded bank is still readable, so the texts are
        // compared there too.
        const LearnerHistory stored = readHistory(bankKept);
        QCOMPARE(stored.sessions.size(), 300);
        QCOMPARE(stored.answers.size(), 4500);
        // The journal is left only after the history has been read: SQLite plays a hot journal
        // back into the store at the next access, which would undo the situation under test.
        if (damage == "hot journal")
            QVERIFY(leaveHotJournal(env));
        damagePage(env, page);
        // The bytes are taken after the damage and before the opening. They are compared at the
        // end with the files set aside, which proves that the opening neither repaired nor played
        // anything into them first.
        const QByteArray fileBefore = fileContents(env.dbPath());
        const QByteArray journalBefore = fileContents(env.dbPath() + "-journal");
        QCOMPARE(journalBefore.isEmpty(), damage != "hot journal");

        // The clock then stands at 10:01:00, which is where the 100100 in the expected name
        // 20260615-100100 comes from.
        env.clock->time = env.clock->time.addSecs(60);
        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // Opening reads only part of the file, so damage deep in a table may come to light only in
        // this check. Both calls have to be over before the files set aside are counted.
        QVERIFY(QCoro::waitFor(AppDatabase::checkForDamage()).ok());
        QCOMPARE(setAside(env).size(), 1);

        const QString why = difference(stored, readHistory(bankKept));
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
        // What stands in for a lost question or subject carries the reserved
        // uuid, is offered nowhere and has a name.
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions WHERE question_text = '' "
                         "AND (is_active != 0 OR uuid NOT LIKE '00000000-0000-4000-8000-%')"),
                 0);
        QCOMPARE(countOf("SELECT count(*) FROM subjects WHERE uuid LIKE '00000000-0000-4000-8000-%' "
                         "AND (is_active != 0 OR name = '' OR name LIKE 'Subject %')"),
                 0);
        if (!bankKept)
            QVERIFY(countOf("SELECT count(*) FROM likely_questions WHERE uuid LIKE '00000000-0000-4000-8000-%'") > 0);
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        QVERIFY2(notice->contains("Recovered from it: 300 practice sessions") && notice->contains(" 4500 answers"),
                 qPrintable(*notice));

        // The file went aside as it was on disk before the opening, its
        // journal with it; nothing is left to be played into the new file.
        const QString kept = env.dbPath() + ".unreadable-20260615-100100";
        QVERIFY(fileContents(kept) == fileBefore);
        QVERIFY(fileContents(kept + "-journal") == journalBefore);
        QCOMPARE(QDir(env.dbFolder()).entryList({"cbt_app.db-*", "cbt_app.db*.kept"}, QDir::Files), QStringList());

        // The new store has a copy of its own, holding its whole history.
        for (const auto &[table, copy] : {std::pair("practice_sessions", "copy_sessions"), {"practice_answers", "copy_answers"},
                                          {"practice_setups", "copy_setups"}, {"practice_setup_subjects", "copy_setup_subjects"}})
            QCOMPARE(countOf(QString("SELECT count(*) FROM history_copy.%1").arg(copy)),
                     countOf(QString("SELECT count(*) FROM %1").arg(table)));
    }

    void historyComesBackWhenTheStoreIsGoneOrItsReplacementWasCutShort_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::newRow("the store file deleted") << "deleted";
        QTest::newRow("cut short once the store went aside") << "store aside";
        QTest::newRow("cut short while saving into the new store") << "saving";
        QTest::newRow("cut short between noting the copy's new name and moving it") << "copy noted";
        QTest::newRow("the store file deleted, cut short before its copy was moved") << "deleted, copy noted";
    }

    void historyComesBackWhenTheStoreIsGoneOrItsReplacementWasCutShort()
    {
        QFETCH(QString, cut);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The new store as a replacement makes it, before anything is saved into it.
        AppDatabase::closeDatabase();
        // Taken while the store is closed, so the file is complete on disk. The "saving" case puts
        // it in the store's place later, as a replacement that was made but not yet filled.
        const QString seededOnly = env.dbFolder() + "/seeded-only";
        QVERIFY(QFile::copy(env.dbPath(), seededOnly));
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(300, 15));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();

        // No note is written here. The opening has to conclude from the missing store and the copy
        // beside it that there is a history to bring back, instead of simply starting an empty
        // store.
        if (cut == "deleted") {
            QVERIFY(QFile::remove(env.dbPath()));
        } else if (cut == "deleted, copy noted") {
            QVERIFY(QFile::remove(env.dbPath()));
            PendingSalvage pending;
            // asideTarget only works out the name, and the copy itself stays where it was. That is
            // the state after the note was written and before the move, so the opening must find
            // the copy under its old name although the note gives the new one.
            pending.copyAt = asideTarget(historyCopyPath(env.dbPath()));
            pending.why = Failure{"the database file is missing", SQLITE_CANTOPEN};
            QVERIFY(notePendingSalvage(env.dbPath(), pending).ok());
        } else {
            // The store has really moved in these three cases. They differ in how far the copy
            // got: "store aside" leaves it unmentioned and in place, "saving" has it moved and a
            // new store made, and "copy noted" has its new name written down but the file not yet
            // moved.
            const auto keptAt = setAsideDatabaseFile(env.dbPath());
            QVERIFY(keptAt.ok());
            // A store the key no longer opens leaves the copy as the only source.
            const Failure why = cut == "copy noted" ? Failure{"file is not a database", SQLITE_NOTADB}
                                                    : Failure{"database disk image is malformed", SQLITE_CORRUPT};
            PendingSalvage pending;
            pending.keptAt = *keptAt;
            pending.why = why;
            if (cut == "saving") {
                pending.copyAt = setAsideDatabaseFile(historyCopyPath(env.dbPath())).value();
                // The new store exists but holds no history. Taking it for a finished one because
                // it opens without trouble would lose everything; the note is what tells them
                // apart.
                QVERIFY(QFile::copy(seededOnly, env.dbPath()));
            } else if (cut == "copy noted") {
                pending.copyAt = asideTarget(historyCopyPath(env.dbPath()));
            }
            // The note is written last, once it describes the files as they now lie.
            QVERIFY(notePendingSalvage(env.dbPath(), pending).ok());
        }
        env.clock->time = env.clock->time.addSecs(60);
        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        QVERIFY2(notice->contains("Recovered from it: 300 practice sessions"), qPrintable(*notice));

        // Done once: the next opening takes the store as it now is.
        AppDatabase::closeDatabase();
        // Wider than setAside: it also lists the copies and journals that went aside, since a
        // second replacement could move any of them.
        const auto everythingAside = [&env] { return QDir(env.dbFolder()).entryList({"*.unreadable-*"}, QDir::Files); };
        const QStringList asideBefore = everythingAside();
        // With the clock moved on, anything set aside at this second opening would get a name of
        // its own and lengthen the list, instead of colliding with a name already there.
        env.clock->time = env.clock->time.addSecs(60);
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QCOMPARE(everythingAside(), asideBefore);
        why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void damagedCopyIsMadeAnewAndTheSalvageStillWorks_data()
    {
        QTest::addColumn<bool>("storeDamaged");
        QTest::addColumn<bool>("metByAStatement");
        // The two pages hold other sessions: each file gives what the other lost.
        QTest::newRow("a page of copy_sessions and a page of practice_sessions") << true << false;
        QTest::newRow("only the copy's page") << false << false;
        QTest::newRow("only the copy's page, met by a statement") << false << true;
    }

    void damagedCopyIsMadeAnewAndTheSalvageStillWorks()
    {
        QFETCH(bool, storeDamaged);
        QFETCH(bool, metByAStatement);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(300, 15));
        const qint64 page = pageHolding(env, kSessionChange);
        QVERIFY(page > 1);
        // Read after pageHolding, so that whatever its update leaves in the store is part of what
        // has to come back.
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        const QString copy = historyCopyPath(env.dbPath());
        const qint64 copyPages = QFileInfo(copy).size() / kPage;
        // Keeps the middle page chosen below well away from page 1, whose damage would stop the
        // copy from opening at all and so test something else.
        QVERIFY(copyPages > 10);
        if (storeDamaged) {
            // The second statement takes the first one back, as the copy stays in use and has to
            // agree with the store. The search compares bytes on disk, and the check below
            // requires the page to have been rewritten with other bytes even though its values are
            // the same again.
            const qint64 copyPage = copyPageHolding(env, "UPDATE copy_sessions SET score = score + 1 WHERE id = 20; "
                                                         "UPDATE copy_sessions SET score = score - 1 WHERE id = 20");
            QVERIFY(copyPage > 1);
            damageCopyPage(env, copyPage);
            damagePage(env, page);
        } else {
            // Damages page copyPages / 2, counted from 1: with 100 pages that is page 50, at byte
            // 49 * kPage + 300. Which table lies there is not known, so the statement further down
            // reads several tables.
            overwrite(copy, (copyPages / 2 - 1) * kPage + 300, QByteArray(200, '\x33'));
        }

        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        if (metByAStatement) {
            // The conditions on columns make SQLite read the rows themselves, where a bare
            // count(*) could be answered from an index and miss the page. Four tables are summed
            // in one statement so that it fails whichever of them holds the damage.
            QVERIFY(!query("SELECT (SELECT count(*) FROM history_copy.copy_answers WHERE selected_option IS NOT NULL)"
                           " + (SELECT count(*) FROM history_copy.copy_sessions WHERE status IS NOT NULL)"
                           " + (SELECT count(*) FROM history_copy.copy_setups WHERE created_at IS NOT NULL)"
                           " + (SELECT count(*) FROM history_copy.copy_setup_subjects WHERE setup_id IS NOT NULL)")
                         .ok());
            // The statement only sets the work going; the copy is made anew later, from the event
            // loop, which this macro keeps running while it waits. It waits for the store to be
            // open as well, since the checks below query it.
            QTRY_VERIFY_WITH_TIMEOUT(env.log.contains("History copy is damaged - making it anew from the store")
                                         && AppDatabase::isOpen(),
                                     20000);
        } else {
            // The answer tells whether the store was damaged, not the copy. A copy damaged alone
            // must give false, or the learner's store would be replaced for nothing.
            QCOMPARE(QCoro::waitFor(AppDatabase::checkForDamage()).value(), storeDamaged);
        }
        QCOMPARE(setAside(env).size(), storeDamaged ? 1 : 0);
        const LearnerHistory back = readHistory(true);
        const QString why = difference(stored, back);
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
        const auto copyChecked = query("PRAGMA history_copy.quick_check");
        QVERIFY2(copyChecked && !copyChecked->isEmpty(), qPrintable(env.log.lines().mid(env.log.lines().size() - 25).join('\n')));
        QCOMPARE(copyChecked->first().values().first().toString(), QString("ok"));
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_answers"), qint64(back.answers.size()));
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_sessions"), qint64(back.sessions.size()));
    }

    void copyFollowsEveryChangeOfTheHistory()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(20, 5));
        // Stricter than copyMatchesStore for answers and sessions: it compares column values too,
        // so an update that missed the copy shows up as a row without a match. EXCEPT treats two
        // NULLs as equal, so a column empty on both sides is no difference. For setups and their
        // subjects it compares the counts alone.
        auto same = [] {
            return countOf("SELECT count(*) FROM (SELECT id, session_id, question_id, selected_option, is_correct "
                           "FROM practice_answers EXCEPT SELECT id, session_id, question_id, selected_option, is_correct "
                           "FROM history_copy.copy_answers)") == 0
                && countOf("SELECT count(*) FROM (SELECT id, setup_id, started_at, submitted_at, score, status "
                           "FROM practice_sessions EXCEPT SELECT id, setup_id, started_at, submitted_at, score, status "
                           "FROM history_copy.copy_sessions)") == 0
                && countOf("SELECT count(*) FROM practice_answers") == countOf("SELECT count(*) FROM history_copy.copy_answers")
                && countOf("SELECT count(*) FROM practice_sessions") == countOf("SELECT count(*) FROM history_copy.copy_sessions")
                && countOf("SELECT count(*) FROM practice_setups") == countOf("SELECT count(*) FROM history_copy.copy_setups")
                && countOf("SELECT count(*) FROM practice_setup_subjects")
                       == countOf("SELECT count(*) FROM history_copy.copy_setup_subjects");
        };
        QVERIFY2(same(), qPrintable(env.log.lines().join('\n')));
        // A cascade from a deleted setup, a deleted subject, a rolled-back
        // transaction and the download's clearing.
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DELETE FROM practice_setups WHERE id = 3")).ok());
        // The statement above named only the setup; the sessions went by the cascade. The count
        // shows that deletions made by foreign keys reach the copy as well as those a statement
        // spells out.
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_sessions WHERE setup_id = 3"), 0);
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DELETE FROM subjects WHERE id = (SELECT subject_id FROM likely_questions WHERE id = 8)")).ok());
        QVERIFY(same());
        QVERIFY(!QCoro::waitFor(AppDatabase::runInTransaction([](Connection &c) -> Status {
                    // The deletion succeeds and the failure returned after it rolls the
                    // transaction back. If the copy were changed outside that transaction, it
                    // would now have lost its answers while the store kept them.
                    if (const Status s = c.execute("DELETE FROM practice_answers"); !s)
                        return s;
                    return Failure{"stopped"};
                })).ok());
        // Without this, same() would also hold if both sides had been emptied. The answers must
        // still be there for the rollback to be proven.
        QVERIFY(countOf("SELECT count(*) FROM history_copy.copy_answers") > 0);
        QVERIFY(same());
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("INSERT INTO metadata (key, value) VALUES ('last_full_sync', 'then')")).ok());
        // The time of the download is mirrored too, as the value in copy_bank, next to the history
        // itself.
        QCOMPARE(query("SELECT value FROM history_copy.copy_bank")->first().values().first().toString(), QString("then"));
        QVERIFY(QCoro::waitFor(AppDatabase::runInTransaction([](Connection &c) {
                    return c.execute("DELETE FROM practice_answers; DELETE FROM practice_sessions; "
                                     "DELETE FROM practice_setup_subjects; DELETE FROM practice_setups;");
                })).ok());
        QVERIFY(same());
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_answers"), 0);

        // A copy that is gone, or a store written without its copy (by an
        // earlier version of the program), is filled again at the next opening.
        AppDatabase::closeDatabase();
        QFile::remove(historyCopyPath(env.dbPath()));
        // The store is closed at this point and the copy deleted; rawExecute opens the store
        // itself, which has to make and fill the copy before the insert can be followed.
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("INSERT INTO practice_setups (num_questions) VALUES (4)")).ok());
        QVERIFY(same());
        AppDatabase::closeDatabase();
        {
            // Writing through a connection without the copy leaves the store one session ahead.
            // The block closes it before AppDatabase opens the file again.
            auto raw = Connection::open(env.dbPath()).value();
            QVERIFY(raw->setKey(env.keys->entries.value(AppDatabase::kKeyEntry).toUtf8()));
            QVERIFY(raw->execute("INSERT INTO practice_sessions (setup_id, status) SELECT max(id), 'completed' FROM practice_setups"));
        }
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The history was emptied above, so this one session is the row written past the copy.
        // Finding it there shows that the opening compared the two files and did not just attach
        // the old copy.
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_sessions"), 1);
        QVERIFY(same());
    }

    // Whatever fails in the copy is the copy's: it is made anew, the store
    // keeps working, takes writes and is never set aside or announced.
    void copyFailuresNeverTakeTheStoreDown_data()
    {
        QTest::addColumn<QString>("kind"); // "read-only", a link, or the copy table whose root page is damaged
        QTest::newRow("a read-only copy that agrees with the store") << "read-only";
        QTest::newRow("a link to nothing in the copy's place") << "dangling link";
        QTest::newRow("a link to the store in the copy's place") << "link to the store";
        // The tag doubles as data: the test looks up this table's root page in the copy's
        // sqlite_master. A name the copy lacks gives no row, and the test fails at that lookup.
        for (const char *table : {"copy_setups", "copy_setup_subjects", "copy_sessions", "copy_answers", "copy_subjects",
                                  "copy_bank", "copy_sequence"})
            QTest::newRow(qPrintable(QString("a damaged page of %1").arg(table))) << QString(table);
    }

    void copyFailuresNeverTakeTheStoreDown()
    {
        QFETCH(QString, kind);
        if (kind == "read-only" && overridesFileModes())
            QSKIP("this process writes read-only files anyway (root without setpriv to give that up)");
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(60, 15));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        const QString copy = historyCopyPath(env.dbPath());
        if (kind == "read-only") {
            QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        } else if (kind.contains("link")) {
            QVERIFY(QFile::remove(copy));
            // The dangling target lies in a folder that does not exist, so opening through the
            // link cannot create a file there. With the link to the store, a careless opening
            // would attach the store as its own copy.
            const QString target = kind == "dangling link" ? env.dbPath() + "-gone/copy.db" : env.dbPath();
            QVERIFY(QFile::link(target, copy));
        } else {
            // rootpage is a page number counted from 1, which is what damageCopyPage takes. With
            // the root of its tree gone, no row of the table can be reached.
            const auto root = openCopy(env)->select("SELECT rootpage FROM sqlite_master WHERE name = ?", {kind});
            QVERIFY(root && !root->isEmpty());
            damageCopyPage(env, root->first().values().first().toLongLong());
        }

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The start screen's trial write.
        const Status writable = QCoro::waitFor(AppDatabase::checkWritable());
        QVERIFY2(writable.ok(), qPrintable(writable.ok() ? QString() : writable.error()));
        const auto damaged = QCoro::waitFor(AppDatabase::checkForDamage());
        QVERIFY(damaged.ok());
        // The answer has to be false: the trouble lies in the copy, and the store must not be
        // called damaged on its account.
        QVERIFY2(!*damaged, qPrintable(env.log.lines().join('\n')));
        QVERIFY(setAside(env).isEmpty());
        QVERIFY(!QCoro::waitFor(takeHistoryNotice()).has_value());
        QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        why = copyMatchesStore();
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
        // A read-only file or a link that had merely been tolerated would fail here. An ordinary,
        // writable file must stand in the copy's place by now.
        QVERIFY(QFileInfo(copy).isWritable());
        QVERIFY(!QFileInfo(copy).isSymLink());
        // Nothing of the copy went into the store through a link.
        const auto copyTablesInStore = query("SELECT name FROM main.sqlite_master WHERE name LIKE 'copy_%'");
        QVERIFY(copyTablesInStore && copyTablesInStore->isEmpty());
        // And it follows the next write.
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DELETE FROM practice_sessions WHERE id = 7")).ok());
        why = copyMatchesStore();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A copy that missed changes of either kind is filled again from the
    // store at the next opening, so later damage brings back the history as
    // the store held it: no session the purge removed comes back.
    void copyThatDiffersIsFilledAgain_data()
    {
        QTest::addColumn<bool>("copyBehind");
        QTest::newRow("a copy behind the store by a purge") << true;
        QTest::newRow("a copy ahead of a store put back from before the purge") << false;
    }

    void copyThatDiffersIsFilledAgain()
    {
        QFETCH(bool, copyBehind);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(300, 15));
        AppDatabase::closeDatabase();
        const QString copy = historyCopyPath(env.dbPath());
        // Both files are read while the store is closed and before the deletion, so they form a
        // matching pair from the same moment. Only one of them is put back, which is what sets
        // them at odds.
        const QByteArray olderCopy = fileContents(copy);
        const QByteArray olderStore = fileContents(env.dbPath());
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DELETE FROM practice_sessions WHERE id <= 40")).ok());
        AppDatabase::closeDatabase();
        // With copyBehind the copy still holds sessions 1 to 40, which the store has lost;
        // otherwise the store holds them and the copy does not.
        const QString putBack = copyBehind ? copy : env.dbPath();
        QVERIFY(QFile::remove(putBack));
        QFile file(putBack);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(copyBehind ? olderCopy : olderStore) > 0);
        file.close();

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(env.log.contains("History copy differs from the store - filling it again"));
        const LearnerHistory stored = readHistory(true);
        // The store decides in both cases. An older copy must not bring sessions back, so 300 - 40
        // = 260 remain; a store put back from before the deletion keeps its 300, and the copy has
        // to grow to match.
        QCOMPARE(stored.sessions.size(), copyBehind ? 260 : 300);
        QString why = copyMatchesStore();
        QVERIFY2(why.isEmpty(), qPrintable(why));

        // Losing page 1 leaves the copy as the source of the history. What comes back now shows
        // what was really in it: had the older copy been kept, the 40 deleted sessions would
        // return.
        damagePage(env, 1);
        env.clock->time = env.clock->time.addSecs(60);
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QCOMPARE(setAside(env).size(), 1);
        why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A copy that cannot be taken over (here: the disk holds no more than
    // the new store) is not reported as taken: the note stays, the log and
    // the notice say so, the learner works on, and the next start takes it
    // over into the store in use.
    void copyThatCouldNotBeTakenOverIsTakenAtTheNextStart()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        AppDatabase::closeDatabase();
        // Measured on a closed store that has nothing but its seed, before any history is written.
        // The size limit below is built on this figure.
        const qint64 seededSize = QFileInfo(env.dbPath()).size();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(300, 15));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        QVERIFY(QFile::remove(env.dbPath()));

        // No file may grow much past the new, seeded store.
        rlimit before{};
        // The limit holds for the whole process, so the old one is kept to be put back. A write
        // past the limit raises SIGXFSZ, which by default ends the process; with the signal
        // ignored, the write fails with an error that the database layer can handle.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, and so the process may raise the
        // soft one again without special rights.
        rlimit small = before;
        // Leaves 96 * 1024 = 98304 bytes above the seeded size: enough to make the new store, too
        // little for 300 sessions with 4500 answers.
        small.rlim_cur = rlim_t(seededSize + 96 * 1024);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        env.log.clear();
        const bool opened = QCoro::waitFor(AppDatabase::getDatabase()).ok();
        // Put back before the result is checked. A failing check returns from the test at once,
        // and the low limit would then stay in force for the tests after it.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        QVERIFY2(opened, qPrintable(env.log.lines().join('\n')));

        const auto pending = pendingSalvage(env.dbPath());
        QVERIFY2(pending.has_value(), qPrintable(env.log.lines().join('\n')));
        QVERIFY(pending->stage == PendingSalvage::Stage::CopyLeft);
        QVERIFY(QFileInfo::exists(pending->copyAt));
        QVERIFY(!env.log.lines().filter("The history copy could not be taken over: ").isEmpty());
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        QVERIFY2(notice->contains(QDir::toNativeSeparators(pending->copyAt) + " could not be taken over yet"),
                 qPrintable(*notice));
        // The attempt to take the copy over must leave nothing half done: either the whole history
        // is in the store or none of it.
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), 0);

        // The learner goes on meanwhile; the copy's ids stay free.
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute(
                    "INSERT INTO practice_sessions (started_at, status) VALUES ('2026-06-15T11:00:00', 'in_progress')")).ok());
        // The store has no session, yet the new one gets an id above 300. The ids of the waiting
        // copy were reserved, so its rows can later come in under their own ids.
        QVERIFY(countOf("SELECT max(id) FROM practice_sessions") > 300);

        AppDatabase::closeDatabase();
        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(!pendingSalvage(env.dbPath()).has_value());
        // The 300 sessions of the copy and the one started meanwhile. That one is in progress and
        // has no setup, so the comparison below, which reads completed sessions and all setups,
        // does not see it.
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), 301);
        const QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
        const auto taken = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(taken.has_value());
        QVERIFY2(taken->contains("has now been taken over: 300 practice sessions and 4500 answers"), qPrintable(*taken));
        QVERIFY(copyMatchesStore().isEmpty());
    }

    // Whatever lies in the copy's work place (another program's junk, a
    // file that cannot be removed, a folder) never passes for the store's
    // damage and never keeps the copy from being filled.
    void leftoversInTheCopysWorkPlaceAreTheCopysOwn_data()
    {
        // A trailing slash marks a folder. The test tells the kinds apart by it, both when it
        // makes the leftover and when it checks whether it is still there.
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("immutable");
        QTest::newRow("junk at .new") << "cbt_app_history.db.new" << false;
        QTest::newRow("junk at .new that cannot be removed") << "cbt_app_history.db.new" << true;
        QTest::newRow("a folder at .new") << "cbt_app_history.db.new/" << false;
        QTest::newRow("a folder at .new-journal") << "cbt_app_history.db.new-journal/" << false;
    }

    void leftoversInTheCopysWorkPlaceAreTheCopysOwn()
    {
        QFETCH(QString, leftover);
        QFETCH(bool, immutable);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(60, 15));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        // The copy must be filled again at the next opening.
        QVERIFY(QFile::remove(historyCopyPath(env.dbPath())));
        const QString at = QDir(env.dbFolder()).filePath(leftover);
        if (leftover.endsWith('/')) {
            // The folder gets a folder inside it, so that it cannot be removed as an empty one.
            QVERIFY(QDir().mkpath(at + "inside"));
        } else {
            QFile junk(at);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(8192, 'j'));
        }
        // Setting the attribute needs rights and a file system that knows it. When the command
        // fails nothing has been changed, so the test can be skipped before the guard below
        // exists.
        if (immutable && std::system(qPrintable(QString("chattr +i '%1' 2>/dev/null").arg(at))) != 0)
            QSKIP("this file system keeps no immutable files (chattr)");
        // Declared after env, so it runs before env is destroyed, also when a check returns early.
        // An immutable file would otherwise keep the test's folder from being cleared away.
        const auto mutableAgain = qScopeGuard([&] {
            if (immutable)
                (void)std::system(qPrintable(QString("chattr -i '%1' 2>/dev/null").arg(at)));
        });

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(QCoro::waitFor(AppDatabase::checkForDamage()).ok());
        QVERIFY2(setAside(env).isEmpty(), qPrintable(env.log.lines().join('\n')));
        QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        why = copyMatchesStore();
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
        // What could be removed went; the copy's own work files went too.
        QCOMPARE(QFileInfo::exists(at), immutable || leftover.endsWith('/'));
        QCOMPARE(QDir(env.dbFolder()).entryList({"cbt_app_history.db.new-*"}, QDir::Files), QStringList());
    }

    // A folder or a link in the place of the store's journal would fail
    // every write of the store: it goes aside at the opening.
    void oddThingsInTheJournalsPlaceGoAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to nothing") << "link";
    }

    void oddThingsInTheJournalsPlaceGoAside()
    {
        QFETCH(QString, kind);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The session is started before the journal's place is taken, so that the submission is
        // the first write the test makes after the reopening.
        const auto started = startSession();
        QVERIFY(started.ok());
        AppDatabase::closeDatabase();
        const QString journal = env.dbPath() + "-journal";
        if (kind == "folder")
            QVERIFY(QDir().mkpath(journal + "/inside"));
        else
            QVERIFY(QFile::link(env.dbPath() + "-gone/journal", journal));

        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // Opening and reading would succeed without a journal; a transaction that writes needs
        // one. Only this submission shows that the place is free again.
        const Status saved = submitSession(*started);
        QVERIFY2(saved.ok(), qPrintable(saved.ok() ? QString() : saved.error()));
        // QDir::System is needed because Qt does not list a link to nothing among ordinary
        // entries. Without it the link that went aside would not be counted.
        QCOMPARE(QDir(env.dbFolder()).entryList({"cbt_app.db-journal.unreadable-*"}, QDir::AllEntries | QDir::System).size(), 1);
        QVERIFY(setAside(env).isEmpty());
    }

    // A data folder that takes no new file: the store opens and keeps the
    // history, without a copy.
    void readOnlyDataFolderStillOpensTheStore()
    {
        if (overridesFileModes())
            QSKIP("this process writes read-only folders anyway (root without setpriv to give that up)");
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(20, 5));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        QVERIFY(QFile::remove(historyCopyPath(env.dbPath())));
        // Junk lies in the copy's work place as well, and in a read-only folder it cannot be
        // removed. The opening must get past that step too.
        QFile junk(historyCopyPath(env.dbPath()) + ".new");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        const QFile::Permissions before = QFile::permissions(env.dbFolder());
        // The right to enter the folder stays, or the store could not be reached at all. What goes
        // is the right to create, rename or remove entries, and with it the means to make a copy;
        // the test only reads from here on.
        QVERIFY(QFile::setPermissions(env.dbFolder(), QFile::ReadOwner | QFile::ExeOwner));
        // Without the old mode the test's folder could not be cleared away. The guard was declared
        // after env and therefore runs before env's destructor.
        const auto writableAgain = qScopeGuard([&] { QFile::setPermissions(env.dbFolder(), before); });

        env.log.clear();
        const auto opened = QCoro::waitFor(AppDatabase::getDatabase());
        QVERIFY2(opened.ok(), qPrintable(env.log.lines().join('\n')));
        QVERIFY(setAside(env).isEmpty());
        const QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A copy whose tables have another shape would fail every write of the
    // history; it is made anew at the opening, and the writes succeed.
    void copyOfAnotherShapeIsMadeAnew_data()
    {
        // In the last two cases the table keeps its name and its column names and loses only types
        // and key, so a comparison of names would not notice. The change is made on the closed
        // copy, through a connection of its own.
        QTest::addColumn<QString>("reshape");
        QTest::newRow("copy_answers without subject_id") << "ALTER TABLE copy_answers DROP COLUMN subject_id";
        QTest::newRow("copy_sequence without its key")
            << "CREATE TABLE plain (name TEXT, seq); INSERT INTO plain SELECT name, seq FROM copy_sequence; "
               "DROP TABLE copy_sequence; ALTER TABLE plain RENAME TO copy_sequence";
        QTest::newRow("copy_sessions without its key")
            << "CREATE TABLE plain (id, user_id, setup_id, started_at, submitted_at, score, total_questions, status); "
               "INSERT INTO plain SELECT * FROM copy_sessions; DROP TABLE copy_sessions; "
               "ALTER TABLE plain RENAME TO copy_sessions";
    }

    void copyOfAnotherShapeIsMadeAnew()
    {
        QFETCH(QString, reshape);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(30, 15));
        AppDatabase::closeDatabase();
        QVERIFY(openCopy(env)->execute(reshape));

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY2(!env.log.lines().filter("has tables of another shape").isEmpty(), qPrintable(env.log.lines().join('\n')));
        // A start and a submission write setups, sessions and answers, so each of the reshaped
        // tables would be met if it were still in use.
        const auto session = startSession();
        QVERIFY2(session.ok(), qPrintable(session.ok() ? QString() : session.error()));
        const Status submitted = submitSession(*session);
        QVERIFY2(submitted.ok(), qPrintable(submitted.ok() ? QString() : submitted.error()));
        // The other way to save a write when the copy fails is to repeat it without the copy. That
        // it was not needed shows that the shape was recognised at the opening and not at the
        // first failing write.
        QVERIFY(env.log.lines().filter("trying it on the store alone").isEmpty());
        QVERIFY(setAside(env).isEmpty());
        const QString why = copyMatchesStore();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Damage to the copy's page that a write reaches fails nothing of the
    // learner's: the write is saved the first time, and the copy made anew.
    void copyDamagedWhileInUseFailsNoWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("SUBMIT") << "submit";
        QTest::newRow("a session's start") << "start";
        QTest::newRow("the purge of an old session") << "purge";
    }

    void copyDamagedWhileInUseFailsNoWrite()
    {
        QFETCH(QString, write);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(300, 15));
        const auto started = startSession();
        QVERIFY(started.ok());
        if (write == "purge")
            QVERIFY(QCoro::waitFor(AppDatabase::rawExecute(
                QString("UPDATE practice_sessions SET started_at = '2026-01-05T08:00:00' WHERE id = %1").arg(*started))));
        // The page the write adds its rows to: the copy's last one of the table.
        const QString table = write == "submit" ? "copy_answers" : "copy_sessions";
        // Any number column of the table will do, since the value is raised and lowered again. New
        // rows take the highest ids and are added at the end of the table's tree, so the page of
        // max(id) is the one the write reaches. For the purge it is also the page of the session
        // just started, which the purge removes.
        const QString column = write == "submit" ? "is_correct" : "total_questions";
        const qint64 page = copyPageHolding(env, QString("UPDATE %1 SET %2 = %2 + 1 WHERE id = (SELECT max(id) FROM %1); "
                                                         "UPDATE %1 SET %2 = %2 - 1 WHERE id = (SELECT max(id) FROM %1)")
                                                     .arg(table, column));
        QVERIFY(page > 1);
        damageCopyPage(env, page);
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());

        // Cleared after the opening, so the messages looked for below come from the write and not
        // from a check made while opening.
        env.log.clear();
        if (write == "submit") {
            const Status saved = submitSession(*started);
            QVERIFY2(saved.ok(), qPrintable((saved.ok() ? QString() : saved.error()) + '\n' + env.log.lines().join('\n')));
            // Exactly 15: the write was first tried with the copy and then without it, and nothing
            // of the first attempt may remain beside the second.
            QCOMPARE(countOf(QString("SELECT count(*) FROM practice_answers WHERE session_id = %1").arg(*started)), 15);
        } else if (write == "purge") {
            // One session was removed: the one whose start was moved back to January. The others
            // have to be recent enough for the purge to leave them.
            QCOMPARE(QCoro::waitFor(purgeOldPracticeData()), 1);
            QCOMPARE(countOf(QString("SELECT count(*) FROM practice_sessions WHERE id = %1").arg(*started)), 0);
        } else {
            const auto again = startSession();
            QVERIFY2(again.ok(), qPrintable((again.ok() ? QString() : again.error()) + '\n' + env.log.lines().join('\n')));
            QCOMPARE(countOf(QString("SELECT count(*) FROM practice_sessions WHERE id = %1").arg(*again)), 1);
        }
        // Proves that the write really met the damaged page. Without this line the test could pass
        // on a page that nothing touched.
        QVERIFY(!env.log.lines().filter("trying it on the store alone").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(env.log.contains("History copy is damaged - making it anew from the store")
                                     && AppDatabase::isOpen(),
                                 20000);
        QVERIFY(setAside(env).isEmpty());
        const QString why = copyMatchesStore();
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
    }

    // A copy still to be taken over that cannot be read (gone, or its first
    // page damaged) is not announced as taken: the note stays, the notice
    // says where it lies, and once it can be read it is taken over.
    void copyThatCannotBeReadAtItsRetryIsKept_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the copy removed") << "removed";
        QTest::newRow("the copy's first page damaged") << "page 1";
    }

    void copyThatCannotBeReadAtItsRetryIsKept()
    {
        QFETCH(QString, fault);
        TestEnv env;
        LearnerHistory stored;
        const QString copyAt = leaveCopyToTakeOver(env, stored);
        QVERIFY(!copyAt.isEmpty());
        // Read before the fault is made, as these bytes are the only whole copy left: the rows
        // were deleted from the store, and the file is about to be removed or overwritten.
        const QByteArray whole = fileContents(copyAt);
        if (fault == "removed")
            QVERIFY(QFile::remove(copyAt));
        else
            overwrite(copyAt, 0, QByteArray(200, '\x33'));

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        const auto pending = pendingSalvage(env.dbPath());
        QVERIFY2(pending.has_value(), qPrintable(env.log.lines().join('\n')));
        QCOMPARE(pending->copyAt, copyAt);
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        // The second condition looks for the wording of a success. A notice that named the trouble
        // and still reported rows as taken over would mislead the learner.
        QVERIFY2(notice->contains(QDir::toNativeSeparators(copyAt) + " could not be read")
                     && !notice->contains("taken over:"),
                 qPrintable(*notice));
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), 0);

        // Put back whole, it is taken over at the next start.
        AppDatabase::closeDatabase();
        // Does nothing when the copy was the one removed; otherwise it clears the damaged file, so
        // that the whole one is written to a new file under the path the note names.
        QFile::remove(copyAt);
        QFile file(copyAt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(whole), whole.size());
        file.close();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(!pendingSalvage(env.dbPath()).has_value());
        const QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const auto taken = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(taken.has_value());
        QVERIFY2(taken->contains("has now been taken over: 300 practice sessions and 4500 answers"), qPrintable(*taken));
    }

    // The copy's ids were not reserved (the reservation failed with the
    // restore), and the learner's new sessions took some of them: the retry
    // leaves those as they are and takes every one of the copy's rows too.
    void copyWhoseIdsWereTakenMeanwhileComesBackWhole()
    {
        TestEnv env;
        LearnerHistory stored;
        const QString copyAt = leaveCopyToTakeOver(env, stored);
        QVERIFY(!copyAt.isEmpty());
        {
            auto raw = Connection::open(env.dbPath()).value();
            QVERIFY(raw->setKey(env.keys->entries.value(AppDatabase::kKeyEntry).toUtf8()));
            // With these counters gone nothing holds the copy's ids back any more. The rows added
            // next use ids 1 and 2, which the copy's rows have as well.
            QVERIFY(raw->execute("DELETE FROM sqlite_sequence WHERE name LIKE 'practice_%'"));
            QVERIFY(raw->execute(
                "INSERT INTO practice_setups (id, num_questions, created_at) VALUES (1, 15, 'later'), (2, 15, 'later'); "
                "INSERT INTO practice_sessions (id, setup_id, started_at, status) VALUES "
                "(1, 1, '2026-06-15T11:00:00', 'completed'), (2, 2, '2026-06-15T11:30:00', 'in_progress'); "
                "INSERT INTO practice_answers (id, session_id, question_id, selected_option) VALUES (1, 1, 1, 'A')"));
        }

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(!pendingSalvage(env.dbPath()).has_value());
        // 300 from the copy and the 2 added above; for the answers 4500 and 1. A lower count would
        // mean that a row with a taken id was skipped or replaced another.
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions"), 302);
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), 4501);
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions WHERE started_at LIKE '2026-06-15T11:%'"), 2);
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers WHERE id = 1 AND session_id = 1 AND selected_option = 'A'"), 1);
        QVERIFY(query("PRAGMA foreign_key_check")->isEmpty());
        // Every session of the copy is back with its answers, whatever its id now.
        QCOMPARE(countOf("SELECT count(*) FROM practice_sessions s WHERE status = 'completed' AND started_at NOT LIKE "
                         "'2026-06-15T11:%' AND (SELECT count(*) FROM practice_answers a WHERE a.session_id = s.id) = 15"),
                 300);
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY(notice.has_value());
        QVERIFY2(notice->contains("has now been taken over: 300 practice sessions and 4500 answers"), qPrintable(*notice));
        QVERIFY(copyMatchesStore().isEmpty());
    }

    // A note of an unfinished replacement that cannot be read is told to the
    // learner, and nothing it may have named is touched.
    void damagedNoteIsToldAndItsFilesKept_data()
    {
        QTest::addColumn<QByteArray>("note"); // what the note holds; "folder" for a folder in its place
        QTest::newRow("garbled") << QByteArray("{\"kept_at\": \"cbt_app.db.unre\x01\x02");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a folder") << QByteArray("folder");
    }

    void damagedNoteIsToldAndItsFilesKept()
    {
        QFETCH(QByteArray, note);
        TestEnv env;
        LearnerHistory stored;
        const QString copyAt = leaveCopyToTakeOver(env, stored);
        QVERIFY(!copyAt.isEmpty());
        // The note's path is spelled out here because the test has to put something in its place
        // that notePendingSalvage would not write.
        const QString notePath = env.dbPath() + ".salvage-pending";
        QVERIFY(QFile::remove(notePath));
        if (note == "folder") {
            QVERIFY(QDir().mkpath(notePath + "/inside"));
        } else {
            QFile file(notePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(note);
        }

        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        const auto notice = QCoro::waitFor(takeHistoryNotice());
        QVERIFY2(notice.has_value(), qPrintable(env.log.lines().join('\n')));
        QVERIFY2(notice->contains("could not be read") && notice->contains(QDir::toNativeSeparators(env.dbFolder())),
                 qPrintable(*notice));
        // The note could have named this copy, but nobody can tell any more. The file is left for
        // the learner to find, which is why the notice gives the folder.
        QVERIFY(QFileInfo::exists(copyAt));
        // Folders are listed as well as files, since in one case the note that goes aside is a
        // folder.
        const QStringList notesAside = QDir(env.dbFolder()).entryList({"cbt_app.db.salvage-pending.unreadable-*"},
                                                                      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(notesAside.size(), 1);
        QVERIFY(notice->contains(notesAside.first()));
        // Told once.
        AppDatabase::closeDatabase();
        // The unreadable note lies under another name by now, so the second opening finds none and
        // has nothing to tell.
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(!QCoro::waitFor(takeHistoryNotice()).has_value());
    }

    // A replacement that cannot complete (here: no file may grow past a few
    // pages, so no new store can be made) is tried once per start and says
    // so; the next start finishes it.
    void replacementThatCannotCompleteIsTriedOncePerStart()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(60, 15));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        damagePage(env, 1);
        const auto everythingAside = [&env] { return QDir(env.dbFolder()).entryList({"*.unreadable-*"}, QDir::Files); };

        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // 16 * 1024 = 16384 bytes for any one file. The damaged store can still be moved, as a
        // rename writes no data to it, but a new one cannot be made.
        small.rlim_cur = rlim_t(16 * 1024);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        env.log.clear();
        // The three openings belong to one start of the program. The first tries the replacement;
        // the other two must answer with the failure and leave the files alone, or each query of a
        // running program would set more files aside.
        const auto first = QCoro::waitFor(AppDatabase::getDatabase());
        const QStringList asideAfterFirst = everythingAside();
        // Gives a second attempt, if there were one, a new time in its file names, so that the
        // comparison of the two lists would reveal it.
        env.clock->time = env.clock->time.addSecs(60);
        const auto second = QCoro::waitFor(AppDatabase::getDatabase());
        const auto third = QCoro::waitFor(AppDatabase::getDatabase());
        // Lifted before the results are checked, as a failing check would return and leave the
        // limit to the tests that follow.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        QVERIFY(!first.ok() && !second.ok() && !third.ok());
        QVERIFY2(second.error().contains("will be tried again at the next start"), qPrintable(second.error()));
        QCOMPARE(everythingAside(), asideAfterFirst);
        // The log was cleared before the first opening, so one line for three openings means one
        // attempt.
        QCOMPARE(env.log.lines().filter("Replacement not completed").size(), 1);

        // The next start.
        AppDatabase::resetForTests();
        env.clock->time = env.clock->time.addSecs(60);
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        const QString why = difference(stored, readHistory(true));
        QVERIFY2(why.isEmpty(), qPrintable(why + '\n' + env.log.lines().join('\n')));
    }

    // Once the application quits, a move the store's life refuses stops
    // whoever asked for it: nothing is set aside or opened.
    void refusedMoveStopsItsCaller_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("quitting while the opening reads the key") << "opening";
        QTest::newRow("quitting before damage is reported") << "reported";
    }

    void refusedMoveStopsItsCaller()
    {
        QFETCH(QString, when);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(20, 5));
        AppDatabase::closeDatabase();
        damagePage(env, 1);
        const QByteArray before = fileContents(env.dbPath());
        if (when == "opening") {
            setKeyStore(std::make_shared<SlowKeyStore>(env.keys));
            // The task starts running at once and stops at the slow read of the key. shutDown
            // therefore falls in the middle of the opening, and only then does waitFor let it go
            // on and meet the refusal.
            auto opening = AppDatabase::getDatabase();
            AppDatabase::shutDown();
            QVERIFY(!QCoro::waitFor(std::move(opening)).ok());
        } else {
            AppDatabase::shutDown();
            AppDatabase::reportFailure(Failure{"database disk image is malformed", SQLITE_CORRUPT});
            QVERIFY(!QCoro::waitFor(AppDatabase::checkForDamage()).ok());
            // Reporting a failure may queue work for the event loop. Running the loop for a moment
            // gives it the chance to do harm before the files are checked.
            QTest::qWait(50);
        }
        QVERIFY(!QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(!AppDatabase::isOpen());
        QVERIFY(setAside(env).isEmpty());
        // The file is damaged and would be replaced at any normal opening. Unchanged bytes, no
        // file aside and no note show that the replacement is left whole for the next start.
        QVERIFY(fileContents(env.dbPath()) == before);
        QVERIFY(!pendingSalvage(env.dbPath()).has_value());
    }

    // Super-journals left by crashes go at the next opening, unless a
    // journal still names one.
    void orphanSuperJournalsAreRemovedAtOpening()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        AppDatabase::closeDatabase();
        const QDir folder(env.dbFolder());
        // The macros return from this lambda only, not from the test. A write that fails still
        // marks the test as failed, but the lines after the call run on.
        auto write = [&folder](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        const QString named = "cbt_app.db-mj0A1B2C9D3";
        const QByteArray name = folder.filePath(named).toUtf8();
        QByteArray journal(512, '\0');
        // Writes the highest byte first, whatever the machine's own order: 0x01020304 gives the
        // bytes 01 02 03 04, since i = 0 shifts by 24 bits and i = 3 by none.
        auto be32 = [](quint32 v) {
            QByteArray bytes(4, '\0');
            for (int i = 0; i < 4; ++i)
                bytes[i] = char(v >> (24 - 8 * i));
            return bytes;
        };
        journal += be32(0x40000 / kPage + 1) + name + be32(quint32(name.size())) + be32(0)
            + QByteArray::fromHex("d9d505f920a163d7");
        // The journal belongs to a store that went aside earlier, not to the one in use. The
        // search for names must cover such journals too, because the super-journal is needed if
        // that store is ever opened again with its journal.
        write("cbt_app.db.unreadable-20260601-100000-journal", journal);
        write(named, name);
        write("cbt_app.db-mj1F2E3D9C4", "orphan");
        // An empty file counts as an orphan like the one with content. These two make up the 2 in
        // the message checked below.
        write("cbt_app.db-mjFFFFFF900", "");

        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QCOMPARE(folder.entryList({"cbt_app.db-mj*"}, QDir::Files), QStringList{named});
        QVERIFY(env.log.contains("Removed 2 super-journals that no journal names"));
    }
};

int main(int argc, char *argv[])
{
    // Root writes a file whose mode forbids it anyway: the tests run again
    // without that power (a file kept read-only must stay so).
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("TAVIMO_WITHOUT_OVERRIDE")
        && std::system("setpriv --bounding-set=-dac_override,-dac_read_search -- true >/dev/null 2>&1") == 0) {
        // Set before the program is started again and inherited by it, so the second run skips
        // this branch. Without it a root process would start itself over and over.
        qputenv("TAVIMO_WITHOUT_OVERRIDE", "1");
        std::vector<char *> args{const_cast<char *>("setpriv"),
                                 const_cast<char *>("--bounding-set=-dac_override,-dac_read_search"),
                                 const_cast<char *>("--")};
        // argv[0] goes along as the program that setpriv is to run, followed by the arguments, so
        // a choice of single tests on the command line survives the restart.
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp needs the null pointer to find the end of the list. It returns only if it fails;
        // the tests then run in this process as it is, and those that depend on file modes find
        // that out through overridesFileModes and skip.
        args.push_back(nullptr);
        ::execvp("setpriv", args.data());
    }
    // The application object must exist before the first test, because waitFor, the timers and the
    // waiting macros all need an event loop.
    QCoreApplication app(argc, argv);
    TestHistoryCopy test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_copy.moc"
