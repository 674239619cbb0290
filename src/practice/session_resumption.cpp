/*
 * Finds the newest unfinished practice session and turns it into the arguments for a question
 * screen. hasQuestionIdsColumn() is asked first, since its answer decides whether
 * loadAbandonedSession() may name that column. buildResumedSession() then takes the loaded session
 * and gathers its questions, by the stored ids where they can be read, else by a random draw from
 * the setup's subjects. Failed queries in these last two go back as failures, while a session that
 * can't be rebuilt gives a plan with a message and no args.
 */
#include "practice/session_resumption.h"

#include "database/app_database.h"
#include "database/recovery.h"
#include "platform/logging.h"
#include "questions/class_levels.h"
#include "practice/sql_marks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tavimo::practice {

using questions::classLevelsForSelection;
namespace {

using db::AppDatabase;

// The fallback applies to NULL alone; a value that is present but not a number gives 0 from
// toLongLong().
qint64 intOr(const QVariant &v, qint64 fallback)
{
    return v.isNull() ? fallback : v.toLongLong();
}

// The stored ids when the text is a JSON array of integers, else none.
std::optional<QList<qint64>> parseQuestionIds(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        logLine(QString::fromUtf8("Failed to parse question_ids: ") + error.errorString());
        return std::nullopt;
    }
    if (!doc.isArray())
        return std::nullopt;
    QList<qint64> ids;
    for (const QJsonValue &value : doc.array()) {
        const double d = value.toDouble();
        if (!value.isDouble() || d != double(qint64(d))) {
            logLine(QString::fromUtf8("Failed to parse question_ids: element is not an integer"));
            return std::nullopt;
        }
        ids << qint64(d);
    }
    return ids;
}

// Chooses how many questions each subject may give in the random draw. With a total of 60 and 4
// subjects, a stored 20 is used as it is, while a stored 0 or 60 gives 60 / 4 = 15.
int perSubjectCount(qint64 stored, qint64 total, qsizetype subjects)
{
    qint64 count;
    if (stored >= 1 && stored < total)
        count = stored;
    else if (total >= 1)
        count = total / subjects;
    else
        count = stored >= 1 ? stored : total;
    // With more subjects than questions the division gives 0, as 3 / 5 does. The total is used
    // instead, and the caller's running remainder still holds the sum to that total.
    if (count < 1)
        count = total;
    return int(count);
}

} // namespace

QCoro::Task<bool> hasQuestionIdsColumn()
{
    const auto rows = co_await AppDatabase::rawQuery(QString::fromUtf8("PRAGMA table_info(practice_sessions)"));
    if (!rows) {
        logLine(QString::fromUtf8("PRAGMA error for practice_sessions.question_ids: ") + rows.error());
        co_return false;
    }
    for (const db::Row &row : *rows) {
        if (row.value(QString::fromUtf8("name")).toString() == u"question_ids")
            co_return true;
    }
    co_return false;
}

