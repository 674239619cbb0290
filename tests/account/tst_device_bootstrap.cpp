/*
 * Runs AuthService against a scripted HTTP backend, a fake network state, a fake key store and a
 * local user table, and checks how a device gets its account at startup. The bootstrap table
 * drives the whole path: login first, registration when login yields no account, and an offline
 * account when neither works. The remaining tests call login, registration or the name generators
 * directly to pin request bodies, error texts and stored rows. Each test starts from a new world
 * made by init(), and backend answers have to be scripted before the service call that consumes
 * them.
 */
#include "account/account_settings.h"
#include "account_test_case.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::account;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {
const QString kDevice = kLoggedInDevice;
const QString kLogin = QStringLiteral("/v1/auth/device-login");
const QString kRegister = QStringLiteral("/v1/auth/device-register");
const QString kUser = QStringLiteral("/v1/auth/user/");

// One scripted answer: "METHOD /route status body".
struct Step {
    // Method and route together select the request that this answer belongs to.
    QByteArray method;
    QString route;
    int status;
    // Passed on as raw bytes rather than a JSON object, so a script can also hold broken text such
    // as "oops".
    QByteArray body;
};
} // namespace
// Lets QTest keep the script column in a QVariant. The macro has to stand at global scope, which
// is why it comes after the unnamed namespace closes.
Q_DECLARE_METATYPE(QList<Step>)

class TestDeviceBootstrap : public AccountTestCase {
    Q_OBJECT

    void presetSyncedRow()
    {
        // Gives the table one account that is already synced, with id 5 as the "synced row" cases
        // expect. Waiting for the save matters, because the bootstrap must find the row when it
        // starts.
        QVERIFY(await(AuthService::saveLocalAccount(loggedInRow(QStringLiteral("keeper")))));
        // Drops what the save logged, so the log checks in bootstrap() see only lines from the
        // call under test.
        w->env.log.clear();
    }

