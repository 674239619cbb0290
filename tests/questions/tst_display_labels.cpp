/*
 * Checks the texts shown for exam categories and class levels, and the two helpers that judge and
 * clean instruction texts. The larger checks are pairs of slots: the _data slot fills a table and
 * its partner runs once per row, fetching columns by the same names.
 */
#include "questions/display_labels.h"

#include <QtTest>

using namespace tavimo::questions;

class TestDisplayLabels : public QObject {
    Q_OBJECT
private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("exam");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("shortLevel");
        QTest::newRow("junior") << "junior_certificate" << "Junior Certificate" << "Junior Certificate"
                                << "Junior Certificate";
        QTest::newRow("senior") << "senior_certificate" << "Senior Certificate" << "Senior Certificate"
                                << "Senior Certificate";
        QTest::newRow("jamb") << "jamb" << "JAMB (UTME)" << "JAMB (UTME)" << "JAMB";
        QTest::newRow("waec") << "waec" << "WAEC (WASSCE)" << "WAEC (WASSCE)" << "WAEC";
        QTest::newRow("neco") << "neco" << "NECO (SSCE)" << "NECO (SSCE)" << "NECO";
        QTest::newRow("jss1") << "jss1" << "jss1" << "JSS 1" << "JSS 1";
        QTest::newRow("ss2") << "ss2" << "ss2" << "SS 2" << "SS 2";
        // Lookup is case-sensitive: capital WAEC is unlisted and comes back unchanged, without the
        // (WASSCE).
        QTest::newRow("capitals") << "WAEC" << "WAEC" << "WAEC" << "WAEC";
        // For unlisted values only the short label turns underscores into spaces.
        QTest::newRow("unlisted") << "primary_six" << "primary_six" << "primary_six" << "primary six";
    }
    void labels()
    {
        QFETCH(QString, value);
        QFETCH(QString, exam);
        QFETCH(QString, level);
        QFETCH(QString, shortLevel);
        QCOMPARE(examCategoryLabel(value), exam);
        QCOMPARE(classLevelLabel(value), level);
        QCOMPARE(shortClassLevelLabel(value), shortLevel);
    }

    void shortLabelOfNothingIsEmpty() { QCOMPARE(shortClassLevelLabel(std::nullopt), QString()); }

    void passageDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passage");
        // The text has none of the key words, so length alone decides: more than 100 characters
        // counts as a passage.
        QTest::newRow("100 chars") << QString(100, u'x') << false;
        QTest::newRow("101 chars") << QString(101, u'x') << true;
        QTest::newRow("passage") << "Use the passage below" << true;
        QTest::newRow("Passage") << "Passage 2" << true;
        QTest::newRow("read carefully") << "Please read carefully" << true;
        // Unlike passage, which matches with either first letter, read carefully matches in lower
        // case only.
        QTest::newRow("Read carefully") << "Read carefully" << false;
        QTest::newRow("empty") << "" << false;
    }
    void passageDetection()
    {
        QFETCH(QString, text);
        QFETCH(bool, passage);
        QCOMPARE(isPassageInstruction(text), passage);
    }
    void noInstructionIsNoPassage() { QVERIFY(!isPassageInstruction(std::nullopt)); }

    void cleaning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("p tags") << "<p>First one.</p>\n\n<p>Second &amp; last.</p>"
                                << QStringList{"First one.", "Second & last."};
        // A br is removed without leaving a space or a new paragraph.
        QTest::newRow("br") << "a<br>b" << QStringList{"ab"};
        // Without a lower-case p or br the text passes through whole, tags and entities included.
        QTest::newRow("no p or br") << "<b>Bold</b> &amp; more" << QStringList{"<b>Bold</b> &amp; more"};
        QTest::newRow("capital P") << "<P>x</P>" << QStringList{"<P>x</P>"};
        // The double-encoded sign ends as a plain angle bracket, which needs the ampersand decoded
        // before lt.
        QTest::newRow("entities") << "<p>x&nbsp;y &amp;lt; &gt;</p>" << QStringList{"x y < >"};
        // Text of nothing but space gives no paragraph rather than an empty one.
        QTest::newRow("blank lines") << "\n\n  \n\n" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void cleaning()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, paragraphs);
        QCOMPARE(cleanInstructionHtml(text), paragraphs);
    }
};

QTEST_GUILESS_MAIN(TestDisplayLabels)
#include "tst_display_labels.moc"
