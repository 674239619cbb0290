#include "app/startup.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "account/connectivity_service.h"
#include "database/app_database.h"
#include "database/purge.h"
#include "platform/env_settings.h"
#include "platform/logging.h"
#include "questions/image_backend.h"
#include "questions/tex_typesetter.h"

namespace tavimo::app {
namespace {
bool warmedUp = false;
} // namespace

void warmUpMathRenderer()
{
    if (warmedUp)
        return;
    warmedUp = true;
    // Loading the typesetter's script takes a few hundred milliseconds: it
    // happens on the typesetter's worker, and the first formula shown waits
    // there for it while the window stays responsive.
    questions::TexTypesetter::instance().warmUp();
}

bool mathRendererWarmedUp()
{
    return warmedUp;
}

namespace {

// Question pictures ask for the token only when they load from the backend.
QCoro::Task<QString> pictureAccessToken()
{
    const auto token = co_await account::AuthService::getAccessToken();
    if (!token.ok() || !token.value())
        co_return QString();
    co_return QString(*token.value());
}

} // namespace

QCoro::Task<void> runStartup()
{
    warmUpMathRenderer();

    // The window's close request arrives as a close event (AppRoot::closeEvent),
    // so the desktop window needs no further preparation here.

    if (const auto failure = EnvSettings::load())
        logLine(QString::fromUtf8("Warning: Could not load .env file: ") + *failure);
    else
        logLine(QString::fromUtf8("Environment variables loaded successfully"));
    questions::setImageBackend({account::apiBaseUrl(), &pictureAccessToken});

    const auto db = co_await db::AppDatabase::getDatabase();
    if (!db) {
        logLine(QString::fromUtf8("Error initializing database: ") + db.error());
    } else {
        logLine(QString::fromUtf8("Database initialized successfully"));
        co_await db::maybePurgeOldPracticeData();
        logLine(QString::fromUtf8("Practice data retention check complete"));
    }

    const Status connectivity = co_await account::ConnectivityService::instance().init();
    if (connectivity)
        logLine(QString::fromUtf8("ConnectivityService initialized successfully"));
    else
        logLine(QString::fromUtf8("Error initializing ConnectivityService: ") + connectivity.error());
}

QCoro::Task<void> runAfterFirstWindow()
{
    const auto damaged = co_await db::AppDatabase::checkForDamage();
    if (!damaged)
        logLine(QString::fromUtf8("Database check could not run: ") + damaged.error());
    else if (*damaged)
        logLine(QString::fromUtf8("Damaged database set aside and its history recovered"));
    else
        logLine(QString::fromUtf8("Database check found no damage"));
}

} // namespace tavimo::app
