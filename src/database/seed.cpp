/*
 * Fills an empty database with a starting set of subjects and questions. seedDatabase does nothing
 * when any subject exists; otherwise it runs insertAll inside inTransaction, which stores the
 * subjects, reads back their ids and then stores the questions of each group under the id of its
 * subject. Groups name their subject by text, so the names in kSubjects and kGroups must match
 * exactly. seedSubjects and seedGroups give other code a view of the same tables.
 */
#include "database/seed.h"

#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/logging.h"

#include <QUuid>

namespace tavimo::db {
namespace {

// The position in this list becomes the sort_order, from 0 for Basic Science to 9 for Physics.
// Names and codes must each be unique, as the subjects table demands it.
const SeedSubject kSubjects[] = {
    {"Basic Science", "BSC", "junior"},
    {"Basic Technology", "BTE", "junior"},
    {"Business Studies", "BUS", "junior"},
    {"Social Studies", "SOS", "junior"},
    {"Civic Education", "CIV", "both"},
    {"Mathematics", "MTH", "both"},
    {"English Language", "ENG", "both"},
    {"Biology", "BIO", "senior"},
    {"Chemistry", "CHM", "senior"},
    {"Physics", "PHY", "senior"},
};

// The junior lists of Mathematics and English Language serve the senior
// certificate too, stored a second time under that class and category.
const SeedGroup kGroups[] = {
    {"Basic Science", "jss3", "junior_certificate", std::nullopt, seed::kList01},
    {"Basic Technology", "jss3", "junior_certificate", std::nullopt, seed::kList02},
    {"Business Studies", "jss3", "junior_certificate", std::nullopt, seed::kList03},
    {"Social Studies", "jss3", "junior_certificate", std::nullopt, seed::kList04},
    {"Civic Education", "jss3", "junior_certificate", std::nullopt, seed::kList05},
    {"Mathematics", "jss3", "junior_certificate", std::nullopt, seed::kList06},
    {"English Language", "jss3", "junior_certificate", std::nullopt, seed::kList07},
    {"Mathematics", "ss3", "senior_certificate", std::nullopt, seed::kList06},
    {"English Language", "ss3", "senior_certificate", std::nullopt, seed::kList07},
    {"Biology", "ss3", "senior_certificate", std::nullopt, seed::kList08},
    {"Chemistry", "ss3", "senior_certificate", std::nullopt, seed::kList09},
    {"Physics", "ss3", "senior_certificate", std::nullopt, seed::kList10},
    {"Mathematics", "jamb", "jamb", 2023, seed::kList11},
    {"English Language", "jamb", "jamb", 2023, seed::kList12},
    {"Mathematics", "waec", "waec", 2023, seed::kList13},
    {"English Language", "waec", "waec", 2023, seed::kList14},
    {"Mathematics", "neco", "neco", 2023, seed::kList15},
    {"English Language", "neco", "neco", 2023, seed::kList16},
};

// Gives the plain 36-character form with hyphens; by default QUuid would put braces around it.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Status insertAll(Connection &connection, int *questionCount)
{
    // Taken once, so that all seeded rows carry the same created_at and updated_at.
    const QString now = nowIsoLocal();
    int order = 0;
    for (const SeedSubject &subject : kSubjects) {
        const Status s = connection.execute(
            QStringLiteral("INSERT INTO subjects (uuid, name, code, category, is_active, synced, sort_order, "
                           "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {newUuid(), QString::fromUtf8(subject.name), QString::fromUtf8(subject.code),
             QString::fromUtf8(subject.category), 1, 1, order++, now, now});
        if (!s)
            return s;
    }
    // The ids are given out by the database, so they are read back rather than assumed to run from
    // 1.
    const auto subjects = connection.select(QStringLiteral("SELECT id, name FROM subjects"));
    if (!subjects)
        return subjects.failure();
    // Captures the rows by reference and is used only within this function. The comparison is
    // exact, including case.
    auto findSubjectIdByName = [&](const QString &name) -> std::optional<qint64> {
        for (const Row &row : *subjects) {
            if (row.value(QStringLiteral("name")).toString() == name)
                return row.value(QStringLiteral("id")).toLongLong();
        }
        return std::nullopt;
    };

    const QString insertQuestion = QStringLiteral(
        "INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, exam_year, question_text, "
        "option_a, option_b, option_c, option_d, correct_option, explanation, difficulty, is_active, synced, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int count = 0;
    for (const SeedGroup &group : kGroups) {
        const QString subjectName = QString::fromUtf8(group.subject);
        const auto subjectId = findSubjectIdByName(subjectName);
        // Without this check a misspelled group name would have no id to store its questions
        // under. The failure ends the whole run, not just the group.
        if (!subjectId)
            return Failure{QStringLiteral("Subject ") + subjectName + QStringLiteral(" not found")};
        // An invalid QVariant is bound as null, so the certificate groups have no exam_year while
        // the 2023 groups store 2023.
        const QVariant year = group.examYear ? QVariant(*group.examYear) : QVariant();
        // Values follow the column order of insertQuestion. A list used by two groups is stored as
        // separate rows, each with its own uuid.
        for (const seed::SeedQuestion &q : group.questions) {
            const Status s = connection.execute(
                insertQuestion,
                {newUuid(), *subjectId, QString::fromUtf8(group.classLevel), QString::fromUtf8(group.examCategory),
                 year, QString::fromUtf8(q.q), QString::fromUtf8(q.a), QString::fromUtf8(q.b),
                 QString::fromUtf8(q.c), QString::fromUtf8(q.d), QString::fromUtf8(q.correct),
                 QString::fromUtf8(q.exp), QStringLiteral("medium"), 1, 1, now, now});
            if (!s)
                return s;
            ++count;
        }
    }
    *questionCount = count;
    return success();
}

} // namespace

// The span points into a static array, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const SeedSubject> seedSubjects()
{
    return kSubjects;
}

std::span<const SeedGroup> seedGroups()
{
    return kGroups;
}

// A single subject is enough to count as seeded, even when the table holds fewer subjects than
// kSubjects or no questions exist. The check also keeps a second run from breaking the unique
// names.
Status seedDatabase(Connection &connection)
{
    const auto existing = connection.select(QStringLiteral("SELECT * FROM subjects LIMIT 1"));
    if (!existing) {
        logLine(QStringLiteral("Error seeding database: ") + existing.error());
        return existing.failure();
    }
    if (!existing->isEmpty()) {
        logLine(QStringLiteral("Database already seeded, skipping"));
        return success();
    }
    // insertAll writes the count as its last step, so it stays 0 when anything fails before that.
    int count = 0;
    const Status done = inTransaction(connection, [&count](Connection &c) { return insertAll(c, &count); });
    if (!done) {
        logLine(QStringLiteral("Error seeding database: ") + done.error());
        return done;
    }
    // The number of subjects can come from the array, since success means that each entry was
    // inserted.
    logLine(QStringLiteral("Seeded %1 subjects and %2 questions").arg(std::size(kSubjects)).arg(count));
    return success();
}

} // namespace tavimo::db
