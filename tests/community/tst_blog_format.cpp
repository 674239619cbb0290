/*
 * Checks the texts, colours and icon names that a blog post's raw fields are turned into: markup
 * stripped to plain text, a time told as its distance from now, a date in English, and a look
 * chosen by category. The larger tests are driven by tables: a method ending in _data fills named
 * rows, and the method it is named after runs once per row and fetches the columns by name.
 * Relative times are measured from the clock of the TestEnv, not from the computer's, so the
 * expected texts hold on any day.
 */
#include "community/blog_format.h"
#include "community/latest_posts_section.h"
#include "support/test_env.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;

class TestBlogFormat : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    // Qt Test calls init and cleanup around every data row as well, so a row does not inherit the
    // environment of the row before it.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void stripHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("paragraph with an encoded ampersand") << "<p>Maths &amp; English</p>" << "Maths & English";
        QTest::newRow("only markup") << "<p><br/></p>" << "";
        QTest::newRow("tag across lines") << "a<span\nclass=\"x\">b</span>" << "ab";
        // The non-breaking spaces at both ends are missing from the expected text because trimming
        // comes after decoding.
        QTest::newRow("entities") << "&nbsp;&quot;q&quot; &#39;a&#39; &apos;b&apos; &lt;i&gt;&nbsp;"
                                  << "\"q\" 'a' 'b' <i>";
        // Tags are removed before entities are decoded. In the other order the decoded b tags
        // would be stripped too and just the word would remain.
        QTest::newRow("encoded tag stays visible") << "&lt;b&gt;bold&lt;/b&gt;" << "<b>bold</b>";
        // Decoding the ampersand first yields an encoded less-than sign, which is then decoded in
        // its turn, so two levels of encoding are undone.
        QTest::newRow("double-encoded sign ends plain") << "1 &amp;lt; 2" << "1 < 2";
        QTest::newRow("other entities untouched") << "&copy; 2026" << "&copy; 2026";
        QTest::newRow("trimmed") << "  <p> hi </p>\n" << "hi";
    }
    void stripHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        // Qualified because this method has the same name and would be found first.
        QCOMPARE(community::stripHtml(html), plain);
    }

    void formatRelativeTime_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        const qint64 m = 60, h = 3600, d = 86400;
        // The LL is needed: a table row accepts the exact type of its column, here qint64, and a
        // plain int would be refused at run time.
        QTest::newRow("30 s") << 30LL << "Just now";
        QTest::newRow("59 s") << 59LL << "Just now";
        QTest::newRow("1 min") << m << "1 min ago";
        QTest::newRow("59 min") << 59 * m << "59 min ago";
        QTest::newRow("1 h") << h << "1 hour ago";
        // Units are cut, not rounded: 3600 + 3540 = 7140 seconds is 1 whole hour.
        QTest::newRow("1 h 59 min") << h + 59 * m << "1 hour ago";
        QTest::newRow("2 h") << 2 * h << "2 hours ago";
        QTest::newRow("23 h 59 min") << 23 * h + 59 * m << "23 hours ago";
        // Yesterday means one whole day of elapsed time, 24 h up to just under 48 h, whatever the
        // calendar date.
        QTest::newRow("24 h") << 24 * h << "Yesterday";
        QTest::newRow("47 h") << 47 * h << "Yesterday";
        QTest::newRow("48 h") << 48 * h << "2 days ago";
        QTest::newRow("6 d 23 h") << 6 * d + 23 * h << "6 days ago";
        // From seven whole days on the date itself is shown. The test clock stands on Jun 15,
        // 2026, so seven days earlier is Jun 8.
        QTest::newRow("7 d") << 7 * d << "Jun 8, 2026";
        QTest::newRow("30 s ahead") << -30LL << "Just now";
        // A time ahead of the clock keeps its minus sign in the count, unless the gap is under a
        // minute.
        QTest::newRow("5 min ahead") << -5 * m << "-5 min ago";
        // The singular form belongs to a count of exactly 1, so -1 takes the plural; for the same
        // reason a day ahead is not Yesterday.
        QTest::newRow("1 h ahead") << -h << "-1 hours ago";
        QTest::newRow("a day ahead") << -d << "-1 days ago";
        // The switch to a date looks for 7 or more, which -10 does not reach.
        QTest::newRow("ten days ahead") << -10 * d << "-10 days ago";
    }
    void formatRelativeTime()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QCOMPARE(community::formatRelativeTime(env->clock->time.addSecs(-secondsAgo)), text);
    }

    void relativeTimeOfAUtcDateCountsTheRealGap()
    {
        // The same instant two hours back, but held in UTC. Comparing clock digits instead of
        // instants would be off by the local zone's offset.
        const QDateTime utc = env->clock->time.toUTC().addSecs(-2 * 3600);
        QCOMPARE(community::formatRelativeTime(utc), QStringLiteral("2 hours ago"));
    }

    void blogDateUsesTheDatesOwnCalendarInEnglish()
    {
        QCOMPARE(formatBlogDate(QDateTime(QDate(2025, 3, 5), QTime(23, 30))), QStringLiteral("Mar 5, 2025"));
        // At 23:30 UTC a zone east of Greenwich may already have Jan 1, 2026, so converting to
        // local time first could show the wrong day.
        QCOMPARE(formatBlogDate(QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC)), QStringLiteral("Dec 31, 2025"));
    }

    void categoryColours_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QColor>("blogList");
        QTest::addColumn<QColor>("latest");
        QTest::newRow("jamb") << "jamb" << QColor("#673AB7") << QColor("#673AB7");
        QTest::newRow("JAMB in capitals") << "JAMB" << QColor("#673AB7") << QColor("#673AB7");
        // The blog list and the latest posts have palettes of their own: waec, neco, post-utme and
        // exam update differ, and so do the fallback colours.
        QTest::newRow("waec") << "waec" << QColor("#F57C00") << QColor("#FF9800");
        QTest::newRow("neco") << "Neco" << QColor("#388E3C") << QColor("#4CAF50");
        QTest::newRow("post-utme") << "post-utme" << QColor("#1976D2") << QColor("#2196F3");
        QTest::newRow("announcement") << "announcement" << QColor("#9C27B0") << QColor("#9C27B0");
        QTest::newRow("event") << "event" << QColor("#009688") << QColor("#009688");
        QTest::newRow("exam update") << "Exam Update" << QColor("#D32F2F") << QColor("#F44336");
        // Matching ignores case but not punctuation, so an underscore for the hyphen gives the
        // fallback, as an unknown or empty category does.
        QTest::newRow("underscore matches nothing") << "post_utme" << QColor("#673AB7") << QColor("#9C27B0");
        QTest::newRow("other") << "scholarships" << QColor("#673AB7") << QColor("#9C27B0");
        QTest::newRow("empty") << "" << QColor("#673AB7") << QColor("#9C27B0");
    }
    void categoryColours()
    {
        QFETCH(QString, category);
        QFETCH(QColor, blogList);
        QFETCH(QColor, latest);
        QCOMPARE(blogCategoryColor(category), blogList);
        QCOMPARE(latestPostCategoryColor(category), latest);
    }

    void categoryIcons_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("banner");
        QTest::newRow("jamb in capitals") << "JAMB" << "outlined/school" << "outlined/school";
        QTest::newRow("waec") << "waec" << "outlined/assignment" << "outlined/assignment";
        QTest::newRow("neco") << "neco" << "outlined/menu_book" << "outlined/menu_book";
        QTest::newRow("post-utme") << "Post-UTME" << "outlined/account_balance" << "outlined/account_balance";
        // The banner has icons for the four examinations alone; announcement, event and exam
        // update get its fallback.
        QTest::newRow("announcement") << "announcement" << "outlined/campaign" << "outlined/article";
        QTest::newRow("event") << "event" << "outlined/event" << "outlined/article";
        QTest::newRow("exam update") << "exam update" << "outlined/update" << "outlined/article";
        QTest::newRow("underscore matches nothing") << "post_utme" << "outlined/article" << "outlined/article";
        QTest::newRow("other") << "scholarships" << "outlined/article" << "outlined/article";
    }
    void categoryIcons()
    {
        QFETCH(QString, category);
        QFETCH(QString, card);
        QFETCH(QString, banner);
        QCOMPARE(blogCategoryIcon(category), card);
        QCOMPARE(blogBannerIcon(category), banner);
    }

    void excerptPreviewCutsAfterItsLength()
    {
        const QString full(180, QLatin1Char('e'));
        // The limit is inclusive: 180 characters pass whole, while 181 are cut to 180 and followed
        // by three dots.
        QCOMPARE(excerptPreview(full, 180), full);
        QCOMPARE(excerptPreview(full + "f", 180), full + "...");
        QCOMPARE(excerptPreview(QStringLiteral("<p><br/></p>"), 180), QString());
    }

    void excerptPreviewCutsAfterSixtyCharacters()
    {
        const QString sixty(60, QLatin1Char('a'));
        QCOMPARE(LatestPostsSection::excerptPreview(sixty), sixty);
        QCOMPARE(LatestPostsSection::excerptPreview(sixty + "b"), sixty + "...");
        // The limit counts text without markup. With its tags this string has 67 characters and
        // would otherwise be cut.
        QCOMPARE(LatestPostsSection::excerptPreview("<p>" + sixty + "</p>"), sixty);
        QCOMPARE(LatestPostsSection::excerptPreview(std::nullopt), QString());
        // Underscores turn into blanks and the letter case is left alone.
        QCOMPARE(categoryLabel("Post_UTME_news"), QStringLiteral("Post UTME news"));
    }
};

QTEST_GUILESS_MAIN(TestBlogFormat)
#include "tst_blog_format.moc"
