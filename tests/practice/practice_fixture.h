/*
 * Gives the practice tests short blocking calls for reading and filling their database. Every
 * helper goes through testDb(), which opens the database or returns the one already open, and a
 * failing statement ends the whole program through qFatal, so callers need no error checks. Rows
 * build on each other: the id from addSubject goes into addQuestion, and the ids from there into
 * addAnsweredSession.
 */
#pragma once

#include "database/app_database.h"
#include "support/await_task.h"

#include <QCoroTask>
#include <QtTest>

#include <optional>

namespace tavimo::test {

// Small synchronous helpers over the test's own database.
inline db::Connection &testDb()
{
    // The result holds either a pointer or an error, hence the double dereference at the end: once
    // for the result, once for the pointer.
    auto db = await(db::AppDatabase::getDatabase());
    if (!db)
        qFatal("cannot open the test database: %s", qPrintable(db.error()));
    return **db;
}

inline db::Rows query(const QString &sql, const QVariantList &params = {})
{
    auto rows = testDb().select(sql, params);
    if (!rows)
        qFatal("query failed: %s: %s", qPrintable(sql), qPrintable(rows.error()));
    return *rows;
}

// Gives the first value of the first row, or an invalid QVariant when no row matches.
inline QVariant scalar(const QString &sql, const QVariantList &params = {})
{
    const db::Rows rows = query(sql, params);
    return rows.isEmpty() ? QVariant() : rows.first().values().value(0);
}

inline void exec(const QString &sql, const QVariantList &params = {})
{
    if (auto done = testDb().execute(sql, params); !done)
        qFatal("statement failed: %s: %s", qPrintable(sql), qPrintable(done.error()));
}

inline qint64 addSubject(const QString &name, int sortOrder = -1)
{
    exec(QStringLiteral("INSERT INTO subjects (uuid, name, is_active, sort_order) VALUES (?, ?, 1, ?)"),
         {name + QStringLiteral("-uuid"), name, sortOrder});
    // Must be read before another insert on the same connection, which would replace it.
    return testDb().lastInsertRowId();
}

// The defaults describe an active question without a year. An unset year and an empty instruction
// are both stored as NULL.
struct QuestionSpec {
    QString level = QStringLiteral("jss2");
    QString category = QStringLiteral("junior_certificate");
    std::optional<int> year;
    int active = 1;
    QString correct = QStringLiteral("B");
    QString text = QStringLiteral("What is asked?");
    QString instruction;
};

inline qint64 addQuestion(qint64 subjectId, const QuestionSpec &q = {})
{
    // All questions share the uuid 'u' and the same four options, so tests tell them apart by the
    // returned id. With the default "B" the right answer is 'Lagos'.
    exec(QStringLiteral("INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, exam_year, "
                        "instruction, question_text, option_a, option_b, option_c, option_d, correct_option, "
                        "explanation, is_active) VALUES ('u', ?, ?, ?, ?, ?, ?, 'Abuja', 'Lagos', 'Kano', 'Jos', ?, "
                        "'Because.', ?)"),
         {subjectId, q.level, q.category, q.year ? QVariant(*q.year) : QVariant(),
          q.instruction.isEmpty() ? QVariant() : QVariant(q.instruction), q.text, q.correct, q.active});
    return testDb().lastInsertRowId();
}

// A completed session at `when` that answered the given questions.
inline qint64 addAnsweredSession(const QList<qint64> &questionIds, const QString &when, bool submitted = true)
{
    // The setup comes first because the session stores its id. User 1 and level jss2 are fixed.
    exec(QStringLiteral("INSERT INTO practice_setups (user_id, class_level, created_at) VALUES (1, 'jss2', ?)"),
         {when});
    const qint64 setup = testDb().lastInsertRowId();
    // With submitted false the session has no submission time and stays "in_progress", but its
    // answers are stored all the same. They all choose 'A' and are marked wrong, whatever the
    // question's key.
    exec(QStringLiteral("INSERT INTO practice_sessions (user_id, setup_id, started_at, submitted_at, score, "
                        "total_questions, status) VALUES (1, ?, ?, ?, 0, ?, ?)"),
         {setup, when, submitted ? QVariant(when) : QVariant(), questionIds.size(),
          submitted ? QStringLiteral("completed") : QStringLiteral("in_progress")});
    const qint64 session = testDb().lastInsertRowId();
    for (qint64 id : questionIds)
        exec(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                            "VALUES (?, ?, 'A', 0)"),
             {session, id});
    return session;
}

} // namespace tavimo::test
