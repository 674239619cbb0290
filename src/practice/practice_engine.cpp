#include "practice/practice_engine.h"

#include "database/app_database.h"
#include "database/recovery.h"
#include "database/row_restorer.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "questions/class_levels.h"
#include "practice/sql_marks.h"

#include <algorithm>
#include <functional>

namespace tavimo::practice {

using questions::classLevelsForSelection;
using questions::examCategoryForClassLevel;
using questions::isExternalExamLevel;
namespace {

using db::AppDatabase;
using db::Rows;

// The question filters shared by both selection queries; `alias` prefixes
// the column names.
QString selectionFilter(const QString &alias, qsizetype levelCount)
{
    return QString::fromUtf8("WHERE %1subject_id = ? AND %1class_level IN (%2) AND %1exam_category = ? "
                             "AND %1is_active = 1")
        .arg(alias, sqlMarks(levelCount));
}

// The account the rows are stored for: the synced one, else 1.
Result<qint64> currentUserId(db::Connection &connection)
{
    const auto rows = connection.select(QString::fromUtf8("SELECT id FROM users WHERE synced = 1 LIMIT 1"));
    if (!rows)
        return rows.failure();
    if (rows->isEmpty())
        return qint64(1);
    return rows->first().value(QString::fromUtf8("id")).toLongLong();
}

QString subjectName(const Rows &subjects, qint64 id, bool *found)
{
    for (const db::Row &row : subjects) {
        if (row.value(QString::fromUtf8("id")).toLongLong() == id) {
            *found = true;
            return row.value(QString::fromUtf8("name")).toString();
        }
    }
    *found = false;
    return {};
}

// An insert on the connection already in a transaction, built like
// AppDatabase::insert; answers the new row's id.
Result<qint64> insertRow(db::Connection &c, const QString &table, const db::ColumnValues &values)
{
    QStringList columns;
    QVariantList params;
    for (const auto &[column, value] : values) {
        columns << column;
        params << value;
    }
    const QString sql = QString::fromUtf8("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QString::fromUtf8(", ")), sqlMarks(columns.size()));
    if (const Status done = c.execute(sql, params); !done) {
        logLine(QString::fromUtf8("insert error: ") + done.error());
        return done.failure();
    }
    return c.lastInsertRowId();
}

// What storing a session writes: its setup, the setup's subjects and the
// session row, in one go on a connection inside a transaction.
struct SessionRecord {
    std::optional<qint64> sessionId; // kept by a session stored again; else a new one
    QString classLevel;
    QString examCategory;
    std::optional<int> examYear;
    int totalQuestions = 0;
    int hours = 0;
    int minutes = 0;
    QString practiceMode; // "exam" or "practice"
    QString createdAt;    // the setup's time
    QString startedAt;    // the session's; empty: the time once the setup is written
    QList<qint64> subjectIds;
};

struct StoredSession {
    qint64 id = 0;
    QString startedAt;
};

Result<StoredSession> storeSession(db::Connection &c, const SessionRecord &record)
{
    using Value = db::ColumnValues::value_type;
    const auto user = currentUserId(c);
    if (!user)
        return user.failure();
    db::ColumnValues setup;
    setup << Value(QString::fromUtf8("user_id"), *user) << Value(QString::fromUtf8("class_level"), record.classLevel)
          << Value(QString::fromUtf8("exam_category"), record.examCategory)
          << Value(QString::fromUtf8("exam_year"), record.examYear ? QVariant(*record.examYear) : QVariant())
          << Value(QString::fromUtf8("num_questions"), record.totalQuestions)
          << Value(QString::fromUtf8("hours"), record.hours) << Value(QString::fromUtf8("minutes"), record.minutes)
          << Value(QString::fromUtf8("practice_mode"), record.practiceMode)
          << Value(QString::fromUtf8("created_at"), record.createdAt);
    const auto setupId = insertRow(c, QString::fromUtf8("practice_setups"), setup);
    if (!setupId)
        return setupId.failure();
    // A subject the store no longer has cannot be named; the others are.
    for (qint64 subjectId : record.subjectIds) {
        const Status linked = c.execute(QString::fromUtf8("INSERT INTO practice_setup_subjects (setup_id, subject_id) "
                                                          "SELECT ?, id FROM subjects WHERE id = ?"),
                                        {*setupId, subjectId});
        if (!linked)
            return linked.failure();
    }
    StoredSession stored;
    stored.startedAt = record.startedAt.isEmpty() ? nowIsoLocal() : record.startedAt;
    db::ColumnValues session;
    if (record.sessionId)
        session << Value(QString::fromUtf8("id"), *record.sessionId);
    session << Value(QString::fromUtf8("user_id"), *user) << Value(QString::fromUtf8("setup_id"), *setupId)
            << Value(QString::fromUtf8("started_at"), stored.startedAt)
            << Value(QString::fromUtf8("total_questions"), record.totalQuestions)
            << Value(QString::fromUtf8("score"), 0) << Value(QString::fromUtf8("status"), QString::fromUtf8("in_progress"));
    const auto inserted = insertRow(c, QString::fromUtf8("practice_sessions"), session);
    if (!inserted)
        return inserted.failure();
    stored.id = *inserted;
    return stored;
}

} // namespace

QCoro::Task<Result<QSet<qint64>>> loadCooldownQuestionIds()
{
    const QString cutoff = toIsoLocal(tavimo::clock().now().addDays(-kCooldownDays));
    QVariantList params;
    params << cutoff;
    const auto rows = co_await AppDatabase::rawQuery(
        QString::fromUtf8("SELECT DISTINCT pa.question_id FROM practice_answers pa "
                          "JOIN practice_sessions ps ON pa.session_id = ps.id "
                          "WHERE REPLACE(COALESCE(ps.submitted_at, ps.started_at), ' ', 'T') >= ?"),
        params);
    if (!rows)
        co_return rows.failure();
    QSet<qint64> ids;
    ids.reserve(rows->size());
    for (const db::Row &row : *rows)
        ids.insert(row.value(QString::fromUtf8("question_id")).toLongLong());
    co_return ids;
}

QCoro::Task<Result<Rows>> selectQuestionsForSubject(qint64 subjectId, QStringList classLevels, QString examCategory,
                                                      int count, std::optional<int> year, QSet<qint64> cooldownIds)
{
    if (classLevels.isEmpty() || count < 1)
        co_return Rows();

    // Only cooled-down ids that this subject could yield are bound: binding
    // thousands of ids from other subjects made every start slow, and the
    // engine limits how many values one statement may carry.
    QList<qint64> cooldown;
    if (!cooldownIds.isEmpty()) {
        QString sqlIds = QString::fromUtf8("SELECT id FROM likely_questions ") + selectionFilter(QString(), classLevels.size());
        QVariantList paramsIds;
        paramsIds << subjectId;
        for (const QString &level : classLevels)
            paramsIds << level;
        paramsIds << examCategory;
        if (year) {
            sqlIds += QString::fromUtf8(" AND exam_year = ?");
            paramsIds << *year;
        }
        const auto candidates = co_await AppDatabase::rawQuery(sqlIds, paramsIds);
        if (!candidates)
            co_return candidates.failure();
        for (const db::Row &row : *candidates) {
            const qint64 id = row.values().first().toLongLong();
            if (cooldownIds.contains(id))
                cooldown << id;
        }
        std::sort(cooldown.begin(), cooldown.end());
    }

    QString sqlA = QString::fromUtf8("SELECT * FROM likely_questions ") + selectionFilter(QString(), classLevels.size());
    QVariantList paramsA;
    paramsA << subjectId;
    for (const QString &level : classLevels)
        paramsA << level;
    paramsA << examCategory;
    if (!cooldown.isEmpty()) {
        sqlA += QString::fromUtf8(" AND id NOT IN (%1)").arg(sqlMarks(cooldown.size()));
        for (qint64 id : cooldown)
            paramsA << id;
    }
    if (year) {
        sqlA += QString::fromUtf8(" AND exam_year = ?");
        paramsA << *year;
    }
    sqlA += QString::fromUtf8(" ORDER BY id ASC LIMIT ?");
    paramsA << count;
    auto fresh = co_await AppDatabase::rawQuery(sqlA, paramsA);
    if (!fresh)
        co_return fresh.failure();
    Rows rows = std::move(fresh).value();
    if (rows.size() >= count)
        co_return rows;

    QString sqlB = QString::fromUtf8("SELECT q.* FROM likely_questions q ")
        + selectionFilter(QString::fromUtf8("q."), classLevels.size());
    QVariantList paramsB;
    paramsB << subjectId;
    for (const QString &level : classLevels)
        paramsB << level;
    paramsB << examCategory;
    if (!rows.isEmpty()) {
        sqlB += QString::fromUtf8(" AND q.id NOT IN (%1)").arg(sqlMarks(rows.size()));
        for (const db::Row &row : rows)
            paramsB << row.value(QString::fromUtf8("id"));
    }
    if (year) {
        sqlB += QString::fromUtf8(" AND q.exam_year = ?");
        paramsB << *year;
    }
    sqlB += QString::fromUtf8(" ORDER BY q.id ASC LIMIT ?");
    paramsB << int(count - rows.size());
    const auto topUp = co_await AppDatabase::rawQuery(sqlB, paramsB);
    if (!topUp)
        co_return topUp.failure();
    rows += *topUp;
    std::stable_sort(rows.begin(), rows.end(), [](const db::Row &a, const db::Row &b) {
        return a.value(QString::fromUtf8("id")).toLongLong() < b.value(QString::fromUtf8("id")).toLongLong();
    });
    co_return rows;
}

QCoro::Task<Result<std::optional<PracticeSessionArgs>>> createPracticeSession(PracticeSetupChoices choices)
{
    const QString classLevel = choices.classLevel.value_or(QString());
    const QStringList levels = classLevelsForSelection(classLevel);
    const QString category = examCategoryForClassLevel(classLevel);
    const std::optional<int> year = isExternalExamLevel(classLevel) ? choices.examYear : std::nullopt;

    const auto cooldown = co_await loadCooldownQuestionIds();
    if (!cooldown)
        co_return cooldown.failure();
    logLine(QString::fromUtf8("Cooldown: excluding %1 question(s) answered in the last %2 days")
                .arg(cooldown->size())
                .arg(kCooldownDays));

    QuestionsBySubject bySubject;
    for (qint64 subjectId : choices.selectedSubjectIds) {
        bool found = false;
        const QString name = subjectName(choices.subjects, subjectId, &found);
        if (!found)
            continue;
        auto picked = co_await selectQuestionsForSubject(subjectId, levels, category, choices.questionsPerSubject,
                                                         year, *cooldown);
        if (!picked)
            co_return picked.failure();
        if (picked->isEmpty())
            continue;
        QList<SessionQuestion> questions;
        for (SessionQuestion question : *picked) {
            question.set(QString::fromUtf8("subject_name"), name);
            questions << question;
        }
        bySubject.insert(name, questions);
    }
    if (bySubject.isEmpty())
        co_return std::optional<PracticeSessionArgs>();

    SessionRecord record;
    record.classLevel = classLevel;
    record.examCategory = category;
    record.examYear = year;
    record.totalQuestions = bySubject.totalCount();
    record.hours = choices.hours;
    record.minutes = choices.minutes;
    record.practiceMode = choices.practiceMode;
    record.createdAt = nowIsoLocal();
    record.subjectIds = choices.selectedSubjectIds;
    StoredSession stored;
    // One transaction for the three inserts: a failure leaves no setup
    // without its session, and the start waits for one disk sync, not five.
    std::function<Status(db::Connection &)> work = [&](db::Connection &c) -> Status {
        auto written = storeSession(c, record);
        if (!written)
            return written.failure();
        stored = *written;
        return success();
    };
    if (const Status done = co_await AppDatabase::runInTransaction(work); !done)
        co_return done.failure();

    PracticeSessionArgs args;
    args.classLevel = classLevel;
    args.examCategory = category;
    args.examYear = year;
    args.durationSeconds = choices.hours * 3600 + choices.minutes * 60;
    args.sessionId = stored.id;
    args.startedAt = stored.startedAt;
    args.questionsBySubject = bySubject;
    args.mode = choices.practiceMode == u"practice" ? QString::fromUtf8("study") : QString::fromUtf8("exam");
    co_return std::optional<PracticeSessionArgs>(args);
}

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The columns that make a question the question it is: what it asks, what
// it offers and which answer is right, where it belongs. Two rows that agree
// on them score an answer alike and show it alike.
const char *const kIdentityColumns[] = {"subject_id", "class_level", "exam_category", "exam_year", "question_text",
                                        "option_a", "option_b", "option_c", "option_d", "correct_option"};

bool sameQuestion(const db::Row &stored, const SessionQuestion &question)
{
    if (stored.value(text("uuid")).toString() == question.value(text("uuid")).toString())
        return true;
    // A fresh seed gives the same starter questions, under the same ids, new
    // uuids: a file set aside and made again from the seed still holds the
    // question the learner answered.
    for (const char *column : kIdentityColumns) {
        const QVariant a = stored.value(text(column));
        const QVariant b = question.value(text(column));
        if (a.isNull() != b.isNull() || (!a.isNull() && a.toString() != b.toString()))
            return false;
    }
    return true;
}

// The question's subject, made sure of: a subject whose row was lost comes
// back as a stand-in under the name the session knows it by, and a stand-in
// made before that name was known takes it.
Status keepSubjectInStore(db::Connection &connection, const SessionQuestion &question)
{
    const QVariant subjectId = question.value(text("subject_id"));
    if (subjectId.isNull())
        return success();
    const QString name = question.value(text("subject_name")).toString();
    const auto subject = connection.select(text("SELECT uuid, name FROM subjects WHERE id = ?"), {subjectId});
    if (!subject)
        return subject.failure();
    if (subject->isEmpty()) {
        const Result<bool> added = db::insertStandInSubject(connection, subjectId, name);
        return added ? success() : Status(added.failure());
    }
    if (!name.isEmpty() && db::isStandInUuid(subject->first().value(text("uuid")).toString())
        && subject->first().value(text("name")).toString() != name) {
        return connection.execute(
            text("UPDATE subjects SET name = ? WHERE id = ? AND NOT EXISTS (SELECT 1 FROM subjects WHERE name = ?)"),
            {name, subjectId, name});
    }
    return success();
}

// Whether the store holds this very question under its id. A question whose
// row was lost (a damaged page set aside) comes back from the session's copy,
// in place of the stand-in that kept its answers' place if there is one, and
// its subject with it. An id that now names another question leaves the
// answer nowhere to go.
Result<bool> keepQuestionInStore(db::Connection &connection, const SessionQuestion &question)
{
    const QVariant id = question.value(text("id"));
    const auto stored = connection.select(text("SELECT * FROM likely_questions WHERE id = ?"), {id});
    if (!stored)
        return stored.failure();
    const bool standIn = !stored->isEmpty() && db::isStandInUuid(stored->first().value(text("uuid")).toString());
    const bool held = !stored->isEmpty() && !standIn;
    if (held && !sameQuestion(stored->first(), question))
        return false;
    if (const Status subject = keepSubjectInStore(connection, question); !subject)
        return subject.failure();
    if (held)
        return true;
    db::RowRestorer restorer(connection, text("likely_questions"));
    return restorer.restore(question, standIn ? db::RowRestorer::Existing::Overwritten : db::RowRestorer::Existing::Kept);
}

// Stores a session whose row was lost while it ran, under its own id and
// the time it was first stored with, with a setup made from what the
// question screen held and the subjects of its questions that the store has.
Status storeLostSession(db::Connection &connection, qint64 sessionId, const RunningSessionSetup &setup,
                        const QList<SessionQuestion> &questions, const QString &now)
{
    logLine(text("Practice session %1 is no longer in the store; storing it again").arg(sessionId));
    SessionRecord record;
    record.sessionId = sessionId;
    record.classLevel = setup.classLevel;
    record.examCategory = setup.examCategory;
    record.examYear = setup.examYear;
    record.totalQuestions = int(questions.size());
    record.hours = setup.durationSeconds / 3600;
    record.minutes = setup.durationSeconds % 3600 / 60;
    record.practiceMode = setup.mode == u"study" ? text("practice") : text("exam");
    record.startedAt = setup.startedAt.isEmpty() ? now : setup.startedAt;
    record.createdAt = record.startedAt;
    for (const SessionQuestion &question : questions) {
        const qint64 subjectId = question.value(text("subject_id")).toLongLong();
        if (!record.subjectIds.contains(subjectId))
            record.subjectIds << subjectId;
    }
    if (const auto stored = storeSession(connection, record); !stored)
        return stored.failure();
    return success();
}

// The whole submission on the open connection; runs inside one transaction.
Result<SaveOutcome> writeSubmission(db::Connection &connection, qint64 sessionId,
                                      const QHash<qint64, QString> &answers, const QList<SessionQuestion> &questions,
                                      const std::optional<RunningSessionSetup> &running, const QString &submittedAt)
{
    QVariantList sessionParams;
    sessionParams << sessionId;
    const auto status =
        connection.select(QString::fromUtf8("SELECT status FROM practice_sessions WHERE id = ?"), sessionParams);
    if (!status)
        return status.failure();
    if (status->isEmpty() && !running)
        return Failure{QString::fromUtf8("practice session %1 does not exist").arg(sessionId)};
    if (!status->isEmpty() && status->first().value(QString::fromUtf8("status")).toString() == u"completed")
        return SaveOutcome::AlreadySubmitted;

    // The answered questions are made sure of first, so that a session
    // stored anew links the subjects that came back with them.
    QList<const SessionQuestion *> answered;
    for (const SessionQuestion &question : questions) {
        const qint64 id = question.value(QString::fromUtf8("id")).toLongLong();
        if (!answers.contains(id))
            continue;
        if (running) {
            const auto kept = keepQuestionInStore(connection, question);
            if (!kept)
                return kept.failure();
            if (!*kept) {
                logLine(QString::fromUtf8("The answer to question %1 of session %2 was left out: the question is "
                                          "no longer in the store")
                            .arg(id)
                            .arg(sessionId));
                continue;
            }
        }
        answered << &question;
    }
    if (status->isEmpty()) {
        if (const Status stored = storeLostSession(connection, sessionId, *running, questions, submittedAt); !stored)
            return stored.failure();
    }

    int score = 0;
    for (const SessionQuestion *question : answered) {
        const qint64 id = question->value(QString::fromUtf8("id")).toLongLong();
        const QString answer = answers.value(id);
        // Exact text comparison: "b" is not "B".
        const QVariant correct = question->value(QString::fromUtf8("correct_option"));
        const int isCorrect = (!correct.isNull() && answer == correct.toString()) ? 1 : 0;
        QVariantList params;
        params << sessionId << id << answer << isCorrect;
        const Status inserted = connection.execute(
            QString::fromUtf8("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                              "VALUES (?, ?, ?, ?)"),
            params);
        if (!inserted)
            return inserted.failure();
        score += isCorrect;
    }
    QVariantList params;
    params << score << QString::fromUtf8("completed") << submittedAt << sessionId;
    const Status updated = connection.execute(
        QString::fromUtf8("UPDATE practice_sessions SET score = ?, status = ?, submitted_at = ? WHERE id = ?"), params);
    if (!updated)
        return updated.failure();
    return SaveOutcome::Saved;
}

} // namespace

QCoro::Task<Result<SaveOutcome>> saveAnswersAndScore(qint64 sessionId, QHash<qint64, QString> answers,
                                                       QList<SessionQuestion> questions,
                                                       std::optional<RunningSessionSetup> running)
{
    const QString submittedAt = nowIsoLocal();
    SaveOutcome outcome = SaveOutcome::Saved;
    // A named function object: g++ 12 destroys a capturing lambda that is a
    // temporary inside a co_await expression twice.
    std::function<Status(db::Connection &)> work = [&](db::Connection &connection) -> Status {
        const auto written = writeSubmission(connection, sessionId, answers, questions, running, submittedAt);
        if (!written)
            return written.failure();
        outcome = *written;
        return success();
    };
    const Status done = co_await AppDatabase::runInTransaction(work);
    if (!done) {
        logLine(QString::fromUtf8("Failed to save answers of session %1: ").arg(sessionId) + done.error());
        co_return done.failure();
    }
    co_return outcome;
}

} // namespace tavimo::practice
