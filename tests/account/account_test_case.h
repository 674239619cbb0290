#pragma once

#include "account_world.h"

#include <QObject>

#include <memory>

namespace tavimo::test {

// The set-up every account test shares: one environment (and database) for
// the program and a fresh AccountWorld for each test. A test that needs more
// in its init() or cleanup() declares its own, which QtTest calls instead.
class AccountTestCase : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TestEnv> shared;
    std::unique_ptr<AccountWorld> w;

private slots:
    void initTestCase() { shared = std::make_unique<TestEnv>(); }
    void cleanupTestCase() { shared.reset(); }
    void init() { w = std::make_unique<AccountWorld>(*shared); }
    void cleanup() { w.reset(); }
};

// The device of the tests that start from a row a login left behind.
inline const QString kLoggedInDevice = QStringLiteral("DEV-0b1e2c3d-aaaa-4bbb-8ccc-1234567890ab");

// That device's synced row, as a login leaves it.
inline account::LocalAccountFields loggedInRow(const QString &username)
{
    account::LocalAccountFields f;
    f.username = username;
    f.email = username + QStringLiteral("@mail.test");
    f.deviceId = kLoggedInDevice;
    f.id = 5;
    f.lastSeen = QStringLiteral("2026-06-01T08:00:00.000");
    f.isOnline = 1;
    f.synced = 1;
    return f;
}

} // namespace tavimo::test
