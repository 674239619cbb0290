#include "platform/key_store.h"

#include <QtTest>

using namespace tavimo;

class TestSystemKeyStore : public QObject {
    Q_OBJECT

private slots:
    void storesReadsAndRemovesTheApplicationsEntries()
    {
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") == QLatin1String("unix:path=/nonexistent/bus"))
            QSKIP("no session bus in this run");
        SystemKeyStore store;
        for (const char *name : {"cbt_db_encryption_key_v1", "access"}) {
            const QString key = QString::fromLatin1(name);
            const KeyStoreRead missing = QCoro::waitFor(store.read(key));
            QCOMPARE(missing.status, KeyStoreRead::Status::NotFound);
            QVERIFY(QCoro::waitFor(store.write(key, "secret-" + key)).ok);
            const KeyStoreRead found = QCoro::waitFor(store.read(key));
            QCOMPARE(found.status, KeyStoreRead::Status::Found);
            QCOMPARE(found.value, "secret-" + key);
            QVERIFY(QCoro::waitFor(store.remove(key)).ok);
            QCOMPARE(QCoro::waitFor(store.read(key)).status, KeyStoreRead::Status::NotFound);
        }
    }

    void readsThatTimeOutLeaveNothingBehind()
    {
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") == QLatin1String("unix:path=/nonexistent/bus"))
            QSKIP("no session bus in this run");
        SystemKeyStore store;
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("late"), QStringLiteral("value"))).ok);
        // The keyring answers after these readers have given up and gone;
        // its late answers must not land in their memory.
        SystemKeyStore hasty(QStringLiteral("tavimo"), std::chrono::milliseconds(1));
        for (int i = 0; i < 20; ++i)
            (void)QCoro::waitFor(hasty.read(QStringLiteral("late")));
        QTest::qWait(300);
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("late"))).value, QStringLiteral("value"));
    }

    void anUnreachableKeyringFailsRatherThanAnsweringEmpty()
    {
        // Run by its own test entry without a session bus. An unreachable
        // keyring must read as a failure, never as "no key", or a new database
        // key would take the old one's place.
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != QLatin1String("unix:path=/nonexistent/bus"))
            QSKIP("needs the process to start without a session bus");
        SystemKeyStore store(QStringLiteral("tavimo"), std::chrono::milliseconds(3000));
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("access"))).status, KeyStoreRead::Status::Failed);
        QVERIFY(!QCoro::waitFor(store.write(QStringLiteral("access"), QStringLiteral("x"))).ok);
    }
};

QTEST_GUILESS_MAIN(TestSystemKeyStore)
#include "tst_system_key_store.moc"
