/*
 * Tests the lower layer of the account code against a fake backend: the API address, headers and
 * JSON reading, connectivity, the device id, the stored token and, at most length, sendHttp(). A
 * typical test registers a reply on w->backend, builds an HttpRequest, awaits the call, then
 * checks both the answer and what the backend recorded. A function ending in _data fills the table
 * whose rows its namesake runs through, with a fresh AccountWorld for each row. Tests that stream
 * a large body call finishStreams() before they read how much of it was sent.
 */
#include "account/account_settings.h"
#include "account/connectivity_service.h"
#include "account/json_fields.h"
#include "account_test_case.h"
#include "support/peak_memory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <malloc.h>

using namespace tavimo;
using namespace tavimo::account;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {
// The most the system lets a socket's receive buffer grow to (Linux).
qint64 receiveBufferMaximum()
{
    // The file holds three numbers: least, default and greatest. simplified() turns the tabs
    // between them into single spaces, so "4096 131072 6291456" splits into three parts and
    // value(2) is 6291456. Where the file cannot be opened, 32 MB stands in as a generous limit.
    QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
    if (!limits.open(QIODevice::ReadOnly))
        return 32LL * 1024 * 1024;
    return limits.readAll().simplified().split(' ').value(2).toLongLong();
}
} // namespace

// The base class's init() and cleanup() run although they are private there, because QtTest calls
// them through the meta-object. An init() declared here would take the place of the base's, and w
// would stay null unless the new one filled it.
class TestBackendBasics : public AccountTestCase {
    Q_OBJECT

private slots:
    void apiBaseUrlComesFromTheEnvFileOrTheDefault_data()
    {
        // The first four rows are the ways to have no address: no file, nothing in it, another
        // key, and the key without a value. All of them must end at the default rather than at an
        // empty address.
        QTest::addColumn<QString>("envText"); // "<missing>" for no file
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << "<missing>" << defaultApiBaseUrl();
        QTest::newRow("empty file") << "" << defaultApiBaseUrl();
        QTest::newRow("key absent") << "OTHER=1\n" << defaultApiBaseUrl();
        QTest::newRow("empty value") << "API_URL=\n" << defaultApiBaseUrl();
        QTest::newRow("value") << "API_URL=http://10.0.0.5:8000/api\n" << "http://10.0.0.5:8000/api";
        // The quotes around the value are dropped, but the slash at its end is part of the address
        // and stays.
        QTest::newRow("trailing slash kept") << "API_URL=\"http://h/api/\"\n" << "http://h/api/";
    }
    void apiBaseUrlComesFromTheEnvFileOrTheDefault()
    {
        QFETCH(QString, envText);
        QFETCH(QString, expected);
        const QString path = w->prefsDir.filePath(QStringLiteral(".env"));
        // The file object closes at the end of this block, which puts its bytes on disk before
        // load() reads the path. The row without a file relies on prefsDir being new for each run.
        if (envText != QLatin1String("<missing>")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(envText.toUtf8());
        }
        (void)EnvSettings::load(path);
        // The result of load() is ignored above because a missing file is one of the rows. The
        // free function and a default-built AuthService must then agree on the address.
        QCOMPARE(apiBaseUrl(), expected);
        QCOMPARE(AuthService().baseUrl, expected);
    }

    void defaultBaseUrlIsHttpsEndingInApi()
    {
        QVERIFY(defaultApiBaseUrl().startsWith(QLatin1String("https://")));
        QVERIFY(defaultApiBaseUrl().endsWith(QLatin1String("/api")));
    }

    void baseUrlWithTrailingSlashGivesDoubleSlashInRequests()
    {
        // The route is given without the "/api" that the backend's base URL ends in, while the
        // recorded path below has it. Address and endpoint are joined as they stand: "/api/" and
        // "/v1/auth/user/" give "/api//v1/auth/user/", with no slash folded away.
        w->backend.on("GET", "//v1/auth/user/", FakeBackend::json(200, QJsonObject{{"id", 1}}));
        AuthService auth(w->backend.baseUrl() + QLatin1Char('/'));
        QVERIFY(await(auth.fetchUser(QStringLiteral("t"))).has_value());
        QCOMPARE(w->backend.requests().size(), 1);
        QCOMPARE(w->backend.requests().first().path, QStringLiteral("/api//v1/auth/user/"));
    }

    void jsonHeadersAddTheBearerOnlyForAToken()
    {
        // The count matters as much as the values: an Authorization header with an empty bearer
        // would make three entries here instead of two.
        const HttpHeaders none = jsonHeaders(QString());
        QCOMPARE(none.size(), 2);
        QCOMPARE(none.value("Content-Type"), QStringLiteral("application/json"));
        QCOMPARE(none.value("Accept"), QStringLiteral("application/json"));
        const HttpHeaders with = jsonHeaders(QStringLiteral("abc"));
        QCOMPARE(with.size(), 3);
        QCOMPARE(with.value("Authorization"), QStringLiteral("Bearer abc"));
    }

