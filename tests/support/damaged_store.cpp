/*
 * Prepares stores for tests of damage and recovery: it fills a database with known rows through
 * AppDatabase, then works on the closed file to find a page, overwrite part of it or leave an
 * interrupted commit behind. Row writers go through the app's own connection, while the byte-level
 * helpers close the database first so that the file on disk is complete and no open connection
 * holds older pages. Page numbers start at 1 as in SQLite, so page n begins at byte (n - 1) *
 * kPage. Failures come back as false, -1, empty bytes or zeroed pages, which the calling test has
 * to check.
 */
#include "support/damaged_store.h"

#include "database/app_database.h"
#include "support/database_count.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

namespace tavimo::test {
namespace {

Status execute(const QString &sql, const QVariantList &params = {})
{
    return QCoro::waitFor(db::AppDatabase::rawExecute(sql, params));
}

} // namespace

// A file that cannot be opened gives an empty result, not the hash of empty content, so two
// unreadable files would compare as equal.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList asideFiles(const TestEnv &env)
{
    return QDir(env.dbFolder()).entryList({QStringLiteral("cbt_app.db.unreadable-*")}, QDir::Files);
}

qint64 pageCount()
{
    return countOf("PRAGMA page_count");
}

// Needs a store without setups or sessions, as the rows refer to setup 1 by number. If one of the
// first inserts fails, all page numbers stay 0.
History writeHistory(int sessions, qint64 firstId, QuestionOf questionOf)
{
    History pages{};
    if (!execute("INSERT INTO users (device_id, username) VALUES ('DEV-1', 'learner1')").ok()
        || !execute("INSERT INTO practice_setups (class_level, num_questions) VALUES ('jss3', 1)").ok()
        || !execute("INSERT INTO practice_setup_subjects (setup_id, subject_id) SELECT 1, min(id) FROM subjects").ok())
        return pages;
    // Sessions and answers are written in separate transactions with the page count read around
    // each, so the pages each one adds form their own range. With 40 pages before and 45 after,
    // the sessions have 41 to 45 and the answers start at 46. Rows that fit into existing pages
    // add none, which leaves the last page below the first.
    pages.firstSessionPage = pageCount() + 1;
    (void)QCoro::waitFor(db::AppDatabase::runInTransaction([sessions, firstId](db::Connection &c) -> Status {
        for (int i = 0; i < sessions; ++i) {
            if (auto s = c.execute("INSERT INTO practice_sessions (id, setup_id, started_at, score, total_questions, status) "
                                   "VALUES (?, 1, '2026-06-01T10:00:00', 1, 1, 'completed')", {firstId + i});
                !s)
                return s;
        }
        return success();
    }));
    pages.lastSessionPage = pageCount();
    pages.firstAnswerPage = pages.lastSessionPage + 1;
    (void)QCoro::waitFor(db::AppDatabase::runInTransaction([sessions, firstId, questionOf](db::Connection &c) -> Status {
        for (int i = 0; i < sessions; ++i) {
            if (auto s = c.execute("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                                   "VALUES (?, ?, 'A', 1)", {firstId + i, questionOf(i)});
                !s)
                return s;
        }
        return success();
    }));
    pages.lastAnswerPage = pageCount();
    return pages;
}

// Writes the same varied history on each run, with all choices derived from the session and answer
// numbers. It expects a new store, where the inserted user gets id 1, and gives false if the bank
// has fewer active questions than one session needs.
bool writeLearnerHistory(int sessions, int answersEach)
{
    if (!execute("INSERT INTO users (device_id, username) VALUES ('DEV-1', 'learner1')").ok())
        return false;
    const auto bank = QCoro::waitFor(db::AppDatabase::rawQuery("SELECT id, subject_id, correct_option FROM likely_questions "
                                                               "WHERE is_active = 1 ORDER BY id"));
    if (!bank || bank->size() < answersEach)
        return false;
    const db::Rows questions = *bank;
    return QCoro::waitFor(db::AppDatabase::runInTransaction([&](db::Connection &c) -> Status {
        for (int s = 0; s < sessions; ++s) {
            // Sessions start 5400 seconds, or 90 minutes, apart: session 2 starts at 11:00. Each
            // is submitted after 30 minutes, so they never overlap.
            const QDateTime started = QDateTime(QDate(2026, 5, 20), QTime(8, 0)).addSecs(s * 5400);
            if (auto done = c.execute("INSERT INTO practice_setups (user_id, class_level, exam_category, num_questions, "
                                      "hours, minutes, practice_mode, created_at) VALUES (1, 'jss3', 'junior_certificate', "
                                      "?, 0, ?, ?, ?)",
                                      {answersEach, 10 + s % 50, s % 3 ? "exam" : "practice", toIsoLocal(started)});
                !done)
                return done;
            // Read at once, because the subject inserts below change the last row id.
            const qint64 setup = c.lastInsertRowId();
            // Each session starts seven questions further on and wraps at the end of the bank:
            // with 20 questions, session 3 starts at 21 % 20 = 1.
            const int first = (s * 7) % int(questions.size());
            for (int k = 0; k < 2; ++k) {
                const QVariant subject = questions.at((first + k * answersEach) % questions.size()).value("subject_id");
                if (auto done = c.execute("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, ?)",
                                          {setup, subject});
                    !done)
                    return done;
            }
            if (auto done = c.execute("INSERT INTO practice_sessions (user_id, setup_id, started_at, total_questions, "
                                      "score, status) VALUES (1, ?, ?, ?, 0, 'in_progress')",
                                      {setup, toIsoLocal(started), answersEach});
                !done)
                return done;
            const qint64 session = c.lastInsertRowId();
            int score = 0;
            for (int a = 0; a < answersEach; ++a) {
                const db::Row &question = questions.at((first + a) % questions.size());
                // The chosen letter moves on with both session and answer, so session 1 answers B,
                // C, D, A and the score depends on the bank's correct options.
                const QString chosen = QString(QChar('A' + (s + a) % 4));
                const int correct = chosen == question.value("correct_option").toString() ? 1 : 0;
                score += correct;
                if (auto done = c.execute("INSERT INTO practice_answers (session_id, question_id, selected_option, "
                                          "is_correct) VALUES (?, ?, ?, ?)",
                                          {session, question.value("id"), chosen, correct});
                    !done)
                    return done;
            }
            // The session was inserted as in progress with score 0, since its answers need its id
            // first. Only now is the score known.
            if (auto done = c.execute("UPDATE practice_sessions SET score = ?, status = 'completed', submitted_at = ? "
                                      "WHERE id = ?",
                                      {score, toIsoLocal(started.addSecs(1800)), session});
                !done)
                return done;
        }
        return success();
    })).ok();
}

// Leaves the store as a power cut in the middle of a commit would: changed pages in the file and a
// journal beside it with their earlier content. The change is made in a copy, and both files are
// copied back while its transaction is still open.
bool leaveHotJournal(const TestEnv &env)
{
    db::AppDatabase::closeDatabase();
    const QString work = env.dbPath() + ".power-cut";
    QFile::remove(work);
    if (!QFile::copy(env.dbPath(), work))
        return false;
    sqlite3 *db = nullptr;
    bool left = sqlite3_open(work.toUtf8().constData(), &db) == SQLITE_OK;
    // The copy is encrypted like the store, so the key has to be set before the first statement
    // touches it.
    const QByteArray key = env.keys->entries.value(db::AppDatabase::kKeyEntry).toUtf8();
    left = left && sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    // A cache of a few pages makes the engine write changed pages into the
    // file before the commit, the journal holding what they were.
    left = left && sqlite3_exec(db, "PRAGMA cache_size = 4; BEGIN; "
                                    "UPDATE likely_questions SET explanation = explanation || ' (revised)'",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
    const QString journal = work + "-journal";
    // Both signs are needed: a journal with content, and a file already different from the store.
    // If the changes were still only in memory, there would be nothing to roll back.
    left = left && QFileInfo(journal).size() > 0 && fileContents(work) != fileContents(env.dbPath());
    if (left) {
        // QFile::copy does not replace an existing file, so the old store and journal have to go
        // first.
        QFile::remove(env.dbPath());
        QFile::remove(env.dbPath() + "-journal");
        left = QFile::copy(work, env.dbPath()) && QFile::copy(journal, env.dbPath() + "-journal");
    }
    // Comes after the copying, since a rollback restores the working file and ends its journal.
    // The pair already copied to the store's path is not touched by it.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::remove(work);
    QFile::remove(journal);
    return left;
}

// ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it. A failed check
// returns from this helper only, and the calling test runs on.
void overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray fileContents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

// Starts at page 2, as page 1 carries the file header, which changes with commits. Only pages
// whole in both contents are compared, so pages added by the change are not listed.
QList<qint64> changedPages(const QByteArray &before, const QByteArray &after)
{
    QList<qint64> changed;
    for (qint64 page = 2; page * kPage <= qMin(before.size(), after.size()); ++page) {
        if (before.mid((page - 1) * kPage, kPage) != after.mid((page - 1) * kPage, kPage))
            changed << page;
    }
    return changed;
}

} // namespace

// Runs the update and compares the file before and after it. The answer is -1 if a statement fails
// or if the update touches no page or several, so it should change one row in place. The update
// stays in the store.
qint64 pageHolding(const TestEnv &env, const QString &update)
{
    // A change of the history also counts itself beside the store's record
    // of handed-out ids (and in the history copy): that page is told apart
    // by counting alone first.
    db::AppDatabase::closeDatabase();
    const QByteArray start = fileContents(env.dbPath());
    if (!execute("BEGIN; UPDATE sqlite_sequence SET seq = seq + 1 WHERE name = 'history_changes'; "
                 "UPDATE history_copy.copy_sequence SET seq = seq + 1 WHERE name = 'history_changes'; COMMIT")
             .ok())
        return -1;
    db::AppDatabase::closeDatabase();
    const QByteArray before = fileContents(env.dbPath());
    const QList<qint64> counter = changedPages(start, before);
    if (!execute(update).ok())
        return -1;
    db::AppDatabase::closeDatabase();
    QList<qint64> changed = changedPages(before, fileContents(env.dbPath()));
    for (qint64 page : counter)
        changed.removeAll(page);
    return changed.size() == 1 ? changed.first() : -1;
}

// Replaces the bundled subjects and questions in one transaction, so a failure leaves the old
// bank. Questions go round the four subjects: number 5 gets 301 + 5 % 4 = 302. The 200 padding
// letters make the rows large enough to spread over many pages.
bool writeDownloadedBank()
{
    return QCoro::waitFor(db::AppDatabase::runInTransaction([](db::Connection &c) -> Status {
        if (auto s = c.execute("DELETE FROM likely_questions; DELETE FROM subjects;"); !s)
            return s;
        for (int i = 0; i < 4; ++i) {
            if (auto s = c.execute("INSERT INTO subjects (id, uuid, name, code) VALUES (?, ?, ?, ?)",
                                   {301 + i, QString("bank-%1").arg(i), QString("Bank subject %1").arg(i), QString("B%1").arg(i)});
                !s)
                return s;
        }
        for (int i = 0; i < kBankQuestions; ++i) {
            const qint64 id = kFirstBankQuestion + i;
            if (auto s = c.execute("INSERT INTO likely_questions (id, uuid, subject_id, class_level, exam_category, "
                                   "question_text, option_a, option_b, option_c, option_d, correct_option) "
                                   "VALUES (?, ?, ?, 'jamb', 'jamb', ?, 'one', 'two', 'three', 'four', 'A')",
                                   {id, QString("q-%1").arg(id), 301 + i % 4,
                                    QString("Bank question %1: ").arg(id) + QString(200, 'x')});
                !s)
                return s;
        }
        return c.execute("INSERT INTO metadata (key, value) VALUES ('last_full_sync', '2026-06-01T09:00:00.000')");
    })).ok();
}


// Overwrites 200 bytes from byte 300 of the page, so for page 3 from 2 * kPage + 300. The page's
// start and the rest of the file keep their bytes.
void damagePage(const TestEnv &env, qint64 page)
{
    db::AppDatabase::closeDatabase();
    overwrite(env.dbPath(), (page - 1) * kPage + 300, QByteArray(200, '\x33'));
}

bool damagePageHolding(const TestEnv &env, const QString &update)
{
    const qint64 page = pageHolding(env, update);
    // Covers the -1 of a failed search and also keeps page 1 whole, since damage there would
    // concern the entire file and not one table's rows.
    if (page <= 1)
        return false;
    damagePage(env, page);
    return true;
}

} // namespace tavimo::test