    // Flattens the recorded requests into "METHOD route" strings in arrival order. Comparing the
    // whole list therefore catches a missing, extra or reordered request at once.
    QStringList requestLines() const
    {
        QStringList lines;
        for (const auto &r : w->backend.requests())
            lines << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.route;
        return lines;
    }

private slots:
    // QtTest calls this before every test function and again before each data row, so rows,
    // requests and tokens from one case cannot leak into the next.
    void init()
    {
        w = std::make_unique<AccountWorld>(*shared);
        // A token from an earlier session. A test that still finds "stale-token" afterwards has
        // shown that the service left the stored token alone.
        w->env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("stale-token"));
    }

    void bootstrap_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("syncedRow");
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("username"); // "<generated>" for a generated name
        // The backend's id for a synced account, 5 for the preset row that is kept, and 0 for an
        // account created offline.
        QTest::addColumn<qint64>("rowId");
        QTest::addColumn<int>("synced");
        // What the key store must hold at the end, not what the backend sent: a refused answer
        // leaves "stale-token" here.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("requests");

        const QByteArray knownUser =
            R"({"access":"tok-login","user":{"id":17,"uuid":"u-17","username":"alice","email":"a@mail.test","name":"Alice A","remember_token":"rt-1","school_id":3,"avatar":"a.png"}})";
        QTest::newRow("known device") << true << true << false
                                      << QList<Step>{{"POST", kLogin, 200, knownUser}} << "account_ready" << "alice"
                                      << qint64(17) << 1 << "tok-login" << QStringList{"POST " + kLogin};
        QTest::newRow("unknown device, nested user")
            << true << true << false
            << QList<Step>{{"POST", kLogin, 404, R"({"message":"Device not found"})"},
                           {"POST", kRegister, 201, R"({"access":"tok-reg","user":{"id":21,"uuid":"u-21"}})"}}
            << "account_ready" << "<generated>" << qint64(21) << 1 << "tok-reg"
            << QStringList{"POST " + kLogin, "POST " + kRegister};
        // Registration may also answer with user_id and uuid beside the token instead of a nested
        // user, and with 200 instead of 201. Here user_id 33 becomes the row id.
        QTest::newRow("unknown device, flat keys")
            << true << true << false
            << QList<Step>{{"POST", kLogin, 404, "{}"},
                           {"POST", kRegister, 200, R"({"access":"tok-flat","user_id":33,"uuid":"u-33","school_id":4})"}}
            << "account_ready" << "<generated>" << qint64(33) << 1 << "tok-flat"
            << QStringList{"POST " + kLogin, "POST " + kRegister};
        // A login answer with a token but no user costs a second request. The row then comes from
        // the GET answer (id 44), while the token is still the one from the login.
        QTest::newRow("login without user, then the user fetch")
            << true << true << false
            << QList<Step>{{"POST", kLogin, 200, R"({"access":"tok-fetch"})"},
                           {"GET", kUser, 200, R"({"id":44,"username":"fetched","email":"f@mail.test"})"}}
            << "account_ready" << "fetched" << qint64(44) << 1 << "tok-fetch"
            << QStringList{"POST " + kLogin, "GET " + kUser};
        // The network reports wifi, but the service is given an address where nothing answers. The
        // fake backend therefore records no request, and the outcome equals that of an offline
        // start.
        QTest::newRow("backend unreachable") << true << false << false << QList<Step>{} << "offline_account_created"
                                             << "<generated>" << qint64(0) << 0 << "stale-token" << QStringList{};
        // The backend stays reachable on purpose: a request sent despite the missing network would
        // be recorded and break the empty request list.
        QTest::newRow("offline start") << false << true << false << QList<Step>{} << "offline_account_created"
                                       << "<generated>" << qint64(0) << 0 << "stale-token" << QStringList{};
        // The id is the text "33" instead of a number, so the whole answer is refused. Its token
        // "tok-bad" must not be stored either, and the device falls back to an offline account.
        QTest::newRow("registration id of the wrong type")
            << true << true << false
            << QList<Step>{{"POST", kLogin, 404, "{}"}, {"POST", kRegister, 201, R"({"access":"tok-bad","user_id":"33"})"}}
            << "offline_account_created" << "<generated>" << qint64(0) << 0 << "stale-token"
            << QStringList{"POST " + kLogin, "POST " + kRegister};
        // With a synced row present, a failed login ends the attempt. No registration follows,
        // since the request list holds the login alone, and both the row and the token stay as
        // they were.
        QTest::newRow("synced row, failing backend")
            << true << true << true << QList<Step>{{"POST", kLogin, 500, "oops"}} << "exists" << "keeper" << qint64(5)
            << 1 << "stale-token" << QStringList{"POST " + kLogin};
        QTest::newRow("synced row, offline") << false << true << true << QList<Step>{} << "exists" << "keeper"
                                             << qint64(5) << 1 << "stale-token" << QStringList{};
        // The login answer replaces the preset row: id 5 becomes 17 and "keeper" becomes "alice".
        // The row count checked in bootstrap() shows that the old row does not remain beside the
        // new one.
        QTest::newRow("synced row refreshed")
            << true << true << true << QList<Step>{{"POST", kLogin, 200, knownUser}} << "synced" << "alice" << qint64(17)
            << 1 << "tok-login" << QStringList{"POST " + kLogin};
    }

    // Sets up the world from one data row, runs ensureDeviceAccount once and then checks the
    // status, the traffic, the token, the stored row, the returned account and the log.
    void bootstrap()
    {
        QFETCH(bool, online);
        QFETCH(bool, reachable);
        QFETCH(bool, syncedRow);
        QFETCH(QList<Step>, script);
        QFETCH(QString, status);
        QFETCH(QString, username);
        QFETCH(qint64, rowId);
        QFETCH(int, synced);
        QFETCH(QString, token);
        QFETCH(QStringList, requests);

        if (syncedRow)
            presetSyncedRow();
        w->net->kinds = online ? QStringList{"wifi"} : QStringList{"none"};
        for (const Step &step : script)
            w->backend.on(step.method, step.route, FakeBackend::raw(step.status, step.body));
        AuthService auth(reachable ? w->backend.baseUrl() : FakeBackend::unreachableBaseUrl());

        const auto result = await(auth.ensureDeviceAccount(kDevice));
        // This outer result only tells whether the call itself completed. Business outcomes, even
        // "failed", arrive in the status string with ok() still true.
        QVERIFY(result.ok());
        QCOMPARE(result->status, status);
        QCOMPARE(requestLines(), requests);
        QCOMPARE(w->storedToken(), token);

        const db::Rows rows = w->users();
        // One device ends with one row on every path, whether the account was created, kept or
        // refreshed.
        QCOMPARE(rows.size(), 1);
        const db::Row row = rows.first();
        QCOMPARE(row.value("device_id").toString(), kDevice);
        QCOMPARE(row.value("synced").toInt(), synced);
        QCOMPARE(row.value("id").toLongLong(), rowId);
        if (username == QLatin1String("<generated>")) {
            // A generated name is one of eight words followed by the last eight characters of the
            // device id. The word is picked at random, so the test can only match a pattern.
            QVERIFY(QRegularExpression(QStringLiteral("^(student|learner|scholar|genius|brain|smart|bright|star)567890ab$"))
                        .match(row.value("username").toString())
                        .hasMatch());
            QCOMPARE(row.value("email").toString(), row.value("username").toString() + "@" + accountEmailDomain());
        } else {
            QCOMPARE(row.value("username").toString(), username);
        }

        // What the result carries: the account, or none for an offline
        // account (it is never the current account).
        if (status == QLatin1String("offline_account_created"))
            QVERIFY(!result->user.has_value());
        else
            QVERIFY(result->user.has_value());
        if (status == QLatin1String("synced")) // the row read before the refresh
            QCOMPARE(result->user->value("username").toString(), QStringLiteral("keeper"));

        // The device id works as a password and the token is one: neither is logged.
        for (const QString &line : w->env.log.lines()) {
            // Skips the first four characters of the id and searches for the 30 after them. The
            // shortened form "…90ab" that the service does log passes this check.
            QVERIFY2(!line.contains(kDevice.mid(4, 30)), qPrintable(line));
            // Both patterns are needed: the scripted tokens begin with "tok-", but "stale-token"
            // does not contain that text.
            QVERIFY2(!line.contains(QLatin1String("tok-")) && !line.contains(QLatin1String("stale-token")), qPrintable(line));
        }
    }

    void loginSendsOnlyTheDeviceIdAndStoresTheBackendRow()
    {
        w->backend.on("POST", kLogin,
                      FakeBackend::raw(200, R"({"access":"t1","user":{"id":9,"username":"u","email":"e@x","remember_token":"rt-9","last_login_at":"2026-06-01"}})"));
        const ServiceResult login = await(w->auth().deviceLogin(kDevice));
        QCOMPARE(login.status, QStringLiteral("online"));
        QVERIFY(!login.error.has_value());
        const FakeBackend::Request request = w->backend.requests().first();
        // Compares the exact bytes, so any additional field in the login body fails the test.
        QCOMPARE(request.body, QByteArray("{\"device_id\":\"" + kDevice.toUtf8() + "\"}"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // The key store does hold a token at this point, put there by init(), yet login must not
        // send it.
        QVERIFY(request.header("authorization").isEmpty());
        const db::Row row = w->users().first();
        QCOMPARE(row.value("remember_token").toString(), QStringLiteral("rt-9"));
        QCOMPARE(row.value("last_login_at").toString(), QStringLiteral("2026-06-01"));
        QCOMPARE(row.value("name").toString(), QStringLiteral("u")); // no name: the username
        QCOMPARE(row.value("is_online").toInt(), 1);
        // An exact time can be expected only because the service reads a fixed clock in this
        // world.
        QCOMPARE(row.value("last_seen").toString(), QStringLiteral("2026-06-15T10:00:00.000"));
        QVERIFY(w->env.log.inOrder({"Attempting device login for: …90ab", "Device login response: 200",
                                    "Device login successful for: u"}));
    }

    // Separates two kinds of failure. A plain refusal by the backend gives "failed" without an
    // error, while an answer that cannot be interpreted gives "failed" with an error text and one
    // log line.
    void loginFailuresAnswerFailedWithAnErrorOnlyWhenOneWasCaught_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasError");
        QTest::newRow("404") << 404 << QByteArray("{}") << false;
        // The login itself succeeds here, but it carries no user, so the service goes on to fetch
        // one and gets the 401 scripted in the test body.
        QTest::newRow("user fetch refused") << 200 << QByteArray(R"({"access":"t"})") << false;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << true;
        QTest::newRow("neither user nor access") << 200 << QByteArray(R"({"ok":true})") << true;
        QTest::newRow("user of the wrong type") << 200 << QByteArray(R"({"user":[1]})") << true;
        QTest::newRow("user id as text") << 200 << QByteArray(R"({"user":{"id":"1"}})") << true;
    }
    void loginFailuresAnswerFailedWithAnErrorOnlyWhenOneWasCaught()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasError);
        w->backend.on("POST", kLogin, FakeBackend::raw(status, body));
        w->backend.on("GET", kUser, FakeBackend::raw(401, "{}"));
        const ServiceResult login = await(w->auth().deviceLogin(kDevice));
        QCOMPARE(login.status, QStringLiteral("failed"));
        QCOMPARE(login.error.has_value(), hasError);
        QCOMPARE(w->env.log.lines().filter(QStringLiteral("Device login error: ")).size(), hasError ? 1 : 0);
        // No failure may leave a partly filled account behind.
        QVERIFY(w->users().isEmpty());
    }

    void registrationSendsTheGeneratedNamesInOrder()
    {
        w->backend.on("POST", kRegister, FakeBackend::raw(201, R"({"access":"t","user":{"id":3,"name":"Server Name"}})"));
        const ServiceResult registration = await(w->auth().registerDevice(kDevice));
        QCOMPARE(registration.status, QStringLiteral("account_created"));
        const QByteArray body = w->backend.requests().first().body;
        // The key order is part of the pattern: device_id, username, email, name. The display name
        // must be a capitalised word followed by " User".
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{\"device_id\":\"DEV-[^\"]+\",\"username\":\"[a-z]+567890ab\",\"email\":\"[a-z]+567890ab@[^\"]+\",\"name\":\"[A-Z][a-z]+ User\"\\}$"))
                     .match(QString::fromUtf8(body))
                     .hasMatch(),
                 body.constData());
        // The local row keeps the generated names, whatever the backend says.
        const db::Row row = w->users().first();
        QVERIFY(row.value("name").toString().endsWith(QLatin1String(" User")));
        QCOMPARE(row.value("avatar").toString(), QString());
    }

    void anOversizedTokenIsRefusedAndNotStored()
    {
        // 40 * 1024 gives 40960 characters, which is over the length the service accepts for an
        // access token.
        const QByteArray token(40 * 1024, 't');
        w->backend.on("POST", kLogin, FakeBackend::raw(200, R"({"access":")" + token + R"(","user":{"id":17,"username":"alice"}})"));
        w->backend.on("POST", kRegister, FakeBackend::raw(201, R"({"access":")" + token + R"(","user":{"id":21}})"));
        // Read before both calls, so the comparison at the end covers login and registration
        // together.
        const int writesBefore = w->env.keys->writes;
        const ServiceResult login = await(w->auth().deviceLogin(kDevice));
        const ServiceResult registration = await(w->auth().registerDevice(kDevice));
        for (const ServiceResult &answer : {login, registration}) {
            QCOMPARE(answer.status, QStringLiteral("failed"));
            QVERIFY2(answer.error.value_or(QString()).contains(QLatin1String("access token is too long")),
                     qPrintable(answer.error.value_or(QString())));
        }
        QCOMPARE(w->storedToken(), QStringLiteral("stale-token"));
        // The token comparison alone would miss a write that was later undone, whereas the write
        // counter does not.
        QCOMPARE(w->env.keys->writes, writesBefore);
        QVERIFY(w->users().isEmpty());
    }

    void registrationWithAnIdOfTheWrongTypeFailsWithTheErrorText()
    {
        w->backend.on("POST", kRegister, FakeBackend::raw(201, R"({"user_id":"33"})"));
        const ServiceResult registration = await(w->auth().registerDevice(kDevice));
        QCOMPARE(registration.status, QStringLiteral("failed"));
        // The error has to name the offending key, so that a log reader can tell which field had
        // the wrong type.
        QVERIFY(registration.error.value_or(QString()).contains(QLatin1String("\"user_id\"")));
        // A refused registration yields the fixed text "Registration failed"; the backend's own
        // message "taken" is not passed on.
        w->backend.on("POST", kRegister, FakeBackend::raw(409, R"({"message":"taken"})"));
        QCOMPARE(await(w->auth().registerDevice(kDevice)).error, std::optional<QString>("Registration failed"));
    }

    void deadlinesDifferBetweenLoginAndRegistration()
    {
        // 15 s and 30 s become 750 ms and 1500 ms; both answers take 1100 ms,
        // far enough from either deadline that a busy machine keeps the order.
        setDeadlineScale(0.05);
        // Would be a usable token if it came in time. At 1100 ms it misses the 750 ms login
        // deadline, so "slow" must not end up in the key store.
        w->backend.on("POST", kLogin, FakeBackend::raw(200, R"({"access":"slow"})", 1100ms));
        w->backend.on("POST", kRegister, FakeBackend::raw(201, R"({"access":"tok-r","user_id":8})", 1100ms));
        const auto result = await(w->auth().ensureDeviceAccount(kDevice));
        QVERIFY(result.ok());
        QCOMPARE(result->status, QStringLiteral("account_ready"));
        // The message states the unscaled deadline, 15000 ms, although the test waits only 750 ms.
        QVERIFY(w->env.log.contains("Device login error: request timed out after 15000 ms"));
        QCOMPARE(w->storedToken(), QStringLiteral("tok-r"));
        QCOMPARE(w->users().first().value("id").toLongLong(), 8);
    }

    void failingOnlineCheckReachesTheCaller()
    {
        // Makes the next network check fail. That failure must surface as a failed outer result
        // instead of being taken for "offline", which would create an offline account.
        w->net->failuresLeft = 1;
        QVERIFY(!await(w->auth().ensureDeviceAccount(kDevice)).ok());
    }

    void everyFailureGivesStatusFailedWithTheRegistrationError()
    {
        // No backend, and not even the local row can be written.
        QVERIFY(w->run(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        AuthService auth(FakeBackend::unreachableBaseUrl());
        const auto result = await(auth.ensureDeviceAccount(kDevice));
        QVERIFY(result.ok());
        QCOMPARE(result->status, QStringLiteral("failed"));
        QVERIFY(result->error.has_value());
        QVERIFY(w->env.log.contains("Both device login and registration failed"));
    }

    void secondOfflineStartReplacesTheFirstOfflineAccount()
    {
        w->net->kinds = {"none"};
        QCOMPARE(await(w->auth().ensureDeviceAccount(kDevice))->status, QStringLiteral("offline_account_created"));
        QCOMPARE(await(w->auth().ensureDeviceAccount(kDevice))->status, QStringLiteral("offline_account_created"));
        // The second start finds an unsynced row for the same device and must not add another
        // beside it.
        QCOMPARE(w->users().size(), 1);
        QVERIFY(w->backend.requests().isEmpty());
    }

    void generatedNames_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("digits stop the word") << "scholar1a2b3c4d" << "Scholar User";
        QTest::newRow("star") << "star9f00aa11" << "Star User";
        // The display name takes the leading run of letters, not a known word. In "brainab12cd34"
        // the id part starts with "ab", so the run is "brainab" and stops at the 1.
        QTest::newRow("hex letters join the word") << "brainab12cd34" << "Brainab User";
        // Without a leading letter there is no word to capitalise, so a fixed name is used
        // instead.
        QTest::newRow("no leading letter") << "9lives" << "Quillora User";
    }
    void generatedNames()
    {
        QFETCH(QString, username);
        QFETCH(QString, displayName);
        QCOMPARE(AuthService::generateDisplayName(username), displayName);
        QCOMPARE(AuthService::generateEmail(username), username + "@" + accountEmailDomain());
    }

    void usernameKeepsTheLastEightOfTheDeviceId()
    {
        QSet<QString> words;
        for (int i = 0; i < 200; ++i) {
            const QString name = AuthService::generateUsername(kDevice);
            QVERIFY(name.endsWith(QLatin1String("567890ab")));
            // Cutting off the eight characters of the device id leaves the random word, and the
            // set drops repeats.
            words.insert(name.chopped(8));
        }
        // All eight words must turn up. With even, independent picks, the chance that 200 draws
        // miss one is about 8 * (7/8)^200, or roughly 2 in 100 billion, so a random failure is not
        // a practical concern.
        QCOMPARE(words.size(), 8);
        // A short identifier is kept whole, without its dashes and lower-cased.
        const QString shortName = AuthService::generateUsername(QStringLiteral("A-b"));
        QVERIFY(shortName.endsWith(QLatin1String("ab")) && !shortName.contains(QLatin1Char('-')));
    }
};

// Starts a QCoreApplication without any GUI, which is enough for the event loop behind the awaited
// calls and lets the test run on machines without a display.
QTEST_GUILESS_MAIN(TestDeviceBootstrap)
#include "tst_device_bootstrap.moc"
