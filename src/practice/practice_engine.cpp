#include "practice/practice_engine.h"

#include "database/app_database.h"
#include "database/recovery.h"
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

QCoro::Task<Result<qint64>> currentUserId()
{
    const auto rows = co_await AppDatabase::rawQuery(QString::fromUtf8("SELECT id FROM users WHERE synced = 1 LIMIT 1"));
    if (!rows)
        co_return rows.failure();
    if (rows->isEmpty())
        co_return qint64(1);
    co_return rows->first().value(QString::fromUtf8("id")).toLongLong();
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

    const auto userId = co_await currentUserId();
    if (!userId)
        co_return userId.failure();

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

    const int total = bySubject.totalCount();
    const QList<qint64> subjectIds = choices.selectedSubjectIds;
    const QVariant yearValue = year ? QVariant(*year) : QVariant();
    const qint64 user = *userId;
    qint64 sessionId = 0;
    // One transaction for the three inserts: a failure leaves no setup
    // without its session, and the start waits for one disk sync, not five.
    std::function<Status(db::Connection &)> work = [&](db::Connection &c) -> Status {
        db::ColumnValues setup;
        setup << db::ColumnValues::value_type(QString::fromUtf8("user_id"), user)
              << db::ColumnValues::value_type(QString::fromUtf8("class_level"), classLevel)
              << db::ColumnValues::value_type(QString::fromUtf8("exam_category"), category)
              << db::ColumnValues::value_type(QString::fromUtf8("exam_year"), yearValue)
              << db::ColumnValues::value_type(QString::fromUtf8("num_questions"), total)
              << db::ColumnValues::value_type(QString::fromUtf8("hours"), choices.hours)
              << db::ColumnValues::value_type(QString::fromUtf8("minutes"), choices.minutes)
              << db::ColumnValues::value_type(QString::fromUtf8("practice_mode"), choices.practiceMode)
              << db::ColumnValues::value_type(QString::fromUtf8("created_at"), nowIsoLocal());
        const auto setupId = insertRow(c, QString::fromUtf8("practice_setups"), setup);
        if (!setupId)
            return setupId.failure();
        for (qint64 subjectId : subjectIds) {
            db::ColumnValues link;
            link << db::ColumnValues::value_type(QString::fromUtf8("setup_id"), *setupId)
                 << db::ColumnValues::value_type(QString::fromUtf8("subject_id"), subjectId);
            if (const auto linked = insertRow(c, QString::fromUtf8("practice_setup_subjects"), link); !linked)
                return linked.failure();
        }
        db::ColumnValues session;
        session << db::ColumnValues::value_type(QString::fromUtf8("user_id"), user)
                << db::ColumnValues::value_type(QString::fromUtf8("setup_id"), *setupId)
                << db::ColumnValues::value_type(QString::fromUtf8("started_at"), nowIsoLocal())
                << db::ColumnValues::value_type(QString::fromUtf8("total_questions"), total)
                << db::ColumnValues::value_type(QString::fromUtf8("score"), 0)
                << db::ColumnValues::value_type(QString::fromUtf8("status"), QString::fromUtf8("in_progress"));
        const auto inserted = insertRow(c, QString::fromUtf8("practice_sessions"), session);
        if (!inserted)
            return inserted.failure();
        sessionId = *inserted;
        return success();
    };
    if (const Status stored = co_await AppDatabase::runInTransaction(work); !stored)
        co_return stored.failure();

    PracticeSessionArgs args;
    args.classLevel = classLevel;
    args.examCategory = category;
    args.examYear = year;
    args.durationSeconds = choices.hours * 3600 + choices.minutes * 60;
    args.sessionId = sessionId;
    args.questionsBySubject = bySubject;
    args.mode = choices.practiceMode == u"practice" ? QString::fromUtf8("study") : QString::fromUtf8("exam");
    co_return std::optional<PracticeSessionArgs>(args);
}

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Whether the store holds this very question under its id. A question whose
// row was lost (a damaged page set aside) comes back from the session's copy,
// its subject as a plain stand-in when that was lost too, until the next
// download brings the real ones. An id that now names another question, or a
// subject whose name another id holds, leaves the answer nowhere to go.
Result<bool> keepQuestionInStore(db::Connection &connection, const SessionQuestion &question)
{
    const QVariant id = question.value(text("id"));
    const auto stored = connection.select(text("SELECT uuid FROM likely_questions WHERE id = ?"), {id});
    if (!stored)
        return stored.failure();
    if (!stored->isEmpty())
        return stored->first().value(text("uuid")).toString() == question.value(text("uuid")).toString();

    const QVariant subjectId = question.value(text("subject_id"));
    const auto subject = connection.select(text("SELECT id FROM subjects WHERE id = ?"), {subjectId});
    if (!subject)
        return subject.failure();
    if (subject->isEmpty() && !subjectId.isNull()) {
        const Result<bool> added =
            db::insertStandInSubject(connection, subjectId, question.value(text("subject_name")).toString());
        if (!added || !*added)
            return added;
    }

    const auto info = connection.select(text("PRAGMA table_info(likely_questions)"));
    if (!info)
        return info.failure();
    QStringList columns;
    QVariantList values;
    for (const db::Row &column : *info) {
        const QString name = column.value(text("name")).toString();
        if (question.contains(name)) {
            columns << name;
            values << question.value(name);
        }
    }
    const Status added = connection.execute(text("INSERT OR IGNORE INTO likely_questions (%1) VALUES (%2)")
                                                .arg(columns.join(text(", ")), sqlMarks(columns.size())),
                                            values);
    if (!added)
        return added.failure();
    return connection.changes() > 0;
}

