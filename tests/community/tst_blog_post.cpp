/*
 * Checks how posts and pages of posts are read from JSON and how a post is written back. Rows hold
 * raw JSON text, which is parsed, handed to fromJson and judged by its ok flag; a good post is
 * then compared through toJson as one whole object, so a change in any written field shows up. The
 * helpers build those expected objects from a post made of defaults with one field replaced. The
 * default publication time comes from the clock of the TestEnv, which therefore has to exist
 * before a post is parsed.
 */
#include "community/blog_post.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;

namespace {

// Text that is not a JSON object comes back as an empty object, without an error.
QJsonObject parseObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// toJson of a post that kept every default; its time is the test clock's.
QJsonObject defaults(qint64 id)
{
    // Absent optional texts are written as null, while title, slug and category become empty
    // texts. The time carries no Z because the test clock runs in local time.
    return QJsonObject{{"id", id},
                       {"title", ""},
                       {"slug", ""},
                       {"excerpt", QJsonValue()},
                       {"content", QJsonValue()},
                       {"featured_image_url", QJsonValue()},
                       {"category", ""},
                       {"author_name", QJsonValue()},
                       {"views", 0},
                       {"likes", 0},
                       {"reading_time", 1},
                       {"published_at", "2026-06-15T10:00:00.000"},
                       {"tags", QJsonArray()}};
}

// Takes the object by value, so the caller's copy stays as it was. Inserting an existing key
// replaces its value.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

} // namespace

