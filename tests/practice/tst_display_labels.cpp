/*
 * Checks the texts shown around a practice question: names for exam categories and class levels,
 * the test that decides whether an instruction is a passage, and the splitting of HTML
 * instructions into plain paragraphs. Each function is called on its own and no state is shared.
 */
#include "practice/display_labels.h"

#include <QtTest>

using namespace tavimo::practice;

class TestDisplayLabels : public QObject {
    Q_OBJECT
private slots:
    void labels()
    {
        QCOMPARE(examCategoryLabel("waec"), QStringLiteral("WAEC (WASSCE)"));
        // The lookup is case-sensitive, and a code it does not know comes back unchanged. That is
        // why "ss2" gets a label as a class level but not as an exam category.
        QCOMPARE(examCategoryLabel("WAEC"), QStringLiteral("WAEC"));
        QCOMPARE(examCategoryLabel("ss2"), QStringLiteral("ss2"));
        QCOMPARE(classLevelLabel("ss2"), QStringLiteral("SS 2"));
        QCOMPARE(classLevelLabel("junior_certificate"), QStringLiteral("Junior Certificate"));
    }

    void passageInstruction_data()
    {
        QTest::addColumn<std::optional<QString>>("instruction");
        QTest::addColumn<bool>("passage");
        QTest::newRow("none") << std::optional<QString>() << false;
        // Length alone makes a passage only above 100 characters, so 100 and 101 mark the two
        // sides of the limit.
        QTest::newRow("100 characters") << std::optional(QString(100, 'a')) << false;
        QTest::newRow("101 characters") << std::optional(QString(101, 'a')) << true;
        QTest::newRow("passage") << std::optional<QString>("Read the passage") << true;
        QTest::newRow("Passage") << std::optional<QString>("Passage I") << true;
        QTest::newRow("read carefully") << std::optional<QString>("Please read carefully") << true;
        // Too short to count by length, and the words "read carefully" match only in lower case,
        // whereas "passage" is accepted with a capital too.
        QTest::newRow("Read carefully") << std::optional<QString>("Read carefully") << false;
    }

    void passageInstruction()
    {
        QFETCH(std::optional<QString>, instruction);
        QFETCH(bool, passage);
        QCOMPARE(isPassageInstruction(instruction), passage);
    }

    void cleanedParagraphs_data()
    {
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("two p paragraphs") << "<p>One</p>\n\n<p>Two</p>" << QStringList{"One", "Two"};
        // A line break tag is removed without leaving a blank or starting a new paragraph.
        QTest::newRow("br joins") << "a<br>b" << QStringList{"ab"};
        // Without a lower-case p or br tag the text is passed through, entities included.
        QTest::newRow("no p or br keeps tags") << "<b>x</b> &amp; y" << QStringList{"<b>x</b> &amp; y"};
        QTest::newRow("capital P not cleaned") << "<P>x</P>" << QStringList{"<P>x</P>"};
        // Tags go first, so the "<" that comes out of the entities is not taken for one.
        // "&amp;lt;" becomes "&lt;" and then "<", and "&nbsp;" adds a second blank.
        QTest::newRow("entities after tags") << "<p>&amp;lt; &nbsp;x</p>" << QStringList{"<  x"};
        QTest::newRow("blank lines only") << "\n\n  \n\n" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void cleanedParagraphs()
    {
        QFETCH(QString, instruction);
        QFETCH(QStringList, paragraphs);
        QCOMPARE(cleanInstructionHtml(instruction), paragraphs);
    }
};

QTEST_MAIN(TestDisplayLabels)
#include "tst_display_labels.moc"
