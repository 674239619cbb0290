/*
 * Checks AuthService::updateProfile from the request it sends to the row it leaves in the users
 * table. Each test starts with a stored token, a device id and a synced row, scripts the fake
 * backend's answer, then looks at the result, the recorded requests, the log and the table. A
 * refused or failed update must leave the old row as it was, while a successful one rewrites it
 * from the arguments, the answer and the old row.
 */
#include "account_test_case.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::account;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {
const QString kDevice = kLoggedInDevice;
const QString kPut = QStringLiteral("/v1/auth/user");
const QString kGet = QStringLiteral("/v1/auth/user/");
} // namespace

class TestProfileUpdate : public AccountTestCase {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so changes to the token, network or table in one
    // case do not reach the next.
    void init()
    {
        w = std::make_unique<AccountWorld>(*shared);
        w->env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok-p"));
        // This is the same id the stored row carries, so the service finds that row as this
        // device's own.
        account::openPreferences()->setValue(QStringLiteral("device_id"), kDevice);
        // The device's synced row, as a login left it.
        LocalAccountFields f = loggedInRow(QStringLiteral("before"));
        // These three values differ from plain defaults so that a later test can tell a value
        // carried over from the old row from one filled in anew.
        f.rememberToken = QStringLiteral("rt-old");
        f.schoolId = 2;
        f.password = QStringLiteral("kept-hash");
        QVERIFY(await(AuthService::saveLocalAccount(f)));
        // Drops the lines written by the save above, so the log checks see only what the update
        // writes.
        w->env.log.clear();
    }

