/*
 * Fills the application's own database with a fixed set of practice results and returns the row
 * ids that callers need to refer to them. Small insert helpers each write one row through a shared
 * connection, and the ids they return are passed on as references in later rows. Questions
 * therefore come before sessions, and sessions before their answers. Scores are written by hand
 * next to the answers, so changing one means recounting the other. A failed statement ends the
 * process through qFatal, so no half-built data is handed back.
 */
#include "results_fixture.h"

#include "database/app_database.h"

#include <QCoroTask>
#include <QtTest>

namespace tavimo::test {

using db::Connection;

namespace {

qint64 exec(Connection &c, const QString &sql, const QVariantList &params = {})
{
    const auto done = c.execute(sql, params);
    if (!done)
        qFatal("fixture statement failed: %s (%s)", qPrintable(done.error()), qPrintable(sql));
    return c.lastInsertRowId();
}

// The subject must already be in the database: nothing here inserts it, and first() needs a row.
qint64 subjectId(Connection &c, const char *name)
{
    const auto rows = c.select(QStringLiteral("SELECT id FROM subjects WHERE name = ?"), {QString::fromUtf8(name)});
    return rows->first().value("id").toLongLong();
}

// Entries missing from the end of extra fall back to a null QVariant, so a short list leaves those
// columns NULL. The correct option is C in each row, which the answers below rely on.
qint64 question(Connection &c, const QVariant &subject, const QString &text, const QVariantList &extra = {})
{
    // extra: instruction, question_image, explanation, explanation_image, exam_year
    const QVariant none;
    return exec(c,
                QStringLiteral("INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, "
                               "exam_year, instruction, question_text, question_image, option_a, option_b, "
                               "option_c, option_d, correct_option, explanation, explanation_image) "
                               "VALUES ('u', ?, 'ss3', 'waec', ?, ?, ?, ?, 'Alpha', 'Beta', 'Gamma', 'Delta', "
                               "'C', ?, ?)"),
                {subject, extra.value(4, none), extra.value(0, none), text, extra.value(1, none),
                 extra.value(2, none), extra.value(3, none)});
}

qint64 setup(Connection &c, const QVariant &category, const QVariant &year)
{
    return exec(c, QStringLiteral("INSERT INTO practice_setups (class_level, exam_category, exam_year) VALUES ('ss3', ?, ?)"),
                {category, year});
}

qint64 session(Connection &c, const QVariant &setupId, const QVariant &score, const QVariant &total,
               const char *status = "completed")
{
    return exec(c,
                QStringLiteral("INSERT INTO practice_sessions (user_id, setup_id, started_at, score, total_questions, "
                               "status) VALUES (1, ?, '2026-06-14T09:00:00', ?, ?, ?)"),
                {setupId, score, total, QString::fromUtf8(status)});
}

// The correct flag is stored as given, not worked out from the picked option, so callers must pass
// 1 with "C" and 0 with anything else.
void answer(Connection &c, qint64 sessionId, qint64 questionId, const char *picked, int correct)
{
    exec(c, QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                           "VALUES (?, ?, ?, ?)"),
         {sessionId, questionId, QString::fromUtf8(picked), correct});
}

QCoro::Task<Connection *> openConnection()
{
    const auto opened = co_await db::AppDatabase::getDatabase();
    if (!opened)
        qFatal("fixture database: %s", qPrintable(opened.error()));
    co_return *opened;
}

} // namespace

