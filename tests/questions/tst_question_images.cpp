/*
 * Runs the question picture code from small helpers up to the whole view: file names, local
 * lookup, placeholder colours and token URLs are checked by direct calls, and the network view
 * against local HTTP servers. A typical view test registers replies on a PictureServer, hands the
 * backend address and a token reader to setImageBackend(), builds a view and lets the event loop
 * run until shown() settles. It then inspects the picture, the requests the server recorded and
 * the captured log. The token counter and the image backend are global, so init() and cleanup()
 * reset them around each test.
 */
#include "platform/image_files.h"
#include "questions/image_backend.h"
#include "questions/picture_store.h"
#include "questions/question_images.h"
#include "questions/question_network_image.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::questions;
using Shown = QuestionNetworkImage::Shown;
using tavimo::test::FakeBackend;
using namespace std::chrono_literals;

namespace {

// Counts lookups as they start, not as they finish. Tests use it to prove that no lookup happened,
// and slowThenQuickToken() also branches on it, so it must be zero when a test begins.
int tokenReads = 0;

// The slash and the plus are there on purpose: both change under percent-encoding (tok%2F1%2Bx),
// so a test comparing the received token also checks the encoding.
QCoro::Task<QString> storedToken()
{
    ++tokenReads;
    co_return QString::fromUtf8("tok/1+x");
}

// A lookup that finds nothing still counts as a read, which lets a test tell "asked and got
// nothing" from "never asked".
QCoro::Task<QString> noToken()
{
    ++tokenReads;
    co_return QString();
}

// The first read is slow, every later one quick, so that an earlier lookup
// ends after a later one.
QCoro::Task<QString> slowThenQuickToken()
{
    // The counter goes up before the coroutine suspends. The first call sees 0 and sleeps for 300
    // ms, while a second call made during that sleep already sees 1 and returns at once.
    if (tokenReads++ == 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    co_return QString::fromUtf8("tok");
}

// Builds the picture in memory. A plain colour lets a test recognise which picture arrived from a
// single pixel, and PNG keeps that colour exact because it is lossless.
QByteArray png(const QColor &colour, int side = 4, bool noise = false)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    // Random pixels hardly compress, so the body stays big enough to arrive in parts: 400 by 400
    // pixels at three bytes each is about 480,000 bytes, where a plain fill would shrink to very
    // little.
    if (noise) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pictures are served from the server's root, not under an API prefix.
struct PictureServer : FakeBackend {
    PictureServer() : FakeBackend(QString()) {}
    // With the empty prefix this is the bare origin, to which tests add "/api" for the configured
    // base or a path such as "/q.png" for a picture.
    QString origin() const { return baseUrl(); }
    void route(const QString &path, const QByteArray &body, int status = 200, std::chrono::milliseconds delay = {})
    {
        on("GET", path, picture(body, status, delay));
    }
    // Separate from route() so that a test can still change the reply, for example its stream
    // length or its pause, before registering it with on().
    static Reply picture(const QByteArray &body, int status = 200, std::chrono::milliseconds delay = {})
    {
        Reply reply = raw(status, body, delay);
        // Set whatever the body or status is, so a body that is not a picture cannot be told apart
        // by its content type.
        reply.contentType = "image/png";
        return reply;
    }
};

// Undoes the percent-encoding, so the result compares directly with the raw token. It is empty
// when the parameter is absent.
QString tokenOf(const FakeBackend::Request &request)
{
    return QUrlQuery(request.query).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data supplies the rows for the slot
// it is named after, and init() and cleanup() run around each row, not just around each function.
class TestQuestionImages : public QObject {
    Q_OBJECT
    QTemporaryDir documents;

private slots:
    void initTestCase()
    {
        // Keeps requests to the local servers from being sent through a proxy configured on the
        // machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Points picture lookups at a temporary folder, which lives as long as the test object and
        // is then removed, so the user's own documents are not touched.
        setDocumentsFolder(documents.path());
    }

    void init() { tokenReads = 0; }
    // Runs after a failed test too. Without it the next test would inherit a base address whose
    // server has already been destroyed.
    void cleanup() { setImageBackend({}); }

    // The expected name is what follows the last slash once the query is cut off. It becomes empty
    // if it is "." or "..", or holds a backslash, a colon or a control character.
    void imageFileNameKeepsOnlyASafeLastSegment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("path") << "a/b/c.png" << "c.png";
        QTest::newRow("bare name") << "c.png" << "c.png";
        QTest::newRow("trailing slash") << "a/b/" << "";
        QTest::newRow("url with query") << "https://backend.test/img/q1.png?x=1" << "q1.png";
        QTest::newRow("backslashes") << "a\\b\\c.png" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("slash only") << "/" << "";
        QTest::newRow("query only") << "?x=1" << "";
        QTest::newRow("dot") << "img/." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("dot dot at end") << "img/.." << "";
        // The order of steps matters here: the query must go first. Splitting at the last slash of
        // the whole text would give "y" instead of rejecting "..".
        QTest::newRow("dot dot with query") << "img/..?x=/y" << "";
        // Leading segments are dropped rather than refused, so only the final one decides the
        // result.
        QTest::newRow("climbing slashes") << "../../etc/passwd" << "passwd";
        QTest::newRow("climbing backslashes") << "..\\..\\evil.png" << "";
        QTest::newRow("mixed separators") << "a/..\\..\\b.png" << "";
        QTest::newRow("drive letter") << "C:evil.png" << "";
        QTest::newRow("colon") << "img/a:b.png" << "";
        QTest::newRow("line feed") << "img/q\n1.png" << "";
        // The explicit length of 6 keeps the characters after the NUL, which would otherwise end
        // the string at "q".
        QTest::newRow("nul") << QString::fromUtf8("q\0.png", 6) << "";
        QTest::newRow("three dots is a name") << "img/..." << "...";
        // Percent escapes are not decoded, so this is an ordinary file name and not a step up the
        // tree.
        QTest::newRow("encoded dots stay literal") << "img/%2e%2e" << "%2e%2e";
    }

    void imageFileNameKeepsOnlyASafeLastSegment()
    {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QCOMPARE(imageFileName(value), name);
    }

    void localPathIsFoundOnlyInsideTheImagesFolder()
    {
        const QDir docs(documents.path());
        QVERIFY(docs.mkpath(QStringLiteral("question_images/sub")));
        const QString folder = docs.filePath(QStringLiteral("question_images"));
        // Opening for writing creates an empty file, and the temporary object closes it at the end
        // of the statement. The lookup finds q1.png although it holds no picture data, so it
        // judges the path and not the contents.
        QFile(folder + QStringLiteral("/q1.png")).open(QIODevice::WriteOnly);
        // Lies one level above the images folder and serves two cases: the target of
        // "../secret.png" and the target of the link.
        QFile(docs.filePath(QStringLiteral("secret.png"))).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(docs.filePath(QStringLiteral("secret.png")), folder + QStringLiteral("/link.png")));

        test::LogCapture log;
        // waitFor() runs an event loop until the coroutine has finished, which turns the
        // asynchronous lookup into a plain call.
        auto lookup = [](const QString &value) { return QCoro::waitFor(localQuestionImagePath(value)); };
        QCOMPARE(lookup(QStringLiteral("https://backend.test/storage/q1.png")), std::optional(folder + "/q1.png"));
        QCOMPARE(lookup(QStringLiteral("q1.png")), std::optional(folder + "/q1.png"));
        QCOMPARE(lookup(QStringLiteral("missing.png")), std::nullopt);
        QCOMPARE(lookup(QStringLiteral("../secret.png")), std::nullopt);
        QCOMPARE(lookup(QStringLiteral("..\\..\\q1.png")), std::nullopt); // not another question's q1.png
        QCOMPARE(lookup(QStringLiteral("img/link.png")), std::nullopt); // a link leading out of the folder
        QCOMPARE(lookup(QStringLiteral("a/sub")), std::nullopt);        // a folder is not a picture
        QCOMPARE(lookup(QStringLiteral("a/b/")), std::nullopt);         // would name the folder itself
        // Not finding a local copy is an ordinary outcome and must not produce log lines.
        QVERIFY(log.lines().isEmpty());

        // An empty value answers at once, before any file work.
        auto empty = localQuestionImagePath(QString());
        // No event loop has run since the call, so being ready means the coroutine finished
        // without suspending.
        QVERIFY(empty.isReady());
    }

    // Names match exactly, including case. "English Language" and "jamb" therefore fall back to
    // the same grey as the empty label, although each resembles a listed name.
    void placeholderColourMatchesWholeNamesOnly_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("JAMB") << "JAMB" << QColor(0x673AB7);
        QTest::newRow("WAEC") << "WAEC" << QColor(0xFF9800);
        QTest::newRow("Further Mathematics") << "Further Mathematics" << QColor(0x2196F3);
        QTest::newRow("English") << "English" << QColor(0x009688);
        QTest::newRow("Accounting") << "Accounting" << QColor(0x00BCD4);
        QTest::newRow("English Language") << "English Language" << QColor(0x9E9E9E);
        QTest::newRow("jamb") << "jamb" << QColor(0x9E9E9E);
        QTest::newRow("empty") << "" << QColor(0x9E9E9E);
    }

