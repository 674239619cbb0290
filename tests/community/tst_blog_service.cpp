/*
 * Runs the blog client against a fake HTTP backend and checks both what goes out and what comes
 * back. A table-driven test registers a reply for a route, awaits one fetch, then compares the
 * result and the recorded request. Posts report a failure as an error text; categories have no
 * error channel and fall back to an empty list. Rows slower than a deadline shrink the deadline
 * scale before the fetch, so that a time-out takes a fraction of a second.
 */
#include "community/blog_service.h"
#include "community_test_case.h"

#include <QJsonArray>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {
const QString kPosts = QStringLiteral("/v1/blog/posts");
const QString kCategories = QStringLiteral("/v1/blog/categories");

// The page numbers do not follow the count: last_page is 2 even for 15 posts, which lets a test
// tell a value read from the body from the default of 1.
QJsonObject pageOf(int count)
{
    QJsonArray data;
    for (int i = 1; i <= count; ++i)
        data << QJsonObject{{"id", i}, {"title", QStringLiteral("Post %1").arg(i)}};
    return QJsonObject{{"data", data}, {"current_page", 1}, {"last_page", 2}, {"total", 20}, {"per_page", 10}};
}
} // namespace

// The counts of 1 and requests().first() below rely on a row starting with an empty request record
// in the backend.
class TestBlogService : public CommunityTestCase {
    Q_OBJECT

private slots:
    void postsQueryParameters_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search"); // "<none>" for no argument
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("query");
        QTest::newRow("page only") << 1 << "<none>" << "<none>" << "page=1";
        QTest::newRow("empty texts are not sent") << 1 << "" << "" << "page=1";
        // Queries are compared as raw encoded text, so the order (page, search, category) and the
        // plus sign for a blank are part of the expectation.
        QTest::newRow("two words and a category") << 2 << "past questions" << "Exam Update"
                                                  << "page=2&search=past+questions&category=Exam+Update";
        QTest::newRow("category case kept") << 3 << "<none>" << "JAMB" << "page=3&category=JAMB";
        // Unescaped, the plus would read as a blank and &c=d would start a parameter of its own;
        // hence %2B, %26 and %3D.
        QTest::newRow("reserved characters escaped") << 1 << "a+b&c=d" << "<none>" << "page=1&search=a%2Bb%26c%3Dd";
    }
    void postsQueryParameters()
    {
        QFETCH(int, page);
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(QString, query);
        // Keeps a missing argument apart from an empty one: the marker becomes nullopt, while ""
        // stays an optional that holds an empty text.
        const auto given = [](const QString &text) {
            return text == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(text);
        };
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(1)));
        // The service is a temporary that lives to the end of this statement, so the await has to
        // stay inside it.
        const auto result = await(BlogService(w->backend.baseUrl()).fetchPosts(page, given(search), given(category)));
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QCOMPARE(w->backend.count("GET", kPosts), 1);
        const FakeBackend::Request request = w->backend.requests().first();
        QCOMPARE(request.query, query);
        // Public content: a JSON content type and nothing else of ours.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!request.headers.contains("authorization"));
        QVERIFY(!request.headers.contains("accept"));
    }

    void postsAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("posts"); // -1: the call fails
        QTest::addColumn<QString>("error");
        QTest::newRow("a page") << 200 << QJsonDocument(pageOf(15)).toJson() << 0 << 15 << "";
        // An object without data is an empty page, not a failure; both page numbers then come out
        // as 1.
        QTest::newRow("no data") << 200 << QByteArray("{}") << 0 << 0 << "";
        QTest::newRow("status 500") << 500 << QByteArray("{}") << 0 << -1 << "Failed to load posts: 500";
        // The body is a good page, yet the call fails: success means status 200 here, not the
        // whole 2xx range.
        QTest::newRow("status 201") << 201 << QJsonDocument(pageOf(1)).toJson() << 0 << -1 << "Failed to load posts: 201";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0 << -1 << "not JSON";
        QTest::newRow("an array") << 200 << QByteArray("[]") << 0 << -1 << "expected an object";
        // One unreadable tag spoils the whole page: the good post 1 is not returned on its own.
        QTest::newRow("one bad post") << 200 << QByteArray(R"({"data":[{"id":1},{"id":2,"tags":[3]}]})") << 0 << -1
                                      << "tag 0";
        QTest::newRow("slower than 15 s") << 200 << QJsonDocument(pageOf(1)).toJson() << 16000 << -1 << "timed out";
    }
    void postsAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(int, posts);
        QFETCH(QString, error);
        // Only a row about slowness shrinks the deadline a hundredfold (15 s
        // become 150 ms); the others keep the real one, so a busy machine
        // cannot turn a prompt answer into a time-out.
        if (delayMs > 0)
            account::setDeadlineScale(0.01);
        // The slow row waits 16000 / 100 + 50 = 210 ms against a deadline of 150 ms; the extra 50
        // ms widen the gap. Rows without a delay stay at 0.
        w->backend.on("GET", kPosts, FakeBackend::raw(status, body, std::chrono::milliseconds(delayMs / 100 + (delayMs ? 50 : 0))));
        const auto result = await(BlogService(w->backend.baseUrl()).fetchPosts(1));
        QCOMPARE(result.ok(), posts >= 0);
        if (posts >= 0) {
            QCOMPARE(result->posts.size(), posts);
            QCOMPARE(result->currentPage, 1);
            // The row with no posts is the one whose body is an empty object, so it expects the
            // default 1 instead of 2.
            QCOMPARE(result->lastPage, posts ? 2 : 1);
        } else {
            QVERIFY2(result.error().startsWith("Error fetching posts: "), qPrintable(result.error()));
            QVERIFY2(result.error().contains(error), qPrintable(result.error()));
        }
        // The service itself logs nothing; its callers do.
        QCOMPARE(w->env.log.lines(), QStringList());
    }

    void aSlowPostsAnswerWithinTheDeadlineSucceeds()
    {
        // The deadline is the whole 15 s, not a short inactivity limit.
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(2), 400ms));
        QVERIFY(await(BlogService(w->backend.baseUrl()).fetchPosts(1)).ok());
    }

    void unreachableHostFailsTheFetch()
    {
        const auto result = await(BlogService(FakeBackend::unreachableBaseUrl()).fetchPosts(1));
        QVERIFY(!result.ok());
        QVERIFY(result.error().startsWith("Error fetching posts: "));
    }

    void categories_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("texts and numbers") << 200 << QByteArray(R"(["jamb", 2026, "exam update", 1.5])") << 0
                                           << QStringList{"jamb", "2026", "exam update", "1.5"};
        QTest::newRow("empty array") << 200 << QByteArray("[]") << 0 << QStringList();
        // Unlike posts, categories are expected as a bare array; a list wrapped in data gives
        // nothing.
        QTest::newRow("an object") << 200 << QByteArray(R"({"data":["jamb"]})") << 0 << QStringList();
        QTest::newRow("not JSON") << 200 << QByteArray("jamb,waec") << 0 << QStringList();
        // The body is a good list, so the empty result shows that the status decides.
        QTest::newRow("status 404") << 404 << QByteArray(R"(["jamb"])") << 0 << QStringList();
        QTest::newRow("slower than 10 s") << 200 << QByteArray(R"(["jamb"])") << 20000 << QStringList();
        QTest::newRow("within 10 s") << 200 << QByteArray(R"(["jamb"])") << 400 << QStringList{"jamb"};
    }
    void categories()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QStringList, names);
        // An answer later than the deadline is played a hundredfold faster
        // against a deadline shrunk alike (10 s become 100 ms); every other
        // answer meets the real deadline.
        const bool late = delayMs > 10000;
        if (late)
            account::setDeadlineScale(0.01);
        // The late row plays 20000 / 100 = 200 ms against a deadline of 100 ms; the 400 ms row
        // waits its real 400 ms against the full 10 s.
        w->backend.on("GET", kCategories,
                      FakeBackend::raw(status, body, std::chrono::milliseconds(late ? delayMs / 100 : delayMs)));
        QCOMPARE(await(BlogService(w->backend.baseUrl()).fetchCategories()), names);
        const FakeBackend::Request request = w->backend.requests().first();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!request.headers.contains("authorization"));
        // With no error and no log line, a caller cannot tell a failed fetch from a server without
        // categories.
        QCOMPARE(w->env.log.lines(), QStringList());
    }
};

// A core application is enough: network replies need an event loop, but no window or display.
QTEST_GUILESS_MAIN(TestBlogService)
#include "tst_blog_service.moc"