ResultsFixture buildResultsFixture()
{
    ResultsFixture f;
    // waitFor runs an event loop until the coroutine ends, which lets this plain function use the
    // asynchronous open.
    Connection &c = *QCoro::waitFor(openConnection());
    // Old rows may point at setups, subjects and questions that are gone:
    // build those cases the way they arise, with the references unchecked.
    exec(c, QStringLiteral("PRAGMA foreign_keys = OFF"));

    const qint64 math = subjectId(c, "Mathematics");
    const qint64 english = subjectId(c, "English Language");
    const qint64 biology = subjectId(c, "Biology");
    const QString passage = QStringLiteral("<p>Read the passage and answer.</p>\n\n<p>The river rose in the night and "
                                           "the village woke to water at every door, far beyond any memory.</p>");
    f.mathQuestion[0] = question(c, math, QStringLiteral("What is 2 + 2?"),
                                 {passage, QStringLiteral("img/q12.png?v=3"), QStringLiteral("Add them."),
                                  QStringLiteral("img/e12.png"), 2021});
    // Starts at 1 because question 0, the one with all optional fields filled, is already in
    // place.
    for (int i = 1; i < 8; ++i)
        f.mathQuestion[i] = question(c, math, QStringLiteral("Math question %1").arg(i + 1));
    qint64 eng[4];
    for (int i = 0; i < 4; ++i)
        eng[i] = question(c, english, QStringLiteral("English question %1").arg(i + 1));
    const qint64 bio1 = question(c, biology, QStringLiteral("Biology question 1"));
    const qint64 bio2 = question(c, biology, QStringLiteral("Biology question 2"));
    const qint64 noSubject = question(c, QVariant(), QStringLiteral("Question without subject"));
    const qint64 lostSubject = question(c, 9999, QStringLiteral("Question whose subject is gone"));
    const qint64 deleted = question(c, math, QStringLiteral("Deleted question"));

    // Right answers by subject are 3 of 4, 2 of 4 and 2 of 2, which gives the stored 7 of 10.
    const qint64 s1 = session(c, setup(c, QStringLiteral("waec"), 2021), 7, 10);
    const int m1[4] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        answer(c, s1, f.mathQuestion[i], m1[i] ? "C" : "B", m1[i]);
    answer(c, s1, eng[0], "C", 1);
    answer(c, s1, eng[1], "C", 1);
    answer(c, s1, eng[2], "A", 0);
    // An unanswered question: the option is empty and it counts as wrong.
    answer(c, s1, eng[3], "", 0);
    answer(c, s1, bio1, "C", 1);
    answer(c, s1, bio2, "C", 1);

    // The setup id 9999 matches no setup made here, and the total is NULL although four answers
    // follow.
    const qint64 s2 = session(c, 9999, 3, QVariant());
    for (int i = 0; i < 3; ++i)
        answer(c, s2, f.mathQuestion[i], "C", 1);
    answer(c, s2, deleted, "A", 0);

    const qint64 s3 = session(c, setup(c, QStringLiteral("jamb"), QVariant()), 7, 10);
    answer(c, s3, noSubject, "C", 1);
    answer(c, s3, lostSubject, "D", 0);
    // Six right here plus the one without a subject make the stored 7; two wrong here and the lost
    // subject make up the 10.
    for (int i = 0; i < 8; ++i)
        answer(c, s3, f.mathQuestion[i], i < 6 ? "C" : "A", i < 6 ? 1 : 0);

    // An unfinished session with no setup, score or answers.
    const qint64 s4 = session(c, QVariant(), QVariant(), 10, "in_progress");

    const qint64 s5 = session(c, setup(c, QStringLiteral("cambridge"), 2020), 1, 3);
    answer(c, s5, f.mathQuestion[0], "C", 1);
    answer(c, s5, f.mathQuestion[1], "A", 0);
    answer(c, s5, f.mathQuestion[2], "B", 0);

    // Runs after the answer in s2 refers to this question and while foreign keys are off, so that
    // answer row stays behind, pointing at nothing.
    exec(c, QStringLiteral("DELETE FROM likely_questions WHERE id = ?"), {deleted});
    // SQLite does not recheck existing rows when this is turned on, so the dangling references
    // survive.
    exec(c, QStringLiteral("PRAGMA foreign_keys = ON"));
    f.session[1] = s1;
    f.session[2] = s2;
    f.session[3] = s3;
    f.session[4] = s4;
    f.session[5] = s5;
    return f;
}

} // namespace tavimo::test
