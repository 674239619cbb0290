/*
 * Checks how AuthService writes the local account to the users table and reads it back. The tests
 * build their input with one helper, save it, then compare the table's rows, the answer of
 * getCurrentUser and the captured log lines. All of them work through w, the world that the base
 * class holds, whose clock and log also feed the expected values.
 */
#include "account_test_case.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::account;
using namespace tavimo::test;

namespace {
const QString kDevice = QStringLiteral("DEV-11111111-2222-4333-8444-555566667777");

// The synced argument sets isOnline as well, so the two flags agree in these tests. The id and
// name stay unset, which lets a test see what the store fills in.
LocalAccountFields fields(const QString &username, int synced, const QString &device = kDevice)
{
    LocalAccountFields f;
    f.username = username;
    f.email = username + QStringLiteral("@mail.test");
    f.deviceId = device;
    f.password = QString::fromUtf8("");
    f.lastSeen = QStringLiteral("2026-06-15T09:00:00.000");
    f.isOnline = synced;
    f.synced = synced;
    return f;
}
} // namespace

class TestLocalAccountStore : public AccountTestCase {
    Q_OBJECT

private slots:
    void savingTwiceLeavesOneRowWithTheSecondValues()
    {
        QVERIFY(await(AuthService::saveLocalAccount(fields("first", 1))));
        // Moves the clock between the saves so the times tell them apart: the expected 11:00 is
        // the shifted time, and a creation time kept from the first save would read an hour
        // earlier.
        w->env.clock->time = w->env.clock->time.addSecs(3600);
        auto second = fields("second", 1);
        second.id = 42;
        QVERIFY(await(AuthService::saveLocalAccount(second)));
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("username").toString(), QStringLiteral("second"));
        QCOMPARE(rows[0].value("id").toLongLong(), 42);
        QCOMPARE(rows[0].value("created_at").toString(), QStringLiteral("2026-06-15T11:00:00.000"));
        QCOMPARE(rows[0].value("updated_at"), rows[0].value("created_at"));
    }

    void missingValuesTakeTheirDefaults()
    {
        QVERIFY(await(AuthService::saveLocalAccount(fields("plain", 0))));
        const db::Row row = w->users().value(0);
        QCOMPARE(row.value("id").toLongLong(), 0);
        QCOMPARE(row.value("name").toString(), QStringLiteral("plain"));
        QCOMPARE(row.value("is_active").toLongLong(), 1);
        QCOMPARE(row.value("school_id").toLongLong(), 0);
        for (const char *column : {"uuid", "first_name", "last_name", "phone", "email_verified_at", "remember_token",
                                   "last_login_ip", "last_login_at", "avatar", "password"}) {
            // The null check has to come first, because a NULL column also turns into an empty
            // string and would pass the comparison below.
            QVERIFY2(!row.value(column).isNull(), column);
            QCOMPARE(row.value(column).toString(), QString());
        }
        QCOMPARE(row.value("device_id").toString(), kDevice);
        QCOMPARE(row.value("last_seen").toString(), QStringLiteral("2026-06-15T09:00:00.000"));
    }

    void onlyASyncedRowIsTheCurrentAccount()
    {
        QVERIFY(await(AuthService::saveLocalAccount(fields("offline", 0))));
        QVERIFY(!await(AuthService::getCurrentUser()).has_value());
        QCOMPARE(w->users().size(), 1); // screens reading the first row do see it

        // A different device id and a synced flag of 1: the answer must follow the flag, although
        // the row does not carry kDevice.
        auto other = fields("other", 1, QStringLiteral("DEV-other-device-0000"));
        other.id = 9;
        QVERIFY(await(AuthService::saveLocalAccount(other)));
        const auto current = await(AuthService::getCurrentUser());
        QVERIFY(current.has_value());
        QCOMPARE(current->value("username").toString(), QStringLiteral("other"));
        QCOMPARE(current->size(), 22);
        QVERIFY(w->env.log.contains("📱 Found local user: other"));
    }

    void failedInsertKeepsTheEarlierRow()
    {
        QVERIFY(await(AuthService::saveLocalAccount(fields("kept", 1))));
        // RAISE(ABORT) undoes only the refused insert, so the old row survives only if the save as
        // a whole leaves it in place. The name condition lets other saves through.
        QVERIFY(w->run(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON users WHEN NEW.username = 'boom' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(!await(AuthService::saveLocalAccount(fields("boom", 1))));
        const db::Rows rows = w->users();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("username").toString(), QStringLiteral("kept"));
        QVERIFY(w->env.log.inOrder({"rawExecute error: refused", "Save local account error: refused"}));
    }

    void theLogShowsOnlyTheEndOfTheDeviceId()
    {
        QVERIFY(await(AuthService::saveLocalAccount(fields("someone", 1))));
        QVERIFY(w->env.log.contains("Saving local account - Username: someone, DeviceId: …7777"));
        QVERIFY(w->env.log.contains("Local account saved for: someone"));
        // Skips "DEV-" and takes the next 20 characters, "11111111-2222-4333-8", so the permitted
        // ending 7777 is not part of the search.
        for (const QString &line : w->env.log.lines())
            QVERIFY2(!line.contains(kDevice.mid(4, 20)), qPrintable(line));
    }

    void failingQueryAnswersNoAccount()
    {
        // Without the table the query itself fails, which must look like "no account" to the
        // caller and leave exactly one error line.
        QVERIFY(w->run(QStringLiteral("DROP TABLE users")));
        QVERIFY(!await(AuthService::getCurrentUser()).has_value());
        QVERIFY(w->env.log.lines().filter(QStringLiteral("Error getting current user: ")).size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalAccountStore)
#include "tst_local_account_store.moc"