// Stores a session whose row was lost while it ran, under its own id, with a
// setup made from what the question screen held and the subjects of its
// questions that the store has.
Status storeLostSession(db::Connection &connection, qint64 sessionId, const RunningSessionSetup &setup,
                        const QList<SessionQuestion> &questions, const QString &now)
{
    logLine(text("Practice session %1 is no longer in the store; storing it again").arg(sessionId));
    const auto users = connection.select(text("SELECT id FROM users WHERE synced = 1 LIMIT 1"));
    if (!users)
        return users.failure();
    const qint64 user = users->isEmpty() ? 1 : users->first().value(text("id")).toLongLong();
    const QString startedAt = setup.startedAt.isEmpty() ? now : setup.startedAt;
    const auto total = int(questions.size());

    db::ColumnValues values;
    values << db::ColumnValues::value_type(text("user_id"), user)
           << db::ColumnValues::value_type(text("class_level"), setup.classLevel)
           << db::ColumnValues::value_type(text("exam_category"), setup.examCategory)
           << db::ColumnValues::value_type(text("exam_year"), setup.examYear ? QVariant(*setup.examYear) : QVariant())
           << db::ColumnValues::value_type(text("num_questions"), total)
           << db::ColumnValues::value_type(text("hours"), setup.durationSeconds / 3600)
           << db::ColumnValues::value_type(text("minutes"), setup.durationSeconds % 3600 / 60)
           << db::ColumnValues::value_type(text("practice_mode"),
                                           setup.mode == u"study" ? text("practice") : text("exam"))
           << db::ColumnValues::value_type(text("created_at"), startedAt);
    const auto setupId = insertRow(connection, text("practice_setups"), values);
    if (!setupId)
        return setupId.failure();

    QList<qint64> subjectIds;
    for (const SessionQuestion &question : questions) {
        const qint64 subjectId = question.value(text("subject_id")).toLongLong();
        if (!subjectIds.contains(subjectId))
            subjectIds << subjectId;
    }
    for (qint64 subjectId : subjectIds) {
        const Status linked = connection.execute(
            text("INSERT INTO practice_setup_subjects (setup_id, subject_id) SELECT ?, id FROM subjects WHERE id = ?"),
            {*setupId, subjectId});
        if (!linked)
            return linked;
    }

    db::ColumnValues session;
    session << db::ColumnValues::value_type(text("id"), sessionId)
            << db::ColumnValues::value_type(text("user_id"), user)
            << db::ColumnValues::value_type(text("setup_id"), *setupId)
            << db::ColumnValues::value_type(text("started_at"), startedAt)
            << db::ColumnValues::value_type(text("total_questions"), total)
            << db::ColumnValues::value_type(text("score"), 0)
            << db::ColumnValues::value_type(text("status"), text("in_progress"));
    if (const auto inserted = insertRow(connection, text("practice_sessions"), session); !inserted)
        return inserted.failure();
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