QCoro::Task<Result<std::optional<AbandonedSession>>> loadAbandonedSession(bool withQuestionIds)
{
    // Naming a column the table lacks would fail the whole statement. NULL under the same name
    // lets the code below read the row in one way for both cases.
    const QString ids = withQuestionIds ? QString::fromUtf8("ps.question_ids") : QString::fromUtf8("NULL AS question_ids");
    // The LEFT JOIN keeps a session without answers, and COUNT(pa.id) gives 0 for it because it
    // skips NULL. HAVING drops a session whose answers reach its total: 12 answers of 40 stay,
    // with 28 remaining, but 40 of 40 do not. The highest id counts as the newest.
    const QString sql = QString::fromUtf8(
                            "SELECT ps.id, ps.setup_id, ps.total_questions, %1, ps.started_at, pss.class_level, "
                            "pss.exam_category, "
                            "pss.hours, pss.minutes, pss.num_questions AS questions_per_subject, "
                            "COUNT(pa.id) AS answered_count, (ps.total_questions - COUNT(pa.id)) AS remaining_count "
                            "FROM practice_sessions ps JOIN practice_setups pss ON ps.setup_id = pss.id "
                            "LEFT JOIN practice_answers pa ON ps.id = pa.session_id "
                            "WHERE ps.status = 'in_progress' GROUP BY ps.id "
                            "HAVING answered_count < ps.total_questions ORDER BY ps.id DESC LIMIT 1")
                            .arg(ids);
    const auto rows = co_await AppDatabase::rawQuery(sql);
    if (!rows)
        co_return rows.failure();
    // Having nothing to resume is a normal result: a success that holds an empty optional, apart
    // from the failure above.
    if (rows->isEmpty())
        co_return std::optional<AbandonedSession>();
    const db::Row &row = rows->first();
    AbandonedSession s;
    s.id = row.value(QString::fromUtf8("id")).toLongLong();
    s.setupId = row.value(QString::fromUtf8("setup_id")).toLongLong();
    s.totalQuestions = intOr(row.value(QString::fromUtf8("total_questions")), 0);
    s.answeredCount = intOr(row.value(QString::fromUtf8("answered_count")), 0);
    s.remainingCount = intOr(row.value(QString::fromUtf8("remaining_count")), 0);
    s.classLevel = row.value(QString::fromUtf8("class_level")).toString();
    s.examCategory = row.value(QString::fromUtf8("exam_category")).toString();
    s.hours = intOr(row.value(QString::fromUtf8("hours")), 0);
    s.minutes = intOr(row.value(QString::fromUtf8("minutes")), 0);
    s.questionsPerSubject = intOr(row.value(QString::fromUtf8("questions_per_subject")), 0);
    const QVariant storedIds = row.value(QString::fromUtf8("question_ids"));
    if (!storedIds.isNull())
        s.questionIds = storedIds.toString();
    s.startedAt = row.value(QString::fromUtf8("started_at")).toString();
    co_return std::optional<AbandonedSession>(s);
}

