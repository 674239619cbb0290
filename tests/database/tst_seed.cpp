/*
 * Checks the starter questions twice: first as the lists that seedGroups() returns, then as the
 * rows that opening a database puts into likely_questions and subjects. The list test walks the
 * groups in order and gathers totals across them, and the stored rows are later counted against
 * the same 361. The database tests each build their own TestEnv and open the database before
 * querying, since opening is what triggers the seeding. The failure test depends on closing and
 * reopening, because a seed that went wrong is only tried again at the next opening.
 */
#include "database/app_database.h"
#include "database/seed.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::db;
using tavimo::test::countOf;
using tavimo::test::TestEnv;

namespace {

// Characters a starter text may hold beyond printable ASCII. TeX, HTML and
// money in dollars would be misread by the question view, so "$", "\", "{",
// "}", "<", ">" and "&" are out.
const QString kExtraCharacters = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹⁻₀₁₂₃₄₅₆₇₈₉×÷√πθ°½¾¼≤≥≠≈→₦−·");

// Returns the first character that is not allowed, or an empty string when the text may be used.
// It looks at UTF-16 units, so a character stored as a surrogate pair is refused at its first
// half, and tabs and line breaks are refused because they lie below 0x20.
QString badCharacter(const QString &text)
{
    for (const QChar c : text) {
        const bool ascii = c.unicode() >= 0x20 && c.unicode() < 0x7f && !QStringLiteral("$\\{}<>&").contains(c);
        if (!ascii && !kExtraCharacters.contains(c))
            return QString(c);
    }
    return {};
}

} // namespace

