#pragma once

#include "account/connectivity.h"
#include "account/http_client.h"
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

// What a community test touches, private to it: key store, clock, log,
// connectivity, and a fake backend that `apiBaseUrl` points at.
struct CommunityWorld {
    TestEnv env;
    FakeBackend backend;
    std::shared_ptr<FakeConnectivity> net = std::make_shared<FakeConnectivity>();
    QTemporaryDir dir;

    CommunityWorld()
    {
        account::setConnectivity(net);
        account::setDeadlineScale(1.0);
        pointApiAt(backend.baseUrl());
        env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok"));
    }
    ~CommunityWorld()
    {
        account::setConnectivity(nullptr);
        account::setDeadlineScale(1.0);
        EnvSettings::reset();
    }

    // Writes API_URL into a private ".env" and loads it, as start-up would.
    bool pointApiAt(const QString &baseUrl) { return test::pointApiAt(dir.path(), baseUrl); }

    void goOffline() { net->kinds = {QStringLiteral("none")}; }
    void goOnline() { net->kinds = {QStringLiteral("wifi")}; }
};

} // namespace tavimo::test
