#pragma once

#include "account/auth_service.h"
#include "account/connectivity.h"
#include "account/device_identity.h"
#include "account/http_client.h"
#include "database/app_database.h"
#include "platform/env_settings.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace tavimo::test {

// Everything an account test touches, private to it: database folder, key
// store, clock, log, preference file, connectivity and a fake backend.
struct AccountWorld {
    TestEnv env;
    FakeBackend backend;
    std::shared_ptr<FakeConnectivity> net = std::make_shared<FakeConnectivity>();
    QTemporaryDir prefsDir;

    AccountWorld()
    {
        account::setConnectivity(net);
        account::setPreferencesFile(prefsDir.filePath(QStringLiteral("preferences.ini")));
        account::setDeadlineScale(1.0);
        EnvSettings::reset();
    }
    ~AccountWorld()
    {
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
        account::setDeadlineScale(1.0);
        EnvSettings::reset();
    }

    account::AuthService auth() const { return account::AuthService(backend.baseUrl()); }

    // The rows of the users table, first inserted first.
    static QCoro::Task<db::Rows> queryUsers()
    {
        const auto rows = co_await db::AppDatabase::rawQuery(QString::fromUtf8("SELECT * FROM users ORDER BY rowid"));
        co_return rows ? *rows : db::Rows();
    }
    static QCoro::Task<bool> execute(QString sql)
    {
        const auto done = co_await db::AppDatabase::rawExecute(sql);
        co_return done.ok();
    }
    db::Rows users() const { return QCoro::waitFor(queryUsers()); }
    bool run(const QString &sql) const { return QCoro::waitFor(execute(sql)); }
    QString storedToken() const { return env.keys->entries.value(QStringLiteral("access")); }
};

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace tavimo::test