class TestSeed : public QObject {
    Q_OBJECT

private slots:
    void listsHaveTheirCountsAndForm()
    {
        // One size per group, in the order seedGroups() returns them: 12 × 15 + 5 × 30 + 31 = 361.
        // A group that is added or moved has to change here at the same position, and in the row
        // totals below and in the database tests.
        const QList<int> expected = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 30, 30, 30, 30, 30, 31};
        const auto groups = seedGroups();
        QCOMPARE(int(groups.size()), expected.size());
        int rows = 0;
        // Holds addresses, not texts: two groups that use the same array count its questions once
        // here, while rows counts them for each group.
        QSet<const seed::SeedQuestion *> distinct;
        QMap<int, int> gapRuns; // underscore run length -> question texts
        int gapsOutsideEnglishAndPhysics = 0;
        int withQuotes = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const SeedGroup &group = groups[g];
            QCOMPARE(int(group.questions.size()), expected.at(int(g)));
            rows += int(group.questions.size());
            int letters[4] = {0, 0, 0, 0};
            QSet<QString> texts;
            // Has to be read before the loop below inserts this group's own addresses, otherwise
            // each group that has questions would look already seen.
            const bool seen = distinct.contains(group.questions.data());
            for (const seed::SeedQuestion &q : group.questions) {
                distinct.insert(&q);
                const QString text = QString::fromUtf8(q.q);
                const QString where = QStringLiteral("%1 %2: %3").arg(group.subject, group.classLevel, text);
                QVERIFY2(!texts.contains(text), qPrintable("duplicate: " + where));
                texts.insert(text);
                // Lengths are counted in UTF-16 units, not in UTF-8 bytes, so "√" counts as one.
                QVERIFY2(text.size() <= 79, qPrintable(where));
                for (const char *option : {q.a, q.b, q.c, q.d}) {
                    const QString o = QString::fromUtf8(option);
                    QVERIFY2(!o.isEmpty() && o.size() <= 40 && !o.contains('_') && badCharacter(o).isEmpty(), qPrintable(where + " / " + o));
                }
                const QString exp = QString::fromUtf8(q.exp);
                QVERIFY2(!exp.isEmpty() && exp.size() <= 78 && exp.endsWith('.') && !exp.contains('_'), qPrintable(where + " / " + exp));
                QVERIFY2(badCharacter(text).isEmpty() && badCharacter(exp).isEmpty(), qPrintable(where));
                const QString correct = QString::fromUtf8(q.correct);
                // Guards the next line as well: QVERIFY2 leaves the method on failure, so the
                // letter gives an index from 0 ("A") to 3 ("D") into letters.
                QVERIFY2(correct.size() == 1 && correct >= "A" && correct <= "D", qPrintable(where));
                ++letters[correct.at(0).unicode() - 'A'];
                if (text.contains('"') || exp.contains('"'))
                    ++withQuotes;
                // The form checks above run for a shared list each time it turns up, but its gaps
                // are counted once, so the gap totals refer to distinct questions.
                if (seen)
                    continue;
                static const QRegularExpression runs(QStringLiteral("_+"));
                int runsHere = 0;
                for (auto it = runs.globalMatch(text); it.hasNext();) {
                    ++gapRuns[int(it.next().capturedLength())];
                    ++runsHere;
                }
                // A question has at most one gap, which is why gapRuns can count runs and still
                // mean question texts.
                QVERIFY2(runsHere <= 1, qPrintable(where));
                const QString subject = QString::fromUtf8(group.subject);
                if (runsHere && subject != "English Language" && subject != "Physics")
                    ++gapsOutsideEnglishAndPhysics;
            }
            // The keys spread over all four letters.
            for (int n : letters)
                QVERIFY2(n >= int(group.questions.size()) / 6, group.subject);
        }
        // 361 rows from 331 distinct questions leave 30 rows that come from a list used a second
        // time.
        QCOMPARE(rows, 361);
        QCOMPARE(distinct.size(), 331);
        // 24 questions have a gap of three underscores, one has four and one has six. Changing the
        // length of a single gap moves a count from one key to another and fails here.
        QCOMPARE(gapRuns, (QMap<int, int>{{3, 24}, {4, 1}, {6, 1}}));
        QCOMPARE(gapsOutsideEnglishAndPhysics, 0);
        // The double quote is allowed by badCharacter; this makes sure that the lists really
        // contain some, so that storing them is exercised too.
        QVERIFY(withQuotes > 0);
    }

    // Opens a new database and compares what was stored with the list totals, then looks at the
    // rows that come from the shared list.
    void seedingStoresEveryRowOnce()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // With ten subjects sorted by sort_order, the last one having 9 fits a numbering that
        // starts at 0.
        const auto subjects = QCoro::waitFor(AppDatabase::rawQuery(
            "SELECT name, code, category, sort_order, is_active, synced FROM subjects ORDER BY sort_order"));
        QCOMPARE(subjects->size(), 10);
        QCOMPARE(subjects->first().value("name").toString(), QStringLiteral("Basic Science"));
        QCOMPARE(subjects->last().value("code").toString(), QStringLiteral("PHY"));
        QCOMPARE(subjects->last().value("sort_order").toInt(), 9);

        // In SQLite a comparison yields 1 or 0, so sum() counts the rows that meet it. A NULL in
        // one of the compared columns never adds 1, so plain reaches 361 only if every row meets
        // all the conditions.
        const auto summary = QCoro::waitFor(AppDatabase::rawQuery(
            "SELECT count(*) AS n, count(DISTINCT uuid) AS uuids, sum(difficulty = 'medium' AND is_active = 1 AND "
            "synced = 1 AND created_at = updated_at AND instruction IS NULL AND question_image IS NULL) AS plain, "
            "sum(exam_year IS NULL) AS no_year FROM likely_questions"));
        const Row s = summary->first();
        QCOMPARE(s.value("n").toInt(), 361);
        QCOMPARE(s.value("uuids").toInt(), 361);
        QCOMPARE(s.value("plain").toInt(), 361);
        QCOMPARE(s.value("no_year").toInt(), 180);
        const auto neco = QCoro::waitFor(AppDatabase::rawQuery(
            "SELECT count(*) AS n FROM likely_questions q JOIN subjects s ON s.id = q.subject_id "
            "WHERE s.name = 'English Language' AND q.exam_category = 'neco' AND q.exam_year = 2023"));
        QCOMPARE(neco->first().value("n").toInt(), 31);
        // Pairs each jss3 row with the ss3 row of the same text and subject. Texts do not repeat
        // within a group, so the 30 shared questions give 30 pairs.
        const auto twice = QCoro::waitFor(AppDatabase::rawQuery(
            "SELECT count(*) AS n FROM likely_questions a JOIN likely_questions b ON a.question_text = b.question_text "
            "AND a.class_level = 'jss3' AND b.class_level = 'ss3' AND a.subject_id = b.subject_id AND a.id <> b.id"));
        QCOMPARE(twice->first().value("n").toInt(), 30);
    }

    // Makes the seeding fail partway, then checks that subjects and questions are both rolled
    // back, that the database still opens, and that a later opening stores the full set.
    void aFailedSeedLeavesNothingAndSeedsAgainNextTime()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        // The subjects must be emptied too, because their presence makes the seed skip its work.
        // The trigger is stored in the database, so it is still there after the reopening, and it
        // stops only inserts of one class level, so other rows can go in before the failure.
        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute(
            "DELETE FROM likely_questions; DELETE FROM subjects;"
            "CREATE TRIGGER fail_seed BEFORE INSERT ON likely_questions WHEN NEW.class_level = 'neco' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")).ok());
        AppDatabase::closeDatabase();
        env.log.clear();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok()); // a seed failure does not fail the opening
        QVERIFY(env.log.contains("Error seeding database: disk full"));
        QVERIFY(env.log.contains("Seed step failed: disk full"));
        QCOMPARE(countOf("SELECT count(*) FROM subjects"), 0);
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), 0);

        QVERIFY(QCoro::waitFor(AppDatabase::rawExecute("DROP TRIGGER fail_seed")).ok());
        // Seeding is attempted on opening, so dropping the trigger is not enough: the open
        // connection has to be closed first.
        AppDatabase::closeDatabase();
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        QCOMPARE(countOf("SELECT count(*) FROM subjects"), 10);
        QCOMPARE(countOf("SELECT count(*) FROM likely_questions"), 361);
        // Subjects present: the seed leaves the database alone.
        auto *c = QCoro::waitFor(AppDatabase::getDatabase()).value();
        // Cleared so that the message checked below can only come from the direct call to
        // seedDatabase.
        env.log.clear();
        QVERIFY(seedDatabase(*c).ok());
        QVERIFY(env.log.contains("Database already seeded, skipping"));
    }
};

QTEST_GUILESS_MAIN(TestSeed)
#include "tst_seed.moc"