    void placeholderColourMatchesWholeNamesOnly()
    {
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        QCOMPARE(placeholderColor(label), colour);
    }

    // The scheme, host and port must all agree, after host case and default ports are evened out.
    // Beyond that the scheme must be https, with plain http accepted only for a loopback host.
    void tokenTravelsOnlyToTheBackendsOrigin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same https origin") << "https://backend.test/storage/q.png" << "https://backend.test/api" << true;
        QTest::newRow("explicit default port") << "https://backend.test:443/q.png" << "https://backend.test/api" << true;
        QTest::newRow("host case") << "https://BACKEND.test/q.png" << "https://backend.test/api" << true;
        QTest::newRow("other host") << "https://cdn.test/q.png" << "https://backend.test/api" << false;
        QTest::newRow("subdomain") << "https://img.backend.test/q.png" << "https://backend.test/api" << false;
        QTest::newRow("suffix trick") << "https://backend.test.evil.test/q.png" << "https://backend.test/api" << false;
        // Text before the @ is user information, so the host here is evil.test even though the
        // address begins with the backend's name.
        QTest::newRow("user info trick") << "https://backend.test@evil.test/q.png" << "https://backend.test/api" << false;
        QTest::newRow("other port") << "https://backend.test:8443/q.png" << "https://backend.test/api" << false;
        QTest::newRow("downgraded scheme") << "http://backend.test/q.png" << "https://backend.test/api" << false;
        // Both sides agree completely, yet the answer is no: the token would cross the network
        // unencrypted.
        QTest::newRow("plain http backend") << "http://backend.test/q.png" << "http://backend.test/api" << false;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/q.png" << "http://127.0.0.1:8080/api" << true;
        QTest::newRow("localhost http") << "http://localhost:8080/q.png" << "http://localhost:8080/api" << true;
        // A path without a host is not resolved against the base first, so it has no origin to
        // match.
        QTest::newRow("server path") << "/storage/q.png" << "https://backend.test/api" << false;
        QTest::newRow("no backend") << "https://backend.test/q.png" << "" << false;
    }

    void tokenTravelsOnlyToTheBackendsOrigin()
    {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        QCOMPARE(mayCarryToken(url, base), allowed);
    }

    void tokenIsAppendedAfterTheRightSeparator()
    {
        QCOMPARE(urlWithToken("https://b.test/q.png", "t1"), QStringLiteral("https://b.test/q.png?token=t1"));
        QCOMPARE(urlWithToken("https://b.test/q.png?w=1", "t1"), QStringLiteral("https://b.test/q.png?w=1&token=t1"));
        // An unescaped & would end the token at "a" and begin a new parameter.
        QCOMPARE(urlWithToken("https://b.test/q.png", "a&b c"), QStringLiteral("https://b.test/q.png?token=a%26b%20c"));
    }

    // Each token contains characters that are written differently in the encoded, readable and raw
    // forms of a URL, so a search for a single spelling would miss some of them.
    void tokenIsHiddenInEveryFormOfTheUrl_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("token68") << "tok/1+x=";
        QTest::newRow("bar") << "12|AbC";
        QTest::newRow("space and slash") << "a b/c";
        QTest::newRow("beyond ASCII and plus") << QString::fromUtf8("\u00fc+1");
    }

    void tokenIsHiddenInEveryFormOfTheUrl()
    {
        QFETCH(QString, token);
        const QString sent = urlWithToken(QStringLiteral("https://b.test/q.png"), token);
        // Confirms that the token survives encoding and decoding, so the masking below is tried on
        // a URL that really carries it.
        QCOMPARE(QUrlQuery(QUrl(sent)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
        // As sent, as an error text quotes it, and as typed.
        for (const QString &quoted : {sent, QUrl(sent).toString(), QStringLiteral("https://b.test/q.png?token=") + token}) {
            // toString() decodes spaces and non-ASCII letters but leaves reserved characters
            // escaped, so it can match neither the encoded nor the raw token.
            const QUrl masked(withoutToken(quoted, token));
            // Comparing the parsed value also catches partial masking: if only the start of the
            // token were replaced, the remainder would follow the asterisks.
            QCOMPARE(QUrlQuery(masked).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("***"));
        }
    }

    void largePicturesAreDecodedAtABoundedSize()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("wide.png");
        QImage wide(3200, 1600, QImage::Format_RGB32);
        wide.fill(Qt::darkGreen);
        QVERIFY(wide.save(file));

        // The source is 3200 by 1600, so limiting the longer side to kPictureMaxSide must halve
        // that for the height. This checks the limit and the proportions together.
        QCOMPARE(QCoro::waitFor(decodePictureFile(file)).size(), QSize(kPictureMaxSide, kPictureMaxSide / 2));
        QVERIFY(QCoro::waitFor(decodePicture(png(Qt::red, 40))).size() == QSize(40, 40)); // small ones as they are
        // Undecodable data gives a null image, which callers have to check for.
        QVERIFY(QCoro::waitFor(decodePicture("not a picture")).isNull());

        PictureServer backend;
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        backend.route("/wide.png", bytes.readAll());
        // The size limit has to hold for downloaded bytes as well as for files. No image backend
        // is set here, so no token is involved.
        QuestionNetworkImage view(backend.origin() + "/wide.png", "", 40);
        QTRY_COMPARE(view.shown(), Shown::Picture);
        QCOMPARE(view.picture().size(), QSize(kPictureMaxSide, kPictureMaxSide / 2));
    }

    void backendPictureIsRequestedWithTheToken()
    {
        PictureServer backend;
        backend.route("/storage/q.png", png(Qt::red));
        // The configured base ends in /api while the picture lies under /storage. The token is
        // still sent, because only the origin is compared and not the path.
        setImageBackend({backend.origin() + "/api", storedToken});

        QuestionNetworkImage view(backend.origin() + "/storage/q.png", "Physics", 40);
        QTRY_COMPARE(view.shown(), Shown::Picture);
        QCOMPARE(backend.requests().size(), 1);
        const auto &request = backend.requests().first();
        QCOMPARE(tokenOf(request), QStringLiteral("tok/1+x"));
        QCOMPARE(request.header("accept"), QByteArray("image/*"));
        QCOMPARE(view.picture().pixelColor(0, 0), QColor(Qt::red));
    }

    void otherOriginsGetTheUrlWithoutToken()
    {
        PictureServer backend;
        PictureServer other;
        other.route("/q.png", png(Qt::blue));
        setImageBackend({backend.origin() + "/api", storedToken});

        // Another port, and the same machine under another host name.
        QuestionNetworkImage byPort(other.origin() + "/q.png", "", 40);
        QuestionNetworkImage byName(QStringLiteral("http://localhost:%1/q.png").arg(backend.port()), "", 40);
        QTRY_COMPARE(byPort.shown(), Shown::Picture);
        // The origin is checked before the token is asked for, so a foreign address does not even
        // start a lookup.
        QCOMPARE(tokenReads, 0);
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(other.requests().first().query.isEmpty());
        QTRY_COMPARE(byName.shown(), Shown::Placeholder); // 404: no such route
        for (const auto &request : backend.requests())
            QVERIFY(request.query.isEmpty());
    }

    // Only a query that starts with the token parameter counts as already having one. In
    // "?w=1&token=abc" it comes second, so the lookup runs and the stored token is added after the
    // existing one.
    void existingTokenParameterIsKeptAndAnAmpersandOneIsNot()
    {
        PictureServer backend;
        backend.route("/q.png", png(Qt::green));
        setImageBackend({backend.origin() + "/api", storedToken});

        QuestionNetworkImage withToken(backend.origin() + "/q.png?token=abc", "", 40);
        QTRY_COMPARE(withToken.shown(), Shown::Picture);
        QCOMPARE(tokenReads, 0);
        QCOMPARE(backend.requests().last().query, QStringLiteral("token=abc"));

        QuestionNetworkImage afterAmpersand(backend.origin() + "/q.png?w=1&token=abc", "", 40);
        QTRY_COMPARE(afterAmpersand.shown(), Shown::Picture);
        QCOMPARE(tokenReads, 1);
        // Both values are sent, the original first, so their order is part of what is checked.
        QCOMPARE(QUrlQuery(backend.requests().last().query).allQueryItemValues("token", QUrl::FullyDecoded),
                 QStringList({"abc", "tok/1+x"}));
    }

    void withoutStoredTokenTheUrlIsUnchanged()
    {
        PictureServer backend;
        backend.route("/q.png", png(Qt::green));
        setImageBackend({backend.origin() + "/api", noToken});
        QuestionNetworkImage view(backend.origin() + "/q.png", "", 40);
        QTRY_COMPARE(view.shown(), Shown::Picture);
        // The lookup did run, so the bare URL results from the empty answer. Not even an empty
        // token parameter may be added.
        QCOMPARE(tokenReads, 1);
        QVERIFY(backend.requests().first().query.isEmpty());
    }

    void onlyWebAddressesAreLoaded()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("local.png");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file holds a valid picture, so the placeholder can only come from refusing the
        // address and not from a decoding failure.
        out.write(png(Qt::red));
        out.close();
        // Capture has to begin before the view exists, because loading starts with its
        // construction.
        test::LogCapture log;
        QuestionNetworkImage view(QUrl::fromLocalFile(file).toString(), "", 40);
        QTRY_COMPARE(view.shown(), Shown::Placeholder);
        QVERIFY(view.picture().isNull());
        QCOMPARE(log.lines(), QStringList{"Image load error: not a web address"});
    }

    void emptyUrlShowsThePlaceholderAtOnce()
    {
        QuestionNetworkImage view(QString(), "Biology", 32);
        // Compared without waiting: the constructor itself must settle the state, with no spinner
        // shown first.
        QCOMPARE(view.shown(), Shown::Placeholder);
        QCOMPARE(view.loading(), false);
    }

    void failedLoadsShowThePlaceholderAndLogOnceWithoutTheToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("streamBytes"); // a body without a length, made up as it goes
        QTest::newRow("not found") << 404 << QByteArray("gone") << qint64(0);
        QTest::newRow("undecodable") << 200 << QByteArray("not a picture") << qint64(0);
        // With no length announced, an oversized body can only be noticed by counting the bytes as
        // they arrive. Four times the cap leaves plenty still to send when the view gives up.
        QTest::newRow("unsized past the cap") << 200 << QByteArray() << 4 * kMaxPictureBytes;
    }

    void failedLoadsShowThePlaceholderAndLogOnceWithoutTheToken()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, streamBytes);
        PictureServer backend;
        FakeBackend::Reply reply = PictureServer::picture(body, status);
        // Zero in the first two rows, which leaves their ordinary body in use.
        reply.streamBytes = streamBytes;
        backend.on("GET", "/q.png", reply);
        setImageBackend({backend.origin() + "/api", storedToken});
        test::LogCapture log;

        QuestionNetworkImage view(backend.origin() + "/q.png", "", 40);
        QTRY_COMPARE(view.shown(), Shown::Placeholder);
        backend.finishStreams();
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("Image load error: "));
        // The raw and the percent-encoded spelling are both checked, since an error text may quote
        // the URL in either form.
        QVERIFY(!log.lines().first().contains("tok/1+x"));
        QVERIFY(!log.lines().first().contains("tok%2F1%2Bx"));
        // Shows that the transfer was cut off early. The server may have sent more than the view
        // has counted, because of buffering in between, so 48 MiB is allowed on top of the cap.
        QVERIFY(backend.streamedBytes() < kMaxPictureBytes + 48 * 1024 * 1024);
    }

    // A redirect to another server is followed only when the request carried no token. With a
    // token it must stay within the origin, and otherwise the load fails.
    void redirectsKeepTheTokenWithinItsOrigin_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("away"); // the redirect leads to another server
        QTest::addColumn<Shown>("shown");
        QTest::newRow("no token, to another server") << false << true << Shown::Picture;
        QTest::newRow("token, within its origin") << true << false << Shown::Picture;
        QTest::newRow("token, to another server") << true << true << Shown::Placeholder;
    }
    void redirectsKeepTheTokenWithinItsOrigin()
    {
        QFETCH(bool, token);
        QFETCH(bool, away);
        QFETCH(Shown, shown);
        PictureServer backend;
        PictureServer other;
        // Both servers have the picture, so a placeholder means the redirect was refused and not
        // that its target was missing.
        backend.route("/q.png", png(Qt::red));
        other.route("/q.png", png(Qt::red));
        FakeBackend::Reply moved = FakeBackend::raw(302, "");
        moved.headers = {{"Location", ((away ? other.origin() : backend.origin()) + "/q.png").toUtf8()}};
        backend.on("GET", "/moved.png", moved);
        setImageBackend({backend.origin() + "/api", token ? storedToken : noToken});

        QuestionNetworkImage view(backend.origin() + "/moved.png", "", 40);
        QTRY_COMPARE(view.shown(), shown);
        for (const auto &request : other.requests())
            QVERIFY(request.query.isEmpty());
        // The other server must stay untouched unless the redirect leads there and no token is
        // used. For the first row, !away || token is false, so a request must have arrived; for
        // the other two it is true.
        QCOMPARE(other.requests().isEmpty(), !away || token);
    }

    void progressIsShownWhileBytesArrive()
    {
        PictureServer backend;
        // The network layer reports progress at most every 100 ms, so the
        // first half comes late enough to be reported before the pause.
        FakeBackend::Reply big = PictureServer::picture(png(Qt::black, 400, true), 200, 150ms);
        // Holds the transfer at the halfway point, which gives the polling below time to see a
        // fraction between 0 and 1.
        big.pauseHalfway = 400ms;
        backend.on("GET", "/big.png", big);
        QuestionNetworkImage view(backend.origin() + "/big.png", "", 40);
        // The progress has no value until the first report, hence the fallback to 0.
        QTRY_VERIFY(view.downloadProgress().value_or(0) > 0);
        QCOMPARE(view.shown(), Shown::Downloading);
        QVERIFY(view.downloadProgress().value() < 1.0);
        QTRY_COMPARE(view.shown(), Shown::Picture);
    }

    void aLateTokenNeverReplacesANewerPicture()
    {
        PictureServer backend;
        backend.route("/first.png", png(Qt::red));
        backend.route("/second.png", png(Qt::blue));
        setImageBackend({backend.origin() + "/api", slowThenQuickToken});

        QuestionNetworkImage view(backend.origin() + "/first.png", "", 40);
        // No event loop has run yet, so this is the state while the token lookup is still pending.
        QCOMPARE(view.shown(), Shown::Spinner);
        view.setUrl(backend.origin() + "/second.png");
        QTRY_COMPARE(view.shown(), Shown::Picture);
        QCOMPARE(view.picture().pixelColor(0, 0), QColor(Qt::blue));
        // The first lookup takes 300 ms, so after 500 ms it has resumed and had its chance to
        // overwrite the newer picture.
        QTest::qWait(500); // the first lookup has ended by now
        QCOMPARE(view.picture().pixelColor(0, 0), QColor(Qt::blue));
        // The outdated lookup must stop before sending anything; dropping its picture afterwards
        // would still leave a second request here.
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(backend.requests().first().path, QStringLiteral("/second.png"));
    }

    void aSlowPictureIsDroppedWhenTheUrlChanges()
    {
        PictureServer backend;
        backend.route("/slow.png", png(Qt::red), 200, 300ms);
        backend.route("/fast.png", png(Qt::blue));
        QuestionNetworkImage view(backend.origin() + "/slow.png", "", 40);
        // Waits until the server has the request, so that the URL changes during the transfer and
        // not before it begins.
        QTRY_COMPARE(backend.requests().size(), 1);
        view.setUrl(backend.origin() + "/fast.png");
        QTRY_COMPARE(view.shown(), Shown::Picture);
        // Outlasts the 300 ms delay of the slow reply, which would have replaced the blue picture
        // by now if it were still accepted.
        QTest::qWait(450);
        QCOMPARE(view.picture().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(view.url(), backend.origin() + "/fast.png");
    }

    void viewRemovedDuringTheTokenLookupIsLeftAlone()
    {
        PictureServer backend;
        backend.route("/first.png", png(Qt::red));
        setImageBackend({backend.origin() + "/api", slowThenQuickToken});
        // Created on the heap so that it can be destroyed while its token lookup is still
        // sleeping.
        auto *view = new QuestionNetworkImage(backend.origin() + "/first.png", "", 40);
        delete view;
        // Lets the 300 ms lookup finish after the view is gone. The code that resumes must notice
        // this before using any member, and must not send the request.
        QTest::qWait(450);
        QVERIFY(backend.requests().isEmpty());
    }
};

// Supplies main() with the application object and event loop that the views and coroutines need.
// The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestQuestionImages)
#include "tst_question_images.moc"