// The session is taken by value because the coroutine waits several times, and the caller's own
// copy may be replaced or destroyed meanwhile.
QCoro::Task<Result<ResumePlan>> buildResumedSession(AbandonedSession session)
{
    const qint64 total = session.totalQuestions;
    // 1 hour and 30 minutes give 5400. Both were read as 0 where NULL, so a setup without a limit
    // gives 0 here and an untimed session at the end.
    const int durationSeconds = int(session.hours * 3600 + session.minutes * 60);

    QVariantList setupParams;
    setupParams << session.setupId;
    const auto subjectRows = co_await AppDatabase::rawQuery(
        QString::fromUtf8("SELECT subject_id FROM practice_setup_subjects WHERE setup_id = ?"), setupParams);
    if (!subjectRows)
        co_return subjectRows.failure();
    // This return also keeps a count of 0 away from perSubjectCount(), which divides by the number
    // of subjects.
    if (subjectRows->isEmpty())
        co_return ResumePlan{std::nullopt, QString::fromUtf8("Cannot resume: no subjects found for this session")};

    const int perSubject = perSubjectCount(session.questionsPerSubject, total, subjectRows->size());
    logLine(QString::fromUtf8("Resume: total=%1, subjects=%2, stored_per_subject=%3, using_per_subject=%4")
                .arg(total)
                .arg(subjectRows->size())
                .arg(session.questionsPerSubject)
                .arg(perSubject));

    QuestionsBySubject bySubject;
    std::optional<QList<qint64>> storedIds;
    // Text that can't be parsed leaves storedIds unset and so leads to the random draw, just as a
    // missing list does.
    if (session.questionIds && !session.questionIds->isEmpty())
        storedIds = parseQuestionIds(*session.questionIds);

    if (storedIds && !storedIds->isEmpty()) {
        logLine(QString::fromUtf8("Resuming with %1 stored question IDs").arg(storedIds->size()));
        QVariantList params;
        for (qint64 id : *storedIds)
            params << id;
        // Unlike the random draw, this query doesn't test is_active, so a stored question that was
        // switched off since still comes back. One whose subject row is missing falls out of the
        // join and is skipped below.
        const auto rows = co_await AppDatabase::rawQuery(
            QString::fromUtf8("SELECT q.*, s.name AS subject_name FROM likely_questions q "
                              "JOIN subjects s ON q.subject_id = s.id WHERE q.id IN (%1)")
                .arg(sqlMarks(storedIds->size())),
            params);
        if (!rows)
            co_return rows.failure();
        // IN promises no order of rows, so they are indexed by id and then read back in the stored
        // order.
        QHash<qint64, db::Row> byId;
        for (const db::Row &row : *rows)
            byId.insert(row.value(QString::fromUtf8("id")).toLongLong(), row);
        for (qint64 id : *storedIds) {
            const auto it = byId.constFind(id);
            if (it == byId.constEnd()) {
                logLine(QString::fromUtf8("Question %1 no longer exists, skipping").arg(id));
                continue;
            }
            const QVariant name = it->value(QString::fromUtf8("subject_name"));
            bySubject.append(name.isNull() ? QString::fromUtf8("Unknown") : name.toString(), *it);
        }
    } else {
        logLine(QString::fromUtf8("No stored question_ids; using bounded fallback (per_subject=%1, total=%2, class=%3)")
                    .arg(perSubject)
                    .arg(total)
                    .arg(session.classLevel));
        const QStringList levels = classLevelsForSelection(session.classLevel);
        for (const db::Row &subjectRow : *subjectRows) {
            const QVariant subjectId = subjectRow.value(QString::fromUtf8("subject_id"));
            QVariantList nameParams;
            nameParams << subjectId;
            const auto names = co_await AppDatabase::rawQuery(
                QString::fromUtf8("SELECT name, uuid FROM subjects WHERE id = ? LIMIT 1"), nameParams);
            if (!names)
                co_return names.failure();
            // A stand-in for a lost subject gets no tab of its own; a real
            // subject does, even one no longer offered for new sessions.
            if (names->isEmpty() || db::isStandInUuid(names->first().value(QString::fromUtf8("uuid")).toString()))
                continue;
            const QString name = names->first().value(QString::fromUtf8("name")).toString();
            // The total caps the draw: with 50 questions and 20 per subject, three full subjects
            // give 20, 20 and 10, and a fourth ends the loop. A skipped subject uses up nothing of
            // the total.
            const qint64 remaining = total - bySubject.totalCount();
            const qint64 take = remaining < perSubject ? remaining : perSubject;
            if (take < 1)
                break;
            QVariantList params;
            params << subjectId;
            for (const QString &level : levels)
                params << level;
            // The values must follow the order of the marks in the statement: subject, class
            // levels, category, limit.
            params << session.examCategory << take;
            const auto rows = co_await AppDatabase::rawQuery(
                QString::fromUtf8("SELECT * FROM likely_questions WHERE subject_id = ? AND class_level IN (%1) "
                                  "AND exam_category = ? AND is_active = 1 ORDER BY RANDOM() LIMIT ?")
                    .arg(sqlMarks(levels.size())),
                params);
            if (!rows)
                co_return rows.failure();
            // This query has no join to supply subject_name, so it is set on a copy of each row,
            // giving both branches questions with the same field.
            for (SessionQuestion question : *rows) {
                question.set(QString::fromUtf8("subject_name"), name);
                bySubject.append(name, question);
            }
        }
    }

    // Either branch can end here: all stored questions may be gone, or the draw may have matched
    // none.
    if (bySubject.isEmpty())
        co_return ResumePlan{std::nullopt, QString::fromUtf8("Cannot resume: no questions available")};

    PracticeSessionArgs args;
    args.classLevel = session.classLevel;
    args.examCategory = session.examCategory;
    args.examYear = std::nullopt;
    args.durationSeconds = durationSeconds;
    args.sessionId = session.id;
    args.startedAt = session.startedAt;
    args.questionsBySubject = bySubject;
    // Fixed whatever mode the session was set up in; the question screen counts down only when the
    // mode is exam and timed is true.
    args.mode = QString::fromUtf8("exam");
    // A limit of none would end the session on its first tick, storing an
    // exam the learner never sat (a study session set up untimed, above all).
    args.timed = durationSeconds > 0;
    co_return ResumePlan{std::optional<PracticeSessionArgs>(args), QString()};
}

} // namespace tavimo::practice