    void onlineUnlessTheKindsHoldNone_data()
    {
        // A single "none" decides, even beside "wifi". The empty list holds no "none" and so
        // counts as online.
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("online");
        QTest::newRow("wifi") << QStringList{"wifi"} << true;
        QTest::newRow("none") << QStringList{"none"} << false;
        QTest::newRow("wifi and none") << QStringList{"wifi", "none"} << false;
        QTest::newRow("empty list") << QStringList{} << true;
        QTest::newRow("other (no backend)") << QStringList{"other"} << true;
    }
    void onlineUnlessTheKindsHoldNone()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, online);
        w->net->kinds = kinds;
        // Two entry points lead to the same check. Each must give the same verdict, and the count
        // of two at the end shows that neither reused the other's answer.
        const auto a = await(AuthService::isOnline());
        const auto b = await(isConnected());
        QVERIFY(a.ok() && b.ok());
        QCOMPARE(*a, online);
        QCOMPARE(*b, online);
        QCOMPARE(w->net->checks, 2); // asked afresh each time
    }

    void failingConnectivityCheckReachesTheCaller()
    {
        // One failure is enough, since the call checks once. It must come back as an error
        // carrying the original text, not as a plain "offline", which a caller could not tell from
        // a real answer.
        w->net->failuresLeft = 1;
        const auto online = await(AuthService::isOnline());
        QVERIFY(!online.ok());
        QCOMPARE(online.error(), w->net->failure);
    }

    void systemConnectivityAnswersKnownKinds()
    {
        // This asks the real system, whose state differs from one machine to the next, so the test
        // holds the answer to a vocabulary and to not being empty, never to one particular kind.
        SystemConnectivity system;
        const auto kinds = await(system.checkConnectivity());
        QVERIFY(kinds.ok());
        QVERIFY(!kinds->isEmpty());
        const QStringList known{"wifi", "ethernet", "mobile", "vpn", "bluetooth", "satellite", "other", "none"};
        for (const QString &kind : *kinds)
            QVERIFY2(known.contains(kind), qPrintable(kind));
    }

    void deviceIdIsMadeOnceAndKeptInTheKeyStore()
    {
        const auto first = await(getDeviceId());
        QVERIFY(first.ok());
        // The four characters of "DEV-" and the 36 of a UUID make 40.
        QCOMPARE(first->size(), 40);
        // The pattern asks for a random (version 4) UUID in lower case: the third group starts
        // with 4 and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression(QStringLiteral("^DEV-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(*first)
                    .hasMatch());
        // A second call must find the first id again; a new one would make the same computer look
        // like another device.
        QCOMPARE(*await(getDeviceId()), *first);
        QCOMPARE(w->env.keys->entries.value(QStringLiteral("device_id")), *first);
        // It signs the device in: never in the clear in the preference file.
        QVERIFY(!QSettings(w->prefsDir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat)
                     .contains("device_id"));
    }

    void deviceIdInThePreferenceFileMovesToTheKeyStoreOnce()
    {
        const QString preferencesPath = w->prefsDir.filePath(QStringLiteral("preferences.ini"));
        {
            // The inner block matters: QSettings writes its changes to the file when it is
            // destroyed, so the id is on disk before getDeviceId() looks for it. The second key is
            // there to show that the move takes out the id and nothing else.
            QSettings stored(preferencesPath, QSettings::IniFormat);
            stored.setValue("device_id", kLoggedInDevice);
            stored.setValue("other", "kept");
        }
        QVERIFY(await(AuthService::saveLocalAccount(loggedInRow(QStringLiteral("ada"))))); // the account it signed in
        // From here on the connection is reported as none, so ensureDeviceAccount() further down
        // is asked while offline, with the row saved above as the account to find.
        w->net->kinds = {"none"};

        const auto moved = await(getDeviceId());
        QVERIFY(moved.ok());
        QCOMPARE(*moved, kLoggedInDevice);
        QCOMPARE(w->env.keys->entries.value(QStringLiteral("device_id")), kLoggedInDevice);
        QSettings after(preferencesPath, QSettings::IniFormat);
        QVERIFY(!after.contains("device_id"));
        QCOMPARE(after.value("other").toString(), QStringLiteral("kept"));
        // A second call gives the same id, and the single log line counted below shows that it did
        // not go through the move again.
        QCOMPARE(*await(getDeviceId()), kLoggedInDevice);
        QCOMPARE(w->env.log.count(QStringLiteral("Device id moved from the preference store to the key store")), 1);

        // The start goes on with the same account, not a second one.
        const auto ensured = await(w->auth().ensureDeviceAccount(*moved));
        // "exists" together with a single row shows that the moved id still matches the account
        // saved before the move.
        QVERIFY(ensured.ok());
        QCOMPARE(ensured->status, QStringLiteral("exists"));
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("device_id").toString(), kLoggedInDevice);
        QCOMPARE(rows.first().value("username").toString(), QStringLiteral("ada"));
    }

    void storedDeviceIdIsAnsweredUnchanged()
    {
        // This text has nothing of the DEV- form, yet it comes back as it is: an id already stored
        // is not checked against the pattern of newly made ones.
        w->env.keys->entries.insert(QStringLiteral("device_id"), QStringLiteral("legacy id 7"));
        QCOMPARE(*await(getDeviceId()), QStringLiteral("legacy id 7"));
        {
            QSettings stored(w->prefsDir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
            stored.setValue("device_id", "legacy id 8");
        }
        // Emptying the key store leaves the preference file as the one place that still holds an
        // id, so the next call has to take it from there, again without judging its form.
        w->env.keys->entries.clear();
        QCOMPARE(*await(getDeviceId()), QStringLiteral("legacy id 8"));
    }

    void deviceIdFailsRatherThanMakingASecondOne_data()
    {
        // Each row breaks one thing. The cause travels as an int so that the table and QCOMPARE
        // need to know nothing of the enum.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("cause");
        QTest::newRow("key store locked") << "locked" << int(FailureCause::KeyStoreLocked);
        QTest::newRow("key store unavailable") << "unavailable" << int(FailureCause::KeyStoreUnavailable);
        // Here the key store can be read and is found to hold no id, but the one from the
        // preference file cannot be written into it. The call fails instead of answering with an
        // id it could not move.
        QTest::newRow("key store refuses the move") << "write" << int(FailureCause::KeyStoreUnavailable);
        QTest::newRow("preference file unreadable") << "preferences" << int(FailureCause::Unspecified);
    }
    void deviceIdFailsRatherThanMakingASecondOne()
    {
        QFETCH(QString, fault);
        QFETCH(int, cause);
        const QString preferencesPath = w->prefsDir.filePath(QStringLiteral("preferences.ini"));
        // The temporary QSettings is gone at the end of this statement, which writes the id to the
        // file before any fault is set up.
        QSettings(preferencesPath, QSettings::IniFormat).setValue("device_id", kLoggedInDevice);
        // At most one of the three flags becomes true; in the row "preferences" all stay false and
        // the path is changed instead.
        w->env.keys->locked = fault == QLatin1String("locked");
        w->env.keys->failReads = fault == QLatin1String("unavailable");
        w->env.keys->failWrites = fault == QLatin1String("write");
        if (fault == QLatin1String("preferences")) {
            // A folder where the file should be cannot be read, not even by root.
            const QString folder = w->prefsDir.filePath(QStringLiteral("folder.ini"));
            QVERIFY(QDir().mkpath(folder));
            setPreferencesFile(folder);
        }
        const auto deviceId = await(getDeviceId());
        QVERIFY(!deviceId.ok());
        QCOMPARE(int(deviceId.failure().cause), cause);
        // After the failure both places are as they were: no new id in the key store and the old
        // one still in the file. A later call, once the fault has passed, can still carry out the
        // move.
        QVERIFY(!w->env.keys->entries.contains(QStringLiteral("device_id")));
        QCOMPARE(QSettings(preferencesPath, QSettings::IniFormat).value("device_id").toString(), kLoggedInDevice);
    }

    void maskedDeviceIdShowsOnlyTheLastFour()
    {
        QCOMPARE(maskedDeviceId(QStringLiteral("DEV-0b1e2c3d-aaaa-4bbb-8ccc-1234567890ab")), QStringLiteral("…90ab"));
        // Five characters are too few for a tail of four: it would show nearly the whole text, so
        // only the ellipsis remains.
        QCOMPARE(maskedDeviceId(QStringLiteral("short")), QStringLiteral("…"));
    }

    void accessTokenIsNoneUntilSavedAndStoreFailuresAreFailures()
    {
        // Having no token is a success without a value, not a failure. Callers can therefore tell
        // "never signed in" from "the key store did not answer", which the end of this test brings
        // about.
        auto token = await(AuthService::getAccessToken());
        QVERIFY(token.ok());
        QVERIFY(!token->has_value());
        QVERIFY(await(AuthService::saveAccessToken(QStringLiteral("tok-1"))).ok());
        // The second save replaces the first; both the getter and the raw entry must show the
        // newer token.
        QVERIFY(await(AuthService::saveAccessToken(QStringLiteral("tok-2"))).ok());
        token = await(AuthService::getAccessToken());
        QCOMPARE(token->value_or(QString()), QStringLiteral("tok-2"));
        QCOMPARE(w->storedToken(), QStringLiteral("tok-2"));

        w->env.keys->failReads = true;
        QVERIFY(!await(AuthService::getAccessToken()).ok());
        w->env.keys->failWrites = true;
        QVERIFY(!await(AuthService::saveAccessToken(QStringLiteral("x"))).ok());
    }

    void httpCallSendsMethodHeadersAndBodyAndReturnsAnyStatus()
    {
        // A 503 is still an answer: sendHttp() reports failure only when no complete response
        // arrived, and leaves the meaning of the status to its caller.
        w->backend.on("PUT", "/v1/things", FakeBackend::raw(503, "busy"));
        HttpRequest request;
        request.method = "PUT";
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/v1/things"), QUrlQuery("page=2&q=a%20b"));
        request.headers = jsonHeaders(QStringLiteral("tk"));
        // The keys are given as z, then a, and must be sent in that order, not sorted. In the
        // expected bytes below the quote is escaped while the é stays plain UTF-8.
        request.body = jsonObjectText({{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("é\"")}});
        const HttpResponse response = await(sendHttp(request));
        QVERIFY(response.answered());
        QCOMPARE(response.status, 503);
        QCOMPARE(response.body, QByteArray("busy"));

        const FakeBackend::Request &seen = w->backend.requests().first();
        QCOMPARE(seen.method, QByteArray("PUT"));
        QCOMPARE(seen.route, QStringLiteral("/v1/things"));
        // The "%20" must arrive as it was written, neither decoded to a space nor encoded a second
        // time.
        QCOMPARE(seen.query, QStringLiteral("page=2&q=a%20b"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer tk"));
        QCOMPARE(seen.header("Accept"), QByteArray("application/json"));
        QCOMPARE(seen.body, QByteArray("{\"z\":1,\"a\":\"é\\\"\"}"));
    }

    void httpDeadlineAbortsASlowAnswer()
    {
        w->backend.on("GET", "/slow", FakeBackend::raw(200, "{}", 2s));
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/slow"));
        request.timeout = 15s;
        // The scale multiplies each deadline: 15 s times 0.01 is 150 ms, well before the answer
        // due after 2 s. The error text still names the unscaled 15000 ms.
        setDeadlineScale(0.01); // 150 ms
        QElapsedTimer elapsed;
        elapsed.start();
        const HttpResponse response = await(sendHttp(request));
        QVERIFY(response.timedOut);
        QCOMPARE(response.status, 0);
        QCOMPARE(response.error, QStringLiteral("request timed out after 15000 ms"));
        // The answer would have come after 2 s: timedOut shows the deadline
        // ended the wait; only its lower bound is safe to check on a busy machine.
        QVERIFY2(elapsed.elapsed() >= 140, qPrintable(QString::number(elapsed.elapsed())));
    }

    void redirectsStayWithinTheOriginOnlyWithCredentials_data()
    {
        // The placeholders are filled in by the test itself, because the servers and their ports
        // exist only once it runs.
        QTest::addColumn<QString>("location"); // {backend} and {elsewhere} stand for the two servers
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<int>("status");       // 0: the call fails
        QTest::addColumn<int>("elsewhereAsked");
        // With a token the call ends at the redirect: it fails and the other server is not asked
        // at all. Following it without the token would give status 200 and one request there.
        QTest::newRow("token, another origin") << "{elsewhere}/collect" << true << 0 << 0;
        QTest::newRow("token, same origin") << "{backend}/collect" << true << 200 << 0;
        QTest::newRow("no credentials, another origin") << "{elsewhere}/collect" << false << 200 << 1;
        QTest::newRow("no credentials, relative") << "/api/collect" << false << 200 << 0;
        QTest::newRow("no credentials, a file") << "file:///etc/hostname" << false << 0 << 0;
        // The other server redirects to itself without end. Each followed redirect brings it one
        // request, so it sees kMaxRedirects of them, and the redirect in its last reply is no
        // longer followed.
        QTest::newRow("no credentials, endless") << "{elsewhere}/loop" << false << 0 << kMaxRedirects;
    }
    void redirectsStayWithinTheOriginOnlyWithCredentials()
    {
        QFETCH(QString, location);
        QFETCH(bool, credentials);
        QFETCH(int, status);
        QFETCH(int, elsewhereAsked);
        // A second server on the same machine differs from the first only by its port, which is
        // enough to make it another origin.
        FakeBackend elsewhere;
        const auto movedTo = [](const QString &target) {
            FakeBackend::Reply moved = FakeBackend::raw(302, "");
            moved.headers = {{"Location", target.toUtf8()}};
            return moved;
        };
        elsewhere.on("GET", "/collect", FakeBackend::raw(200, "{}"));
        elsewhere.on("GET", "/loop", movedTo(elsewhere.baseUrl() + QStringLiteral("/loop")));
        w->backend.on("GET", "/collect", FakeBackend::raw(200, "{}"));
        location.replace(QStringLiteral("{backend}"), w->backend.baseUrl())
            .replace(QStringLiteral("{elsewhere}"), elsewhere.baseUrl());
        w->backend.on("GET", "/moved", movedTo(location));
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/moved"));
        if (credentials)
            request.headers = jsonHeaders(QStringLiteral("secret-token"));

        const HttpResponse response = await(sendHttp(request));

        QCOMPARE(response.status, status);
        // The two must agree in every row: a refused redirect has status 0 and not the 302 that
        // was received.
        QCOMPARE(response.answered(), status != 0);
        // The first address is asked once, so a refused redirect does not lead to another try.
        QCOMPARE(w->backend.count("GET", "/moved"), 1);
        QCOMPARE(int(elsewhere.requests().size()), elsewhereAsked);
        for (const FakeBackend::Request &seen : elsewhere.requests())
            QVERIFY(seen.header("authorization").isEmpty());
    }

    void anAnswerAfterAFailedHopGoesToItsOwnRequest_data()
    {
        QTest::addColumn<bool>("held"); // the redirect never comes: its hop ends at the deadline
        QTest::addColumn<QString>("error");
        QTest::newRow("a redirect to a file, refused") << false << "refused to follow a redirect to file://";
        QTest::newRow("a redirect stopped by the deadline") << true << "request timed out after 15000 ms";
    }
    void anAnswerAfterAFailedHopGoesToItsOwnRequest()
    {
        QFETCH(bool, held);
        QFETCH(QString, error);
        // Connections kept alive: notifications answered, then on the same
        // connection a conversation list whose redirect fails, carrying a
        // body like the answer before, then the list asked again at once;
        // meanwhile a slow request waits for its answer on a connection of
        // its own. Each gets its own answer, never another's.
        const auto kept = [](int status, const QByteArray &body) {
            FakeBackend::Reply reply = FakeBackend::raw(status, body);
            reply.keepAlive = true;
            return reply;
        };
        const QByteArray notifications = R"({"success":true,"data":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5}]})";
        const QByteArray conversations = R"({"success":true,"data":[{"id":70}]})";
        const QByteArray groups = R"({"success":true,"data":[{"id":9}]})";
        // This reply is held back until release() is called, which keeps one transfer open through
        // the whole test.
        FakeBackend::Reply slow = kept(200, groups);
        slow.held = true;
        FakeBackend::Reply moved = kept(302, notifications);
        moved.headers = {{"Location", "file:///etc/passwd"}};
        moved.held = held;
        w->backend.on("GET", "/v1/groups", slow);
        w->backend.on("GET", "/v1/notifications", kept(200, notifications));
        // The reply given to once() serves the first request for this route, and the one given to
        // on() serves those after it. The same request therefore fails first and succeeds when
        // repeated.
        w->backend.once("GET", "/v1/conversations", moved);
        w->backend.on("GET", "/v1/conversations", kept(200, conversations));
        HttpRequest request;
        request.timeout = 15s;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/v1/groups"));
        std::optional<HttpResponse> slowAnswer;
        // The transfer runs on without being awaited, and its result lands in slowAnswer when it
        // ends.
        auto waiting = storeResult(sendHttp(request), &slowAnswer);
        // However this ends, the slow transfer ends before its answer's place goes.
        const auto settle = qScopeGuard([&] {
            w->backend.release("GET", "/v1/groups");
            QTest::qWaitFor([&] { return slowAnswer.has_value(); }, 5000);
        });
        // Waiting until the backend holds the request makes it the first in the record, which the
        // indexes further down rely on.
        QTRY_COMPARE(w->backend.heldCount("GET", "/v1/groups"), 1);
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/v1/notifications"));
        QCOMPARE(await(sendHttp(request)).body, notifications);

        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/v1/conversations"));
        // In the held row the 15 s shrink to 150 ms for this one call; the scale goes back right
        // after it so that the repeated request has its full time.
        setDeadlineScale(held ? 0.01 : 1.0); // 150 ms
        const HttpResponse failed = await(sendHttp(request));
        setDeadlineScale(1.0);
        QVERIFY(!failed.answered());
        QCOMPARE(failed.error, error);
        // The redirect carried the notifications as its body. None of that may reach the caller,
        // who would otherwise read it as a list of conversations.
        QVERIFY(failed.body.isEmpty());

        const HttpResponse own = await(sendHttp(request));
        QCOMPARE(own.status, 200);
        QCOMPARE(own.body, conversations);
        const QList<FakeBackend::Request> asked = w->backend.requests();
        // The order is groups at 0, notifications at 1, the failed conversations at 2 and the
        // repeated ones at 3. The equality of connections 2 and 1 shows that the connection really
        // was reused before the failure, without which the rest would prove little.
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked.at(2).connection, asked.at(1).connection);
        // A refused redirect came whole, so its connection may carry the
        // next request; one stopped in its middle is closed, never reused.
        QCOMPARE(asked.at(3).connection == asked.at(2).connection, !held);
        // A transfer under way meanwhile ends with its own answer.
        QVERIFY(w->backend.release("GET", "/v1/groups"));
        QTRY_VERIFY(slowAnswer.has_value());
        QCOMPARE(slowAnswer->body, groups);
    }

    void refusedConnectionIsAnErrorWithoutStatus()
    {
        HttpRequest request;
        // With no server behind the address, the connection itself fails. timedOut must stay
        // false, so that callers can tell this from a server that is too slow.
        request.url = endpointUrl(FakeBackend::unreachableBaseUrl(), QStringLiteral("/x"));
        const HttpResponse response = await(sendHttp(request));
        QVERIFY(!response.answered());
        QVERIFY(!response.timedOut);
        QCOMPARE(response.status, 0);
    }

    void droppedConnectionIsAnErrorWithoutStatus()
    {
        // Qt's HTTP layer itself sends a request once more when the server
        // closes a connection before answering; a server that always drops
        // ends in an error without a status.
        FakeBackend::Reply drop;
        drop.drop = true;
        // on() keeps the reply for every request to this route, so the repeated request that Qt
        // sends is dropped as well.
        w->backend.on("POST", "/flaky", drop);
        HttpRequest request;
        request.method = "POST";
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/flaky"));
        request.body = QByteArray("{}");
        const HttpResponse response = await(sendHttp(request));
        QVERIFY(!response.answered());
        QCOMPARE(response.status, 0);
        QVERIFY(!response.timedOut);
    }

    void anAnswerCutShortIsAnErrorNotAPartialBody()
    {
        // The headers and part of the 4000 letters arrive with a good status, then the connection
        // ends. The part received is thrown away, so that nobody takes half an answer for a whole
        // one.
        FakeBackend::Reply cut = FakeBackend::json(200, QJsonObject{{QStringLiteral("text"), QString(4000, QLatin1Char('x'))}});
        cut.cutShort = true;
        w->backend.on("GET", "/cut", cut);
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/cut"));
        const HttpResponse response = await(sendHttp(request));
        QVERIFY(!response.answered());
        QVERIFY(!response.error.isEmpty());
        QVERIFY(response.body.isEmpty());
    }

    void anAnswerLargerThanTheCapFailsTheCall_data()
    {
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("length"); // a Content-Length announced instead of the body's own
        // The cap is 4194304 bytes, that is 4 MB. One MB passes; five do not, whether the size is
        // known from the header or only found out while reading.
        QTest::newRow("within the cap") << 1024 * 1024 << true << true << QByteArray();
        QTest::newRow("announced length past the cap") << 5 * 1024 * 1024 << true << false << QByteArray();
        QTest::newRow("unannounced body past the cap") << 5 * 1024 * 1024 << false << false << QByteArray();
        // Refused at the headers, whatever the number, before the short
        // body that follows them.
        QTest::newRow("a length of 2^63 - 1") << 16 << false << false << QByteArray("9223372036854775807");
        QTest::newRow("a length of 2^63") << 16 << false << false << QByteArray("9223372036854775808");
        QTest::newRow("a length of 30 digits") << 16 << false << false << QByteArray("100000000000000000000000000000");
    }
    void anAnswerLargerThanTheCapFailsTheCall()
    {
        QFETCH(int, bodyBytes);
        QFETCH(bool, announced);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, length);
        FakeBackend::Reply big = FakeBackend::raw(200, QByteArray(bodyBytes, 'x'));
        // With the backend's own length left out, the header added below is the only one sent.
        big.unannouncedLength = !announced;
        if (!length.isEmpty())
            big.headers << std::pair{QByteArray("Content-Length"), length};
        w->backend.on("GET", "/big", big);
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/big"));
        const HttpResponse response = await(sendHttp(request));
        if (accepted) {
            QVERIFY(response.answered());
            QCOMPARE(response.body.size(), bodyBytes);
            return;
        }
        QVERIFY(response.tooLarge);
        QVERIFY(!response.answered());
        // The server did answer with 200, but a refused answer counts as none: no status, no body,
        // only the error and the tooLarge flag.
        QCOMPARE(response.status, 0);
        QVERIFY(response.body.isEmpty());
        QCOMPARE(response.error, QStringLiteral("the answer was too large (more than 4194304 bytes)"));
    }

    // A Content-Length that is not one plain number leaves the end of the
    // body unknown: the answer is refused at its headers, before the 256 MB
    // that follow them are read. The same number sent twice is one length.
    void aLengthThatIsNotOneNumberIsRefusedAtTheHeaders_data()
    {
        QTest::addColumn<QByteArrayList>("lengths"); // the Content-Length headers sent
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a plus sign") << QByteArrayList{"+16"} << false;
        QTest::newRow("three numbers") << QByteArrayList{"16 16 16"} << false;
        QTest::newRow("minus one") << QByteArrayList{"-1"} << false;
        QTest::newRow("hexadecimal") << QByteArrayList{"0x10"} << false;
        QTest::newRow("a list of two numbers") << QByteArrayList{"2, 16"} << false;
        QTest::newRow("two headers that disagree") << QByteArrayList{"16", "17"} << false;
        // Written differently, these two still name one number, 16, which is also the true length
        // of the body.
        QTest::newRow("leading zeros") << QByteArrayList{"0016"} << true;
        QTest::newRow("two headers of the same number") << QByteArrayList{"16", "16"} << true;
    }
    void aLengthThatIsNotOneNumberIsRefusedAtTheHeaders()
    {
        QFETCH(QByteArrayList, lengths);
        QFETCH(bool, accepted);
        FakeBackend::Reply answer = FakeBackend::raw(200, QByteArray(16, 'x'));
        answer.unannouncedLength = true;
        // Only the refused rows get the long stream. The accepted ones send the 16 letters that
        // their headers announce.
        if (!accepted)
            answer.streamBytes = 256LL * 1024 * 1024;
        for (const QByteArray &length : lengths)
            answer.headers << std::pair{QByteArray("Content-Length"), length};
        w->backend.on("GET", "/length", answer);
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/length"));
        // Cap and deadline are raised far enough that neither can be what ends the transfer; the
        // malformed length is then the only reason left for a refusal.
        request.maxBodyBytes = 256LL * 1024 * 1024;
        request.timeout = 60s;

        const HttpResponse response = await(sendHttp(request));
        // The backend stops its streams before streamedBytes() is read below, so the count no
        // longer changes.
        w->backend.finishStreams();
        if (accepted) {
            QVERIFY2(response.answered(), qPrintable(response.error));
            QCOMPARE(response.body, QByteArray(16, 'x'));
            return;
        }
        QVERIFY(!response.answered());
        QVERIFY(response.body.isEmpty());
        QCOMPARE(response.error, QStringLiteral("the answer's Content-Length is not one number"));
        // Only what the sockets of the two ends hold went out.
        const qint64 sent = w->backend.streamedBytes();
        // A quarter of the 256 MB leaves room for what the sockets buffer, while a client that
        // read on to the end would go far past it.
        QVERIFY2(sent < 64LL * 1024 * 1024, qPrintable(QString::number(sent)));
    }

    void memoryTakenFollowsTheBytesReceived_data()
    {
        QTest::addColumn<QByteArray>("announced"); // the Content-Length sent, if any
        QTest::newRow("no length") << QByteArray();
        // The header promises 200 MB and the body has half of one. Room reserved on the strength
        // of the header alone would show up in the measurement.
        QTest::newRow("a huge announced length") << QByteArray::number(200 * 1024 * 1024);
    }
    void memoryTakenFollowsTheBytesReceived()
    {
        QFETCH(QByteArray, announced);
        // Half of it comes at once, the rest after a pause.
        FakeBackend::Reply slow = FakeBackend::raw(200, QByteArray(512 * 1024, 'x'));
        slow.unannouncedLength = true;
        if (!announced.isEmpty())
            slow.headers << std::pair{QByteArray("Content-Length"), announced};
        slow.pauseHalfway = 1500ms;
        w->backend.on("GET", "/slow", slow);
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/slow"));
        // The cap has to lie above the announced 200 MB, or the answer would be refused at its
        // headers and there would be nothing to measure.
        request.maxBodyBytes = 256LL * 1024 * 1024;

        // Blocks this large are mapped on their own, and counted here.
        const auto mapped = [] { return qint64(mallinfo2().hblkhd); };
        const qint64 before = mapped();
        auto answer = sendHttp(request);
        // After 500 ms the first half has had time to arrive, and the pause of 1500 ms is still
        // running, so the measurement falls in the middle of the transfer.
        QTest::qWait(500);
        const qint64 during = mapped() - before;
        QVERIFY2(during < 16 * 1024 * 1024, qPrintable(QString::number(during)));
        const HttpResponse response = await(std::move(answer));
        // In the other row far fewer bytes come than were announced, so the size of its body is
        // not checked.
        if (announced.isEmpty())
            QCOMPARE(response.body.size(), 512 * 1024);
    }

    void anAnswerWithoutLengthIsNotReadFarPastTheCap()
    {
        FakeBackend::Reply endless = FakeBackend::raw(200, {});
        endless.streamBytes = 256LL * 1024 * 1024;
        w->backend.on("GET", "/endless", endless);
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/endless"));
        // A long deadline makes sure that the cap, and not the clock, ends the transfer.
        request.timeout = 60s;

        const HttpResponse response = await(sendHttp(request));
        w->backend.finishStreams();

        QVERIFY(response.tooLarge);
        QVERIFY(response.body.isEmpty());
        // Past the cap, only what the sockets of the two ends hold went out
        // (the system grows a loopback socket's buffers to tens of MB).
        const qint64 sent = w->backend.streamedBytes();
        // With the usual cap of 4 MB the limit is 52 MB, against the 256 MB the server was ready
        // to send.
        QVERIFY2(sent < request.maxBodyBytes + 48 * 1024 * 1024, qPrintable(QString::number(sent)));
    }

    // A device login answered with 300 MB: however the answer is framed, the
    // transfer ends as soon as the cap is passed, before the process holds
    // much more than the cap, and the call fails naming the size.
    void everyEncodingOfAnAnswerIsCutAtTheCap_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("gzipped");
        QTest::addColumn<QByteArray>("announced"); // a Content-Length sent, if any
        // An empty method stands for the device login made through AuthService; "PUT" and "GET" go
        // straight to sendHttp(), to show that the cap does not depend on the method or on the
        // caller.
        QTest::addColumn<QByteArray>("method"); // of a plain request beside the device login
        QTest::newRow("chunked") << true << false << QByteArray() << QByteArray();
        QTest::newRow("no length") << false << false << QByteArray() << QByteArray();
        // The announced 3 MB lie below the cap of 4 MB, so this answer is not too large; it is cut
        // at its stated length and then fails as JSON.
        QTest::newRow("a length far too small") << false << false << QByteArray::number(3 * 1024 * 1024) << QByteArray();
        QTest::newRow("gzip, chunked") << true << true << QByteArray() << QByteArray();
        QTest::newRow("gzip, no length") << false << true << QByteArray() << QByteArray();
        // The 64 kB are the packed size. One letter repeated packs about a thousand to one, so
        // they unpack to some 64 MB: the cap has to count the unpacked bytes.
        QTest::newRow("gzip, a small length") << false << true << QByteArray::number(64 * 1024) << QByteArray();
        QTest::newRow("chunked, to a PUT") << true << false << QByteArray() << QByteArray("PUT");
        QTest::newRow("chunked, to a GET") << true << false << QByteArray() << QByteArray("GET");
    }
    void everyEncodingOfAnAnswerIsCutAtTheCap()
    {
        QFETCH(bool, chunked);
        QFETCH(bool, gzipped);
        QFETCH(QByteArray, announced);
        QFETCH(QByteArray, method);
        FakeBackend::Reply huge = FakeBackend::raw(200, {});
        huge.streamBytes = 300LL * 1024 * 1024;
        huge.chunked = chunked;
        huge.gzipped = gzipped;
        if (!announced.isEmpty())
            huge.headers << std::pair{QByteArray("Content-Length"), announced};
        w->backend.on(method.isEmpty() ? QByteArray("POST") : method,
                      method.isEmpty() ? QStringLiteral("/v1/auth/device-login") : QStringLiteral("/v1/anything"), huge);

        // The measurement starts before the request is made and is read before the streams are
        // finished, so it covers the transfer and little else.
        const PeakMemory memory;
        QString error;
        if (method.isEmpty()) {
            const ServiceResult result = await(w->auth().deviceLogin(QStringLiteral("DEV-cap")));
            // The login reports the failure in its result, whose error text is then compared like
            // that of a plain request.
            QCOMPARE(result.status, QStringLiteral("failed"));
            error = result.error.value_or(QString());
        } else {
            HttpRequest request;
            request.method = method;
            request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/v1/anything"));
            if (method != "GET")
                request.body = QByteArray("{\"a\":1}");
            const HttpResponse response = await(sendHttp(request));
            QVERIFY(response.tooLarge);
            error = response.error;
        }
        const qint64 grown = memory.grownBy();
        w->backend.finishStreams();

        // Holding the whole answer would take 300 MB. The 50 MB allowed leave room for the 4 MB of
        // the cap, for buffers and for the work of unpacking.
        QVERIFY2(grown < 50LL * 1024 * 1024, qPrintable(QString::number(grown)));
        const qint64 sent = w->backend.streamedBytes();
        if (!announced.isEmpty() && !gzipped) {
            // The body is what its length says, within the cap; the rest is
            // never read, and the letters it holds are no JSON.
            QVERIFY2(!error.isEmpty() && !error.contains(QLatin1String("too large")), qPrintable(error));
        } else {
            QCOMPARE(error, QStringLiteral("the answer was too large (more than 4194304 bytes)"));
            if (method.isEmpty())
                QVERIFY(w->env.log.contains("Device login error: the answer was too large (more than 4194304 bytes)"));
        }
        if (gzipped)
            return; // 300 MB of one letter packs into a few hundred kB
        // The client closed its end rather than leaving the server waiting,
        // when no more than the cap and what the system buffers for the
        // socket (its receive buffer grows up to the system's maximum) had
        // gone out of the 300 MB.
        QCOMPARE(w->backend.lastStreamEnd(), FakeBackend::StreamEnd::ClosedByClient);
        // With a receive buffer of at most 6 MB the bound is 4 + 6 + 8 = 18 MB of the 300. The
        // last 8 MB allow for the sending side.
        QVERIFY2(sent < 4LL * 1024 * 1024 + receiveBufferMaximum() + 8LL * 1024 * 1024, qPrintable(QString::number(sent)));
    }

    void aCompressedAnswerWithinTheCapArrivesWhole_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("chunked") << true;
        QTest::newRow("no length") << false;
    }
    void aCompressedAnswerWithinTheCapArrivesWhole()
    {
        QFETCH(bool, chunked);
        FakeBackend::Reply packed = FakeBackend::raw(200, {});
        // The 3 MB are the unpacked size, below the cap of 4 MB, so this answer must pass where
        // the larger ones were cut.
        packed.streamBytes = 3 * 1024 * 1024;
        packed.gzipped = true;
        packed.chunked = chunked;
        w->backend.on("GET", "/packed", packed);
        HttpRequest request;
        request.url = endpointUrl(w->backend.baseUrl(), QStringLiteral("/packed"));
        const HttpResponse response = await(sendHttp(request));
        w->backend.finishStreams();
        QVERIFY2(response.answered(), qPrintable(response.error));
        QCOMPARE(response.body.size(), 3 * 1024 * 1024);
        // Size and letters together show that the caller gets the unpacked text: packed bytes
        // would be far fewer and not all x.
        QCOMPARE(response.body.count('x'), response.body.size());
        // The request has to name the encodings it accepts, and exactly these two are offered.
        QCOMPARE(w->backend.requestsTo("GET", "/packed").first().header("Accept-Encoding"), QByteArray("gzip, deflate"));
    }

    void credentialsTravelOnlyOverHttpsOrToThisMachine_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.org/api" << true;
        QTest::newRow("https with a port") << "https://10.0.0.5:8443/api" << true;
        // Plain http is accepted for the three ways of naming this machine, since nothing then
        // crosses a network.
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:9/api" << true;
        QTest::newRow("http to localhost") << "http://localhost:9/api" << true;
        QTest::newRow("http to ::1") << "http://[::1]:9/api" << true;
        QTest::newRow("http to another host") << "http://api.example.org/api" << false;
        QTest::newRow("http to a local network address") << "http://192.168.1.20:8000/api" << false;
        // The whole host name has to match; a test for its beginning would take this one for
        // localhost.
        QTest::newRow("http to a name that looks local") << "http://localhost.example.org/api" << false;
        // The loopback address does not help here, because the scheme has to be http or https as
        // well.
        QTest::newRow("another scheme") << "ftp://127.0.0.1/api" << false;
        QTest::newRow("no host") << "http:///api" << false;
    }
    void credentialsTravelOnlyOverHttpsOrToThisMachine()
    {
        QFETCH(QString, baseUrl);
        QFETCH(bool, allowed);
        const QUrl url = endpointUrl(baseUrl, QStringLiteral("/v1/notifications"));
        QCOMPARE(mayCarryCredentials(url), allowed);
        // The allowed rows end here, so nothing is sent to the addresses they name.
        if (allowed)
            return;
        // Refused before anything is sent: a bearer token, a device id header
        // and a device-login body alike.
        HttpRequest withToken;
        withToken.url = url;
        withToken.headers = jsonHeaders(QStringLiteral("secret-token"));
        HttpRequest withDeviceId;
        withDeviceId.url = url;
        withDeviceId.headers.insert(QStringLiteral("x-device-id"), QStringLiteral("DEV-1"));
        HttpRequest withLoginBody;
        withLoginBody.method = "POST";
        withLoginBody.url = url;
        withLoginBody.body = QByteArray(R"({"device_id":"DEV-1"})");
        // A token and a device id are known by their headers, but a login carries its id in the
        // body; the caller marks that with this flag.
        withLoginBody.bodyCarriesCredentials = true;
        for (const HttpRequest &request : {withToken, withDeviceId, withLoginBody}) {
            QElapsedTimer clock;
            clock.start();
            const HttpResponse response = await(sendHttp(request));
            QVERIFY(!response.answered());
            QVERIFY2(response.error.contains(QLatin1String("must use https")), qPrintable(response.error));
            QVERIFY(clock.elapsed() < 1000); // no connection was even tried
        }
        // Each of the three refusals leaves its own line in the log.
        QCOMPARE(w->env.log.lines().filter(QStringLiteral("HTTP request refused: ")).size(), 3);
    }

    void aDeviceLoginToAPlainAddressSendsNothing()
    {
        // The fake backend answers on 127.0.0.1; the same server under a
        // non-loopback name must not be sent the device id.
        AuthService auth(QStringLiteral("http://tavimo-backend.example:%1/api").arg(w->backend.port()));
        const ServiceResult login = await(auth.deviceLogin(kLoggedInDevice));
        // The refusal reaches the caller of the login as an ordinary failed result that names the
        // reason.
        QCOMPARE(login.status, QStringLiteral("failed"));
        QVERIFY(login.error.value_or(QString()).contains(QLatin1String("must use https")));
        QVERIFY(w->backend.requests().isEmpty());
    }

    void strictJsonReading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("integerOk");
        QTest::addColumn<bool>("textOk");
        QTest::newRow("integer") << QByteArray(R"({"v": 5})") << true << false;
        // 5.5 is refused rather than cut to 5, and the quoted "5" of the next row is text only:
        // neither reader converts.
        QTest::newRow("decimal") << QByteArray(R"({"v": 5.5})") << false << false;
        QTest::newRow("string") << QByteArray(R"({"v": "5"})") << false << true;
        QTest::newRow("boolean") << QByteArray(R"({"v": true})") << false << false;
        // Null and a missing key are both good for both readers, since the field is optional; only
        // a value of the wrong type is an error.
        QTest::newRow("null") << QByteArray(R"({"v": null})") << true << true;
        QTest::newRow("missing") << QByteArray(R"({})") << true << true;
    }
    void strictJsonReading()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, integerOk);
        QFETCH(bool, textOk);
        const auto object = decodeJsonObject(body);
        // Each body in the table is a valid object, so a failure further down can come only from
        // reading the field.
        QVERIFY(object.ok());
        QCOMPARE(optionalInteger(*object, "v").ok(), integerOk);
        QCOMPARE(optionalText(*object, "v").ok(), textOk);
    }

    void bodiesThatAreNotObjectsAreFailures()
    {
        // In turn: nothing at all, a page of HTML, an array, and a second object after the first.
        // The last shows that text left over after a complete value is an error too.
        QVERIFY(!decodeJsonObject("").ok());
        QVERIFY(!decodeJsonObject("<html>").ok());
        QVERIFY(!decodeJsonObject("[1]").ok());
        QVERIFY(!decodeJsonObject("{} {}").ok());
        // An array or a bare string is valid JSON for decodeJson(); the demand for an object
        // belongs to decodeJsonObject() alone.
        QVERIFY(decodeJson("[1]").ok());
        QVERIFY(decodeJson("\"x\"").ok());
    }

    void userProfileWithAWrongTypeFailsNamingTheField()
    {
        // The id is a number in quotes. The error must name the field, so that a log line tells
        // which part of the server's answer was wrong.
        const auto bad = parseUserProfile(QJsonObject{{"id", "12"}, {"username", "a"}});
        QVERIFY(!bad.ok());
        QVERIFY2(bad.error().contains("\"id\""), qPrintable(bad.error()));
        // A JSON true is not accepted for this field either: the types are taken strictly, without
        // turning true into 1.
        QVERIFY(!parseUserProfile(QJsonObject{{"is_active", true}}).ok());
        // Device fields are read by the profile update only.
        QVERIFY(parseUserProfile(QJsonObject{{"last_seen", 3}}).ok());
        QVERIFY(!parseUserProfile(QJsonObject{{"last_seen", 3}}, ProfileKeys::AccountAndDevice).ok());
        // A null phone reads as no value, and a key the parser does not know stays in the profile
        // untouched.
        const auto good = parseUserProfile(QJsonObject{{"id", 7}, {"phone", QJsonValue()}, {"extra", "kept"}});
        QVERIFY(good.ok());
        QCOMPARE(profileInteger(*good, "id"), std::optional<qint64>(7));
        QCOMPARE(profileText(*good, "phone"), std::optional<QString>());
        QCOMPARE(good->value("extra").toString(), QStringLiteral("kept"));
    }

    void connectivityServiceLogsEveryChange()
    {
        // The service is one object for the whole program and outlives each test's world, so it is
        // reset on the way in and again on the way out; state left over would reach the next test.
        ConnectivityService &service = ConnectivityService::instance();
        service.reset();
        // The spy is in place before init(), because the first check is itself broadcast and makes
        // the first of the three signals counted at the end.
        QSignalSpy broadcast(&service, &ConnectivityService::statusChanged);
        QVERIFY(await(service.init()).ok());
        QVERIFY(service.isOnline());
        QVERIFY(w->env.log.inOrder({"📱 Connection: ONLINE", "   Types: wifi"}));

        // With the log emptied, the lines looked for next can only come from the reports made
        // after the start.
        w->env.log.clear();
        w->net->report({"none"});
        QVERIFY(!service.isOnline());
        QVERIFY(w->env.log.inOrder({"📱 Connection: OFFLINE", "   Types: none"}));
        // The state was offline before and stays so, but the kinds differ: this report too is
        // logged and broadcast.
        w->net->report({"wifi", "none"});
        QVERIFY(!service.isOnline());
        QVERIFY(w->env.log.contains("   Types: wifi, none"));
        QCOMPARE(broadcast.size(), 3);
        QCOMPARE(broadcast.last().first().toStringList(), QStringList({"wifi", "none"}));
        service.reset();
    }

    void connectivityServiceFailsWithoutFollowingWhenTheFirstCheckFails()
    {
        ConnectivityService &service = ConnectivityService::instance();
        service.reset();
        // Only the first check fails. The service must then stay offline and not subscribe to
        // changes, so the report of "ethernet" below goes unheard and logs nothing.
        w->net->failuresLeft = 1;
        const Status started = await(service.init());
        QVERIFY(!started.ok());
        QVERIFY(!service.isFollowing());
        QVERIFY(!service.isOnline());
        w->net->report({"ethernet"});
        QVERIFY(!w->env.log.contains("📱 Connection: ONLINE"));
        service.reset();
    }
};

// The tests need an event loop for sockets and timers but no windows, hence the main function
// without a GUI. The generated file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackendBasics)
#include "tst_backend_basics.moc"
