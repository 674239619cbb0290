#include "database/app_database.h"
#include "database/history_copy.h"
#include "database/history_notice.h"
#include "database/set_aside.h"
#include "support/damaged_store.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

using namespace tavimo;
using namespace tavimo::db;
using namespace tavimo::test;

namespace {

Result<Rows> query(const QString &sql)
{
    return QCoro::waitFor(AppDatabase::rawQuery(sql));
}

// The history as the learner sees it: every completed session, its setup
// with the names of its subjects, and each answer with its question's
// subject (and text, where the bank it was made on is still there).
struct LearnerHistory {
    Rows sessions, answers, setups, setupSubjects;
};

LearnerHistory readHistory(bool questionTexts)
{
    LearnerHistory h;
    h.sessions = query("SELECT id, user_id, setup_id, started_at, submitted_at, score, total_questions, status "
                       "FROM practice_sessions WHERE status = 'completed' ORDER BY id")
                     .value();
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
    h.setupSubjects = query("SELECT l.id, l.setup_id, s.name FROM practice_setup_subjects l "
                            "LEFT JOIN subjects s ON s.id = l.subject_id ORDER BY l.id")
                          .value();
    return h;
}

// The first row that differs, for the failure message; empty when none does.
QString firstDifference(const QString &what, const Rows &expected, const Rows &actual)
{
    for (qsizetype i = 0; i < qMax(expected.size(), actual.size()); ++i) {
        const QVariantList e = i < expected.size() ? expected.at(i).values() : QVariantList();
        const QVariantList a = i < actual.size() ? actual.at(i).values() : QVariantList();
        if (e != a) {
            QStringList es, as;
            for (const QVariant &v : e)
                es << v.toString();
            for (const QVariant &v : a)
                as << v.toString();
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
    return asideFiles(env).filter(QRegularExpression("unreadable-[0-9]{8}-[0-9]{6}$"));
}

const QString kSchemaLeafChange = "PRAGMA writable_schema = ON; "
                                  "UPDATE sqlite_master SET sql = sql || ' ' WHERE name = 'notification_preferences'; "
                                  "PRAGMA writable_schema = OFF";
const QString kSessionChange = "UPDATE practice_sessions SET score = score + 1 WHERE id = 150";

} // namespace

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
        if (downloadedBank)
            QVERIFY(writeDownloadedBank());
        QVERIFY(writeLearnerHistory(300, 15));
        QCOMPARE(countOf("SELECT count(*) FROM practice_answers"), 4500);

        qint64 page = 1;
        if (damage != "page 1")
            page = pageHolding(env, damage == "hot journal" ? kSessionChange : damage);
        QVERIFY2(page >= 1, qPrintable(damage));
        // Without the bank it was made on, an answer keeps its subject but
        // not its question's text.
        const bool bankKept = !(downloadedBank && damage == "page 1");
        const LearnerHistory stored = readHistory(bankKept);
        QCOMPARE(stored.sessions.size(), 300);
        QCOMPARE(stored.answers.size(), 4500);
        if (damage == "hot journal")
            QVERIFY(leaveHotJournal(env));
        damagePage(env, page);
        const QByteArray fileBefore = fileContents(env.dbPath());
        const QByteArray journalBefore = fileContents(env.dbPath() + "-journal");
        QCOMPARE(journalBefore.isEmpty(), damage != "hot journal");

        env.clock->time = env.clock->time.addSecs(60);
        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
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
        const QString seededOnly = env.dbFolder() + "/seeded-only";
        QVERIFY(QFile::copy(env.dbPath(), seededOnly));
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QVERIFY(writeLearnerHistory(300, 15));
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();

        if (cut == "deleted") {
            QVERIFY(QFile::remove(env.dbPath()));
        } else if (cut == "deleted, copy noted") {
            QVERIFY(QFile::remove(env.dbPath()));
            const PendingSalvage pending{QString(), asideTarget(historyCopyPath(env.dbPath())),
                                         Failure{"the database file is missing", SQLITE_CANTOPEN}};
            QVERIFY(notePendingSalvage(env.dbPath(), pending).ok());
        } else {
            const auto keptAt = setAsideDatabaseFile(env.dbPath());
            QVERIFY(keptAt.ok());
            // A store the key no longer opens leaves the copy as the only source.
            const Failure why = cut == "copy noted" ? Failure{"file is not a database", SQLITE_NOTADB}
                                                    : Failure{"database disk image is malformed", SQLITE_CORRUPT};
            PendingSalvage pending{*keptAt, QString(), why};
            if (cut == "saving") {
                pending.copyAt = setHistoryCopyAside(env.dbPath());
                QVERIFY(QFile::copy(seededOnly, env.dbPath()));
            } else if (cut == "copy noted") {
                pending.copyAt = asideTarget(historyCopyPath(env.dbPath()));
            }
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
        const auto everythingAside = [&env] { return QDir(env.dbFolder()).entryList({"*.unreadable-*"}, QDir::Files); };
        const QStringList asideBefore = everythingAside();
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
        QTest::newRow("the copy's page and a page of practice_sessions") << true << false;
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
        const LearnerHistory stored = readHistory(true);
        AppDatabase::closeDatabase();
        const QString copy = historyCopyPath(env.dbPath());
        const qint64 copyPages = QFileInfo(copy).size() / kPage;
        QVERIFY(copyPages > 10);
        overwrite(copy, (copyPages / 2 - 1) * kPage + 300, QByteArray(200, '\x33'));
        if (storeDamaged)
            damagePage(env, page);

        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        if (metByAStatement) {
            QVERIFY(!query("SELECT (SELECT count(*) FROM history_copy.copy_answers WHERE selected_option IS NOT NULL)"
                           " + (SELECT count(*) FROM history_copy.copy_sessions WHERE status IS NOT NULL)"
                           " + (SELECT count(*) FROM history_copy.copy_setups WHERE created_at IS NOT NULL)"
                           " + (SELECT count(*) FROM history_copy.copy_setup_subjects WHERE setup_id IS NOT NULL)")
                         .ok());
            QTRY_VERIFY_WITH_TIMEOUT(env.log.contains("History copy is damaged - making it anew from the store")
                                         && AppDatabase::isOpen(),
                                     20000);
        } else {
            QCOMPARE(QCoro::waitFor(AppDatabase::checkForDamage()).value(), storeDamaged);
        }
        QCOMPARE(setAside(env).size(), storeDamaged ? 1 : 0);
        const LearnerHistory back = readHistory(true);
        if (storeDamaged) {
            // What the salvage reads: all but the sessions of one page.
            QVERIFY2(back.sessions.size() > 200 && back.sessions.size() < 300, qPrintable(QString::number(back.sessions.size())));
            QCOMPARE(back.answers.size(), back.sessions.size() * 15);
        } else {
            const QString why = difference(stored, back);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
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
        QVERIFY(same());
        // A cascade from a deleted setup, a deleted subject, a rolled-back
        // transaction and the download's clearing.
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DELETE FROM practice_setups WHERE id = 3")).ok());
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_sessions WHERE setup_id = 3"), 0);
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DELETE FROM subjects WHERE id = (SELECT subject_id FROM likely_questions WHERE id = 8)")).ok());
        QVERIFY(same());
        QVERIFY(!QCoro::waitFor(AppDatabase::runInTransaction([](Connection &c) -> Status {
                    if (const Status s = c.execute("DELETE FROM practice_answers"); !s)
                        return s;
                    return Failure{"stopped"};
                })).ok());
        QVERIFY(countOf("SELECT count(*) FROM history_copy.copy_answers") > 0);
        QVERIFY(same());
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("INSERT INTO metadata (key, value) VALUES ('last_full_sync', 'then')")).ok());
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
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("INSERT INTO practice_setups (num_questions) VALUES (4)")).ok());
        QVERIFY(same());
        AppDatabase::closeDatabase();
        {
            auto raw = Connection::open(env.dbPath()).value();
            QVERIFY(raw->setKey(env.keys->entries.value(AppDatabase::kKeyEntry).toUtf8()));
            QVERIFY(raw->execute("INSERT INTO practice_sessions (setup_id, status) SELECT max(id), 'completed' FROM practice_setups"));
        }
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QCOMPARE(countOf("SELECT count(*) FROM history_copy.copy_sessions"), 1);
        QVERIFY(same());
    }
};

QTEST_GUILESS_MAIN(TestHistoryCopy)
#include "tst_history_copy.moc"