    // Each row gives the PUT answer, the answer to a possible follow-up GET, and the expected
    // status and text. A getStatus of 0 also means that a GET would fail the test.
    void update_data()
    {
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<QByteArray>("putBody");
        QTest::addColumn<int>("getStatus"); // 0: no user fetch expected
        QTest::addColumn<QByteArray>("getBody");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text"); // message on success, error otherwise

        const QByteArray user = R"({"user":{"id":5,"name":"Server Name","device_id":"DEV-x-1234","last_seen":"2026-06-14T00:00:00"}})";
        QTest::newRow("saved") << 200 << user << 0 << QByteArray() << "success" << "Profile updated successfully!";
        // A success without a "user" object makes the service fetch the user with a second
        // request. If that fetch fails, as in the next row, the whole update counts as failed
        // although the PUT was accepted.
        QTest::newRow("saved, user fetched") << 200 << QByteArray(R"({"ok":true})") << 200
                                             << QByteArray(R"({"id":5,"name":"Fetched"})") << "success"
                                             << "Profile updated successfully!";
        QTest::newRow("saved, user fetch refused") << 200 << QByteArray("{}") << 404 << QByteArray("{}") << "failed"
                                                   << "Update failed. Please try again.";
        // The email error stands first in the body, yet the username's is expected: the choice
        // goes by field, not by position. Of its two messages only the first, "Name taken", is
        // shown.
        QTest::newRow("422 username before email")
            << 422 << QByteArray(R"({"errors":{"email":["Email taken"],"username":["Name taken","Too short"]}})") << 0
            << QByteArray() << "failed" << "Name taken";
        // Errors for neither username nor email give the general text, and so does a 422 without
        // an errors object.
        QTest::newRow("422 other fields only") << 422 << QByteArray(R"({"errors":{"avatar":["Too big"]}})") << 0
                                               << QByteArray() << "failed" << "Validation failed";
        QTest::newRow("422 without errors") << 422 << QByteArray(R"({"message":"no"})") << 0 << QByteArray() << "failed"
                                            << "Validation failed";
        // Here the list holds the number 1. A malformed answer ends as a network error naming the
        // field, not as "Validation failed".
        QTest::newRow("422 messages not texts") << 422 << QByteArray(R"({"errors":{"email":[1]}})") << 0 << QByteArray()
                                                << "failed" << "Network error: validation messages of \"email\" are not all strings";
        QTest::newRow("500") << 500 << QByteArray("down") << 0 << QByteArray() << "failed" << "Update failed. Please try again.";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << 0 << QByteArray() << "failed"
                                  << "Network error: response is not JSON: illegal number";
        // The id must be a JSON number; the text "5" is not converted, and the update fails
        // despite the status 200.
        QTest::newRow("user id as text") << 200 << QByteArray(R"({"user":{"id":"5"}})") << 0 << QByteArray() << "failed"
                                         << "Network error: field \"id\" is a string, expected an integer";
    }
    void update()
    {
        QFETCH(int, putStatus);
        QFETCH(QByteArray, putBody);
        QFETCH(int, getStatus);
        QFETCH(QByteArray, getBody);
        QFETCH(QString, status);
        QFETCH(QString, text);
        w->backend.on("PUT", kPut, FakeBackend::raw(putStatus, putBody));
        // The GET is scripted only where one is expected; the count further down checks that it
        // happened once or not at all.
        if (getStatus)
            w->backend.on("GET", kGet, FakeBackend::raw(getStatus, getBody));

        const auto result = await(w->auth().updateProfile("newname", "new@mail.test", "New Name"));
        // A refused update is still an ok result: the refusal is told by status and error. Only
        // failures such as those in checkAndTokenFailuresReachTheCaller make ok() false.
        QVERIFY(result.ok());
        QCOMPARE(result->status, status);
        QCOMPARE(result->succeeded(), status == QLatin1String("success"));
        QCOMPARE(status == QLatin1String("success") ? result->message.value_or("") : result->error.value_or(""), text);

        const FakeBackend::Request put = w->backend.requestsTo("PUT", kPut).value(0);
        // Compares the exact bytes, so the order of the keys matters as well as their values.
        QCOMPARE(put.body, QByteArray(R"({"username":"newname","email":"new@mail.test","name":"New Name"})"));
        QCOMPARE(put.header("authorization"), QByteArray("Bearer tok-p"));
        QCOMPARE(w->backend.count("GET", kGet), getStatus ? 1 : 0);
        if (getStatus)
            QCOMPARE(w->backend.requestsTo("GET", kGet).first().header("authorization"), QByteArray("Bearer tok-p"));
        QVERIFY(w->env.log.contains("Update response status: " + QString::number(putStatus)));
        QVERIFY(w->env.log.contains("Update response body length: " + QString::number(putBody.size())));
        // Neither the token nor the answer's body may reach the log. Bodies of 8 bytes or fewer,
        // such as "{}" or "down", are left out because so short a text could turn up in an
        // unrelated line.
        for (const QString &line : w->env.log.lines())
            QVERIFY2(!line.contains(QLatin1String("tok-p")) && !(putBody.size() > 8 && line.contains(QString::fromUtf8(putBody))),
                     qPrintable(line));

        const db::Rows rows = w->users();
        // Whatever the reason for the failure, the row from init must still be there, alone and
        // under its old username.
        if (status != QLatin1String("success")) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value("username").toString(), QStringLiteral("before"));
        }
    }

    void savedUpdateRewritesTheRowFromArgumentsMapAndOldRow()
    {
        // The answer leaves out username, email, name, remember_token and school_id, so each of
        // these must come from the arguments or from the old row.
        w->backend.on("PUT", kPut,
                      FakeBackend::raw(200, R"({"user":{"id":5,"uuid":"u-5","device_id":")" + kDevice.toUtf8()
                                                + R"(","last_seen":"2026-06-14T00:00:00","avatar":"me.png"}})"));
        QVERIFY(await(w->auth().updateProfile("newname", "new@mail.test", QString()))->succeeded());
        // An empty display name is not sent, and the local name falls back to the username.
        QCOMPARE(w->backend.requests().first().body, QByteArray(R"({"username":"newname","email":"new@mail.test"})"));
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        const db::Row row = rows.first();
        QCOMPARE(row.value("username").toString(), QStringLiteral("newname"));
        QCOMPARE(row.value("email").toString(), QStringLiteral("new@mail.test"));
        QCOMPARE(row.value("name").toString(), QStringLiteral("newname"));
        QCOMPARE(row.value("uuid").toString(), QStringLiteral("u-5"));
        // The token, school and password hash are in neither the arguments nor the answer, so a
        // rewrite that ignored the old row would lose them.
        QCOMPARE(row.value("remember_token").toString(), QStringLiteral("rt-old"));
        QCOMPARE(row.value("school_id").toLongLong(), 2);
        QCOMPARE(row.value("password").toString(), QStringLiteral("kept-hash"));
        QCOMPARE(row.value("avatar").toString(), QStringLiteral("me.png"));
        QCOMPARE(row.value("last_seen").toString(), QStringLiteral("2026-06-14T00:00:00"));
        QCOMPARE(row.value("synced").toInt(), 1);
        QVERIFY(w->env.log.contains("Profile updated successfully"));
    }

    void offlineSendsNothing()
    {
        w->net->kinds = {"none"};
        const auto result = await(w->auth().updateProfile("a", "b"));
        QCOMPARE(result->status, QStringLiteral("offline"));
        QCOMPARE(result->error.value_or(""),
                 QStringLiteral("You are offline. Please connect to the internet to update your profile."));
        QVERIFY(w->backend.requests().isEmpty());
    }

    void withoutATokenNothingIsSent()
    {
        // The network is up and the row is synced, so the missing token alone must stop the update
        // before a request goes out.
        w->env.keys->entries.clear();
        const auto result = await(w->auth().updateProfile("a", "b"));
        QCOMPARE(result->status, QStringLiteral("failed"));
        QCOMPARE(result->error.value_or(""), QStringLiteral("You must be logged in to update your profile."));
        QVERIFY(w->backend.requests().isEmpty());
    }

    void neverSyncedAccountIsRefusedBeforeAnythingIsSent()
    {
        // The account made offline at start-up: its row is not synced.
        QVERIFY(w->run(QStringLiteral("UPDATE users SET synced = 0")));
        // Token and network are in order here; only the synced flag is 0, and the refusal must
        // come before the PUT so that backend and table both stay unchanged.
        const auto result = await(w->auth().updateProfile("newname", "new@mail.test", "New Name"));
        QCOMPARE(result->status, QStringLiteral("failed"));
        QVERIFY(!result->succeeded());
        QVERIFY(result->error.value_or("").contains(QLatin1String("Connect this device to the internet")));
        QVERIFY(w->backend.requests().isEmpty());
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("username").toString(), QStringLiteral("before"));
    }

    void failedLocalRewriteIsReportedAndKeepsTheOldRow()
    {
        w->backend.on("PUT", kPut, FakeBackend::raw(200, R"({"user":{"id":5,"name":"Server Name"}})"));
        // This trigger refuses every insert into users, so the local rewrite fails after the
        // backend has already accepted the change. The error text has to tell the user both
        // halves.
        QVERIFY(w->run(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        const auto result = await(w->auth().updateProfile("newname", "new@mail.test", "New Name"));
        QCOMPARE(result->status, QStringLiteral("failed"));
        QVERIFY(!result->succeeded());
        QCOMPARE(result->error.value_or(""),
                 QStringLiteral("Your profile was updated online, but this device could not store it. Please try again."));
        QVERIFY(!w->env.log.contains("Profile updated successfully"));
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("username").toString(), QStringLiteral("before"));
        // The old row must survive whole, still under this device's id, or the device would be
        // left without its account.
        QCOMPARE(rows.first().value("device_id").toString(), kDevice);
    }

    void rowStaysKeyedByThisDevice()
    {
        // Whatever device the backend names, the device's one row is replaced.
        w->backend.on("PUT", kPut, FakeBackend::raw(200, R"({"user":{"id":5,"device_id":"DEV-elsewhere"}})"));
        QVERIFY(await(w->auth().updateProfile("newname", "new@mail.test"))->succeeded());
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("device_id").toString(), kDevice);
        QCOMPARE(rows.first().value("username").toString(), QStringLiteral("newname"));
    }

    void checkAndTokenFailuresReachTheCaller()
    {
        // The single failure is used up by the first call's online check. The second call gets
        // past that check and fails at reading the token instead, so the two causes are tested
        // apart.
        w->net->failuresLeft = 1;
        QVERIFY(!await(w->auth().updateProfile("a", "b")).ok());
        w->env.keys->failReads = true;
        QVERIFY(!await(w->auth().updateProfile("a", "b")).ok());
    }

    void slowBackendTimesOutAfterFifteenSeconds()
    {
        // At this scale the 15000 ms limit passes in 150 ms, well before the backend's answer at
        // 400 ms. The error text still gives the unscaled 15000 ms.
        setDeadlineScale(0.01);
        w->backend.on("PUT", kPut, FakeBackend::raw(200, "{}", 400ms));
        const auto result = await(w->auth().updateProfile("a", "b"));
        QCOMPARE(result->error.value_or(""), QStringLiteral("Network error: request timed out after 15000 ms"));
        QVERIFY(w->env.log.contains("Update profile error: request timed out after 15000 ms"));
    }
};

QTEST_GUILESS_MAIN(TestProfileUpdate)
#include "tst_profile_update.moc"
