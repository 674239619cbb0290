#pragma once

#include "account/auth_service.h"
#include "account/connectivity.h"
#include "account/device_identity.h"
#include "account/http_client.h"
#include "database/app_database.h"
#include "platform/env_settings.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tavimo::test {

// Everything an account test touches, private to it: key store, clock, log,
// users table, preference file, connectivity and a fake backend. The
// database itself is shared by the tests of one program, because creating
// an encrypted one costs most of a second.
struct AccountWorld {
    TestEnv &env;
    FakeBackend backend;
    std::shared_ptr<FakeConnectivity> net = std::make_shared<FakeConnectivity>();
    QTemporaryDir prefsDir;

    explicit AccountWorld(TestEnv &shared) : env(shared)
    {
        env.keys->entries.clear();
        env.keys->failReads = false;
        env.keys->failWrites = false;
        env.keys->locked = false;
        env.clock->time = QDateTime(QDate(2026, 6, 15), QTime(10, 0));
        run(QStringLiteral("DROP TRIGGER IF EXISTS temp.refuse"));
        run(QStringLiteral("DELETE FROM users"));
        env.log.clear();
        account::setConnectivity(net);
        account::setPreferencesFile(prefsDir.filePath(QStringLiteral("preferences.ini")));
        account::setDeadlineScale(1.0);
        EnvSettings::reset();
    }
    ~AccountWorld()
    {
        if (!run(QStringLiteral("SELECT count(*) FROM users"))) {
            // A test broke the schema: start the next one on a fresh file.
            db::AppDatabase::closeDatabase();
            QFile::remove(env.dbPath());
        }
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
        account::setDeadlineScale(1.0);
        EnvSettings::reset();
    }

    account::AuthService auth() const { return account::AuthService(backend.baseUrl()); }

    // Writes API_URL into the private ".env" and loads it, as start-up would,
    // for the code that builds its services on `apiBaseUrl`. False when the
    // file could not be written or read back.
    bool pointApiAt(const QString &baseUrl) const { return test::pointApiAt(prefsDir.path(), baseUrl); }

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

} // namespace tavimo::test
