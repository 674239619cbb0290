#include "account/splash_screen.h"
#include "account_test_case.h"
#include "database/app_database.h"
#include "database/free_space.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/navigator.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::account;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {
const QString kLogin = QStringLiteral("/v1/auth/device-login");
const QByteArray kKnownUser = R"({"access":"tok","user":{"id":17,"username":"alice","email":"a@mail.test"}})";
// How long the backend takes to answer the login: the gate shows "Preparing
// your dashboard..." that long, ample time for a busy machine to look at it.
constexpr auto kLoginDelay = 1000ms;

// The gate's waits at a tenth: 80 ms before each attempt, 300 ms after a failure.
constexpr double kScale = 0.1;
} // namespace

class TestSplashScreen : public AccountTestCase {
    Q_OBJECT
    std::unique_ptr<ui::Navigator> nav;

    // Empty once the gate is gone, so a late look fails the check instead of crashing.
    QString status(SplashScreen *s) const { return s ? s->findChild<QLabel *>("splashStatus")->text() : QString(); }
    bool hintVisible(SplashScreen *s) const { return s->findChild<QLabel *>("splashHint")->isVisibleTo(s); }

    SplashScreen *startGate()
    {
        auto *gate = new SplashScreen;
        nav->push(gate);
        nav->show();
        return gate;
    }

private slots:
    void init()
    {
        w = std::make_unique<AccountWorld>(*shared);
        // The gate builds its service on apiBaseUrl: point the ".env" values at the fake backend.
        QVERIFY(w->pointApiAt(w->backend.baseUrl()));

        SplashScreen::setTimeScale(kScale);
        nav = std::make_unique<ui::Navigator>();
        nav->resize(1000, 700);
        ui::Navigator::Routes routes;
        routes.insert("/home", [](const QVariant &) -> QWidget * {
            auto *home = new QLabel("home");
            home->setObjectName("home");
            return home;
        });
        nav->setRoutes(routes);
    }
    void cleanup()
    {
        nav.reset();
        QTest::qWait(50); // let deleted screens' pending steps end
        SplashScreen::setTimeScale(1.0);
        w.reset();
    }