class TestBlogPost : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    // Built anew for each row. Rows whose date is absent or unreadable expect this environment's
    // clock as the publication time.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void parsesOnePost_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QJsonObject>("expected"); // toJson of the parsed post

        const QByteArray full = R"({"id":12,"title":"JAMB 2026 dates","slug":"jamb-2026","excerpt":"<p>Dates &amp; venues</p>","content":"<p>Body</p>","featured_image_url":"https://img/1.png","category":"jamb","author_name":"Ada","views":340,"likes":12,"reading_time":4,"published_at":"2026-03-05T08:30:00Z","tags":["jamb","dates"]})";
        // The input has whole seconds and toJson writes three decimals, so published_at is the one
        // field whose expected text differs from the input.
        QTest::newRow("every field") << full << true
                                     << with(parseObject(full), "published_at", "2026-03-05T08:30:00.000Z");
        QTest::newRow("only the id") << QByteArray(R"({"id":1})") << true << defaults(1);
        QTest::newRow("every other field null")
            << QByteArray(R"({"id":2,"title":null,"slug":null,"excerpt":null,"content":null,"featured_image_url":null,"category":null,"author_name":null,"views":null,"likes":null,"reading_time":null,"published_at":null,"tags":null})")
            << true << defaults(2);
        // The default of 1 is for a reading time that is absent or null; an explicit 0 is a value
        // like any other.
        QTest::newRow("reading time 0 is kept") << QByteArray(R"({"id":3,"reading_time":0})") << true
                                                << with(defaults(3), "reading_time", 0);
        // Absent and empty must stay apart, since toJson writes null for the one and an empty text
        // for the other.
        QTest::newRow("empty excerpt is kept, not absent") << QByteArray(R"({"id":3,"excerpt":""})") << true
                                                           << with(defaults(3), "excerpt", "");

        // The id is required and must be an integer.
        QTest::newRow("id missing") << QByteArray(R"({"title":"x"})") << false << QJsonObject();
        QTest::newRow("id null") << QByteArray(R"({"id":null})") << false << QJsonObject();
        QTest::newRow("id as text") << QByteArray(R"({"id":"5"})") << false << QJsonObject();
        // JSON has a single number type, so a fraction has to be refused by its value and not by
        // its type.
        QTest::newRow("id a fraction") << QByteArray(R"({"id":5.5})") << false << QJsonObject();

        // A present value of another type fails the post.
        QTest::newRow("title a number") << QByteArray(R"({"id":1,"title":7})") << false << QJsonObject();
        QTest::newRow("excerpt an object") << QByteArray(R"({"id":1,"excerpt":{}})") << false << QJsonObject();
        QTest::newRow("category a boolean") << QByteArray(R"({"id":1,"category":true})") << false << QJsonObject();
        QTest::newRow("likes a fraction") << QByteArray(R"({"id":1,"likes":2.5})") << false << QJsonObject();
        QTest::newRow("views as text") << QByteArray(R"({"id":1,"views":"3"})") << false << QJsonObject();
        QTest::newRow("published_at a number") << QByteArray(R"({"id":1,"published_at":20260101})") << false
                                               << QJsonObject();

        // Publication times: zone kept as UTC, none kept as local, junk is now.
        QTest::newRow("date alone") << QByteArray(R"({"id":1,"published_at":"2025-12-31"})") << true
                                    << with(defaults(1), "published_at", "2025-12-31T00:00:00.000");
        // A blank is accepted in place of the T, and the fraction is cut to milliseconds: .123456
        // becomes .123.
        QTest::newRow("blank separator and long fraction")
            << QByteArray(R"({"id":1,"published_at":"2025-12-31 23:59:58.123456"})") << true
            << with(defaults(1), "published_at", "2025-12-31T23:59:58.123");
        // 00:30 at one hour ahead of UTC is 23:30 of the day before, so even the year changes.
        QTest::newRow("numeric offset gives UTC")
            << QByteArray(R"({"id":1,"published_at":"2026-01-01T00:30:00+01:00"})") << true
            << with(defaults(1), "published_at", "2025-12-31T23:30:00.000Z");
        QTest::newRow("empty date is now") << QByteArray(R"({"id":1,"published_at":""})") << true << defaults(1);
        QTest::newRow("unreadable date is now") << QByteArray(R"({"id":1,"published_at":"last Tuesday"})") << true
                                                << defaults(1);
        // February 30 has the right form but is no date. It falls back to the clock like junk text
        // instead of failing the post.
        QTest::newRow("impossible date is now") << QByteArray(R"({"id":1,"published_at":"2026-02-30T10:00:00"})")
                                                << true << defaults(1);

        // Tags: only an array counts, and then every item must be a text.
        QTest::newRow("tags a text") << QByteArray(R"({"id":1,"tags":"exam"})") << true << defaults(1);
        QTest::newRow("tags an object") << QByteArray(R"({"id":1,"tags":{"a":"b"}})") << true << defaults(1);
        QTest::newRow("tags holding a number") << QByteArray(R"({"id":1,"tags":["a",2]})") << false << QJsonObject();
    }
    void parsesOnePost()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QJsonObject, expected);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // Guards the rows that expect a failure: broken JSON would otherwise become an empty
        // object, lack its id and fail for the wrong reason.
        QVERIFY(document.isObject());
        const auto post = BlogPost::fromJson(document.object());
        QCOMPARE(post.ok(), ok);
        if (ok)
            QCOMPARE(post->toJson(), expected);
        else
            QVERIFY(!post.error().isEmpty());
    }

    void parsesOnePage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("currentPage");
        QTest::addColumn<qint64>("lastPage");

        // Both page numbers start at 1 when the answer leaves them out, and a null counts as left
        // out.
        QTest::newRow("data missing") << QByteArray("{}") << true << QList<qint64>() << qint64(1) << qint64(1);
        QTest::newRow("data null") << QByteArray(R"({"data":null,"current_page":null})") << true << QList<qint64>()
                                   << qint64(1) << qint64(1);
        // The ids are deliberately out of order, so sorting them on the way in would show.
        QTest::newRow("posts in response order")
            << QByteArray(R"({"data":[{"id":9},{"id":3},{"id":5}],"current_page":2,"last_page":4,"total":40,"per_page":10})")
            << true << QList<qint64>{9, 3, 5} << qint64(2) << qint64(4);
        // One bad item fails the whole page; the good post before it is not kept. The empty list
        // and zeros in failing rows are fillers that are not compared.
        QTest::newRow("one bad post fails the page") << QByteArray(R"({"data":[{"id":1},{"id":"2"}]})") << false
                                                     << QList<qint64>() << qint64(0) << qint64(0);
        QTest::newRow("an item that is no object") << QByteArray(R"({"data":[{"id":1},7]})") << false
                                                   << QList<qint64>() << qint64(0) << qint64(0);
        QTest::newRow("data an object") << QByteArray(R"({"data":{"id":1}})") << false << QList<qint64>()
                                        << qint64(0) << qint64(0);
        QTest::newRow("current_page as text") << QByteArray(R"({"data":[],"current_page":"1"})") << false
                                              << QList<qint64>() << qint64(0) << qint64(0);
        // total and per_page are not compared in this test, yet a wrong type in either still fails
        // the page.
        QTest::newRow("total a fraction") << QByteArray(R"({"data":[],"total":1.5})") << false << QList<qint64>()
                                          << qint64(0) << qint64(0);
        QTest::newRow("per_page as text") << QByteArray(R"({"data":[],"per_page":"10"})") << false
                                          << QList<qint64>() << qint64(0) << qint64(0);
    }
    void parsesOnePage()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, currentPage);
        QFETCH(qint64, lastPage);
        const auto page = BlogPostPage::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(page.ok(), ok);
        // A failed result has no page to look into, so the test must leave before the arrow
        // operator is used.
        if (!ok)
            return;
        QList<qint64> got;
        for (const BlogPost &post : page->posts)
            got << post.id;
        QCOMPARE(got, ids);
        QCOMPARE(page->currentPage, currentPage);
        QCOMPARE(page->lastPage, lastPage);
    }

    void aParsedPostWrittenOutReadsBackTheSame()
    {
        // slug, views, content and some others are left out, so the round trip also covers fields
        // that toJson fills with defaults or null.
        const QByteArray text = R"({"id":4,"title":"T","excerpt":"e","category":"waec","likes":3,"reading_time":6,"published_at":"2026-01-02T03:04:05.678Z","tags":["x"]})";
        const auto first = BlogPost::fromJson(parseObject(text));
        QVERIFY(first.ok());
        const auto again = BlogPost::fromJson(first->toJson());
        QVERIFY(again.ok());
        // Compared as JSON, which covers the written fields at once.
        QCOMPARE(again->toJson(), first->toJson());
        // Looks at the date object itself: the zone must survive as UTC, not merely as a Z in the
        // text.
        QCOMPARE(again->publishedAt.timeSpec(), Qt::UTC);
    }
};

// No window is opened here, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestBlogPost)
#include "tst_blog_post.moc"