    void knownDeviceGoesHomeAndTheGateIsGone()
    {
        w->backend.on("POST", kLogin, FakeBackend::raw(200, kKnownUser, kLoginDelay));
        QElapsedTimer clock;
        clock.start();
        QPointer<SplashScreen> gate = startGate();
        QCOMPARE(status(gate), QStringLiteral("Connecting..."));
        QVERIFY(!hintVisible(gate));

        QTRY_COMPARE_WITH_TIMEOUT(status(gate), QStringLiteral("Preparing your dashboard..."), 2000);
        QVERIFY2(clock.elapsed() >= 75, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(nav->top()->objectName(), QStringLiteral("home"), 3000);
        QCOMPARE(nav->depth(), 1);
        QVERIFY(!nav->canPop()); // going back cannot show the gate again
        QTRY_VERIFY(gate.isNull());
        QVERIFY(w->env.log.contains("Account ready, navigating to home"));

        // The device id was made by the gate and sent to the backend.
        const QString deviceId = w->env.keys->entries.value("device_id");
        QCOMPARE(deviceId.size(), 40);
        QCOMPARE(w->backend.requests().first().json().value("device_id").toString(), deviceId);
    }

    void failedAttemptShowsTheHintAndRetries()
    {
        // At half speed "Still connecting..." stands 400 ms, long enough to be
        // seen by a poll on a busy machine; the pause before it is 1.5 s.
        SplashScreen::setTimeScale(0.5);
        w->net->failuresLeft = 1; // the first online check fails
        w->backend.on("POST", kLogin, FakeBackend::raw(200, kKnownUser, kLoginDelay));
        QPointer<SplashScreen> gate = startGate();

        const QString failure = QStringLiteral("Initialization error: connectivity check unavailable");
        QTRY_VERIFY_WITH_TIMEOUT(w->env.log.contains(failure), 3000);
        // While backing off the status stays; a poll that noticed the failure
        // only after the pause has nothing left to look at.
        if (w->env.log.msSince(failure) < 1200)
            QCOMPARE(status(gate), QStringLiteral("Preparing your dashboard..."));
        QTRY_COMPARE_WITH_TIMEOUT(status(gate), QStringLiteral("Still connecting..."), 4000);
        const qint64 waited = w->env.log.msSince(failure);
        QVERIFY2(waited >= 1425, qPrintable(QString::number(waited)));
        QVERIFY(hintVisible(gate));
        QCOMPARE(gate->findChild<QLabel *>("splashHint")->text(), QStringLiteral("Please check your connection"));

        QTRY_COMPARE_WITH_TIMEOUT(status(gate), QStringLiteral("Preparing your dashboard..."), 3000);
        QVERIFY(hintVisible(gate)); // the hint stays once shown
        QCOMPARE(gate->attempts(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(nav->top()->objectName(), QStringLiteral("home"), 4000);
    }

    void refusedStatusRetriesUntilTheScreenGoes()
    {
        // No backend and no writable account row: every attempt answers "failed".
        QVERIFY(w->run("CREATE TEMP TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        QVERIFY(w->pointApiAt(FakeBackend::unreachableBaseUrl()));

        QPointer<SplashScreen> gate = startGate();
        QTRY_VERIFY_WITH_TIMEOUT(gate->attempts() >= 2, 3000);
        QVERIFY(w->env.log.contains("Account setup failed, retrying..."));
        QVERIFY(hintVisible(gate));

        // Closing the gate ends the loop without a trace.
        nav->replaceAll(new QLabel("elsewhere"));
        QTRY_VERIFY(gate.isNull());
        w->env.log.clear();
        QTest::qWait(600);
        QVERIFY(w->env.log.lines().filter("Account setup failed").isEmpty());
        QVERIFY(w->env.log.lines().filter("Creating/syncing account").isEmpty());
    }

    void retryPausesDoubleUpToAMinute()
    {
        QCOMPARE(SplashScreen::retryWait(1), 3000ms);
        QCOMPARE(SplashScreen::retryWait(2), 6000ms);
        QCOMPARE(SplashScreen::retryWait(3), 12000ms);
        QCOMPARE(SplashScreen::retryWait(5), 48000ms);
        QCOMPARE(SplashScreen::retryWait(6), 60000ms);
        QCOMPARE(SplashScreen::retryWait(40), 60000ms);
    }

    void hintNamesTheCauseOfTheFailures_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("hint"); // a folder's path follows where the hint names one
        QTest::newRow("keyring locked") << "locked" << SplashScreen::kKeyringLockedHint;
        QTest::newRow("keyring unavailable") << "unavailable" << SplashScreen::kKeyringUnavailableHint;
        QTest::newRow("data folder not writable") << "data" << SplashScreen::kFolderNotWritableHint;
        QTest::newRow("existing account, read-only database") << "read-only file" << SplashScreen::kFolderNotWritableHint;
        QTest::newRow("existing account, data folder not writable") << "existing folder" << SplashScreen::kFolderNotWritableHint;
        QTest::newRow("existing account, 16 KB free") << "nearly full disk" << SplashScreen::kDiskFullHint;
        QTest::newRow("nothing local at fault") << "connection" << SplashScreen::kConnectionHint;
    }
    void hintNamesTheCauseOfTheFailures()
    {
        QFETCH(QString, cause);
        QFETCH(QString, hint);
        QVERIFY(w->pointApiAt(FakeBackend::unreachableBaseUrl()));
        // A file standing where a folder should be: no one, not even root,
        // can create a file inside it.
        QTemporaryDir scratch;
        const QString blocker = scratch.filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray dataFolder = qgetenv("LOCALAPPDATA");
        const QString folder = w->env.dbFolder();
        const QString movedFolder = scratch.filePath("moved");
        const auto restore = qScopeGuard([&] {
            qputenv("LOCALAPPDATA", dataFolder);
            w->env.keys->locked = false;
            w->env.keys->failReads = false;
            if (cause == "existing folder" && QFile::remove(folder))
                QDir().rename(movedFolder, folder);
            if (cause == "read-only file")
                w->run("PRAGMA query_only = OFF");
            db::setFreeSpaceFigure(std::nullopt);
        });
        const QString keyBefore = w->env.keys->entries.value(db::AppDatabase::kKeyEntry);

        if (cause == "connection") {
            // Everything local works; only saving the account is refused.
            QVERIFY(w->run("CREATE TEMP TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'x'); END"));
        } else if (cause == "nearly full disk") {
            // One row still fits; a session's answers would not.
            QVERIFY(await(AuthService::saveLocalAccount(loggedInRow(QStringLiteral("keeper")))));
            db::setFreeSpaceFigure(16 * 1024);
            hint += QDir::toNativeSeparators(folder);
        } else if (cause == "read-only file" || cause == "existing folder") {
            // The account is found without a write; only practising would write.
            QVERIFY(await(AuthService::saveLocalAccount(loggedInRow(QStringLiteral("keeper")))));
            if (cause == "read-only file") {
                // Root writes to any file whatever its mode: the engine
                // answers a connection that may only read as it answers a
                // read-only file.
                QVERIFY(w->run("PRAGMA query_only = ON"));
                hint += QDir::toNativeSeparators(w->env.dbPath());
            } else {
                // The open file stays writable, but no journal can be made
                // beside it: a file stands where the folder was.
                QVERIFY(QDir().rename(folder, movedFolder));
                QFile stand(folder);
                QVERIFY(stand.open(QIODevice::WriteOnly));
                hint += QDir::toNativeSeparators(folder);
            }
        } else {
            db::AppDatabase::closeDatabase();
        }
        if (cause == "locked")
            w->env.keys->locked = true;
        if (cause == "unavailable")
            w->env.keys->failReads = true;
        if (cause == "data") {
            qputenv("LOCALAPPDATA", blocker.toUtf8());
            hint += QDir::toNativeSeparators(blocker + "/tavimo");
        }

        QPointer<SplashScreen> gate = startGate();
        QTRY_VERIFY_WITH_TIMEOUT(gate && hintVisible(gate), 5000);
        QCOMPARE(gate->hintText(), hint);
        QCOMPARE(nav->top(), static_cast<QWidget *>(gate.data()));
        QVERIFY(!w->env.log.contains("Account ready, navigating to home"));
        nav->replaceAll(new QLabel("elsewhere"));
        // A keyring that fails is never taken for one without a key.
        QVERIFY(!w->env.log.contains("DB key generated and stored"));
        QCOMPARE(w->env.keys->entries.value(db::AppDatabase::kKeyEntry), keyBefore);
    }

    void answerAfterTheScreenWentChangesNothing()
    {
        auto *base = new QLabel("base");
        base->setObjectName("base");
        nav->push(base);
        w->backend.on("POST", kLogin, FakeBackend::raw(200, kKnownUser, kLoginDelay));
        QPointer<SplashScreen> gate = startGate();
        QTRY_COMPARE_WITH_TIMEOUT(w->backend.requests().size(), 1, 2000);
        nav->pop();
        QTRY_VERIFY(gate.isNull());
        // The bootstrap still ends on its own; the gate's last step follows at once.
        QTRY_VERIFY_WITH_TIMEOUT(w->env.log.contains("Device login successful"), 5000);
        QTest::qWait(50);
        QCOMPARE(nav->top()->objectName(), QStringLiteral("base"));
        QVERIFY(!w->env.log.contains("Account ready, navigating to home"));
    }

    void pageShowsLogoSpinnerAndStatus()
    {
        w->net->kinds = {"none"};
        SplashScreen::setTimeScale(1.0); // stay on "Connecting..." while we look
        QPointer<SplashScreen> gate = startGate();
        QVERIFY(QTest::qWaitForWindowExposed(nav.get()));

        // No logo asset in this build: the disc with the school icon stands in.
        auto *fallback = gate->findChild<QWidget *>("splashLogoFallback");
        QVERIFY(fallback);
        QCOMPARE(fallback->size(), QSize(180, 180));
        auto *spinner = gate->findChild<ui::BusyIndicator *>("splashProgress");
        QVERIFY(spinner && spinner->isSpinning());
        QCOMPARE(spinner->strokeWidth(), 3.0);
        auto *label = gate->findChild<QLabel *>("splashStatus");
        QCOMPARE(spinner->geometry().top() - fallback->geometry().bottom() - 1, 60);
        QCOMPARE(label->geometry().top() - spinner->geometry().bottom() - 1, 32);
        QCOMPARE(gate->palette().color(QPalette::Window), QColor(Qt::white));

        const QImage shot = nav->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath("tavimo_splash.png")));
        // The disc's pale tint left of the icon, the icon's dark purple at its centre.
        const QPoint disc = fallback->mapTo(nav.get(), QPoint(20, 90));
        QCOMPARE(shot.pixelColor(disc), ui::colors::kPurple100);
    }
};

QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
