/*
 * Drives the real account page in a window against a local database and a fake backend, and checks
 * what it shows, sends and stores. A fresh world is built around each test run: it prepares token,
 * device id, launcher and window, and the test then adds an account row, opens the page and waits
 * for it to load. Widgets are looked up by object name, so those names are the contract between
 * page and tests. Results are read from the page, the snack bar, the backend's recorded requests,
 * the launcher and the users table. Rows and backend answers have to be in place before the step
 * that reads them.
 */
#include "account/account_test_case.h"
#include "shell/account_screen.h"
#include "shell/account_widgets.h"
#include "shell/data_removal.h"
#include "support/fake_url_launcher.h"
#include "ui/busy_indicator.h"
#include "ui/elided_label.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_convention.h"
#include "ui/navigator.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::shell;
using namespace std::chrono_literals;
using tavimo::test::FakeBackend;

namespace {

// The two paths differ only in the trailing slash; requests are looked up by method and path, so
// the slash has to stay.
const QString kPut = QStringLiteral("/v1/auth/user");
const QString kGet = QStringLiteral("/v1/auth/user/");

// The database, backend, launcher and window of one account-page test; the
// page is pushed over a plain screen so that Back has somewhere to go.
struct AccountPageWorld {
    test::AccountWorld world;
    // Shared with the global launcher slot, so a test can still read what was checked and opened
    // after the page has used it.
    std::shared_ptr<test::FakeUrlLauncher> launcher = std::make_shared<test::FakeUrlLauncher>();
    QMainWindow window;
    ui::Navigator *nav = new ui::Navigator;
    ui::SnackBarHost *snacks;

    // Failures end the run through qFatal: a failed QVERIFY would only return from the constructor
    // and leave the test running on a half-built world.
    explicit AccountPageWorld(test::TestEnv &shared) : world(shared)
    {
        if (!world.pointApiAt(world.backend.baseUrl()))
            qFatal("cannot point the account page at the fake backend");
        // The stored token makes the page count as logged in; the "no token" case clears these
        // entries again.
        world.env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok-a"));
        account::openPreferences()->setValue(QStringLiteral("device_id"), test::kLoggedInDevice);
        // Leaves no sessions behind, so the statistics come from the ones a test inserts itself.
        world.run(QStringLiteral("DELETE FROM practice_sessions"));
        setUrlLauncher(launcher);
        window.setCentralWidget(nav);
        snacks = new ui::SnackBarHost(&window);
        window.resize(1366, 768);
        // The plain screen is depth 1 and the account page becomes depth 2, which is why Back is
        // later expected to end at depth 1.
        nav->replaceAll(new QWidget);
        window.show();
    }
    // The launcher slot is global and outlives this world, so it is emptied here, while the window
    // and its page still exist.
    ~AccountPageWorld() { setUrlLauncher(nullptr); }

    // Call it before open(), or the page finds no account and shows its error view. The loading
    // test uses that on purpose and adds the row only before Retry.
    void addSyncedRow(const QString &name = QStringLiteral("Ada Lovelace"))
    {
        account::LocalAccountFields f = test::loggedInRow(QStringLiteral("ada"));
        f.name = name;
        if (!test::await(account::AuthService::saveLocalAccount(f)))
            qFatal("cannot store the account row");
    }
    // Returns while the page may still be loading. Callers wait for pageShown() before they touch
    // the form or read values.
    AccountScreen *open()
    {
        auto *screen = new AccountScreen;
        nav->push(screen);
        return screen;
    }
    AccountScreen *page() const { return qobject_cast<AccountScreen *>(nav->top()); }
    // Gives null when another screen is on top, when the name is unknown or when the widget is not
    // a T. Dialogs are not looked up here but from the page's window.
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return page() ? page()->findChild<T *>(QString::fromUtf8(name)) : nullptr;
    }
    // Tries both label types under the same name. The fallback text makes a lost widget fail the
    // comparison with a readable value instead of crashing the run.
    QString text(const char *name) const
    {
        if (auto *label = find<QLabel>(name))
            return label->text();
        if (auto *elided = find<ui::ElidedLabel>(name))
            return elided->text();
        return QStringLiteral("<missing>");
    }
    // Visible means that the parents are visible too, so a field inside a hidden form is not
    // shown. A widget that does not exist also gives false, so a negated check needs a correctly
    // spelled name.
    bool shown(const char *name) const
    {
        QWidget *w = find(name);
        return w && w->isVisible();
    }
    void click(const char *name) const
    {
        // QVERIFY2 leaves only this helper; the calling test is marked as failed but runs on.
        // click() does nothing on a disabled button and does not move the focus, so tests about
        // focus send real mouse or key events.
        auto *button = find<QAbstractButton>(name);
        QVERIFY2(button, name);
        button->click();
    }
    bool pageShown() const { return shown("accountPage"); }
    // The page's status snack bars: the icon before the text, corners of 10.
    bool snackShows(const char *color, const char *icon) const
    {
        // The style sheet gives colour and corners, the property gives the icon's name, and the
        // pixmap check proves that the icon was really drawn.
        const auto *mark = snacks->findChild<QLabel *>(QStringLiteral("snackBarIcon"));
        return snacks->styleSheet().contains(QString::fromLatin1(color))
            && snacks->styleSheet().contains(QStringLiteral("border-radius: 10px")) && mark && mark->isVisible()
            && mark->property("materialIcon").toString() == QLatin1String(icon) && !mark->pixmap().isNull();
    }
    bool snackIsRed() const { return snackShows("#f44336", "error"); }
    bool snackIsGreen() const { return snackShows("#4caf50", "check_circle"); }
    // Sends key events one character at a time, as a user would, after emptying the field. The
    // field has to exist, as the pointer is not checked.
    void type(const char *field, const QString &text) const
    {
        auto *edit = find<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // The first stored account, or an empty row when the table has none, so that a comparison
    // fails instead of reading past the end.
    db::Row row() const { return world.users().value(0); }
};

} // namespace

class TestAccountScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> shared;
    // Built from the shared environment, so it has to go first: cleanup() drops it after each
    // test, and being declared last it is also destroyed first.
    std::unique_ptr<AccountPageWorld> w;

private slots:
    void initTestCase() { shared = std::make_unique<test::TestEnv>(); }
    void cleanupTestCase() { shared.reset(); }
    void init() { w = std::make_unique<AccountPageWorld>(*shared); }
    // The reset may not be left to the assignment in init(). That would build the new world before
    // destroying the old one, whose destructor would then clear the launcher just installed.
    void cleanup() { w.reset(); }

    void viewShowsTheRowDeviceAndStatistics()
    {
        // Two sessions are inserted but one test taken is expected: 71 is completed, 72 is still
        // in progress. Two right answers out of three give 66.7%.
        w->addSyncedRow();
        // Today 2 of 3 right, yesterday nothing answered, and a session in 2025 without answers.
        QVERIFY(w->world.run("INSERT INTO practice_sessions (id, user_id, started_at, status) VALUES "
                             "(71, 1, '2026-06-15T08:00:00', 'completed'), (72, 1, '2025-02-01T08:00:00', 'in_progress')"));
        QVERIFY(w->world.run("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) VALUES "
                             "(71, 1, 'A', 1), (71, 2, 'A', 1), (71, 3, 'A', 0)"));
        w->open();
        // A fast load may already be over at this point, so either view is accepted.
        QVERIFY(w->shown("accountLoading") || w->pageShown());
        QTRY_VERIFY(w->pageShown());
        QCOMPARE(w->text("accountAvatar"), QStringLiteral("A"));
        QCOMPARE(w->text("syncBadgeText"), QStringLiteral("Synced"));
        QCOMPARE(w->text("fullNameValue"), QStringLiteral("Ada Lovelace"));
        QCOMPARE(w->text("usernameValue"), QStringLiteral("ada"));
        QCOMPARE(w->text("emailValue"), QStringLiteral("ada@mail.test"));
        QCOMPARE(w->text("deviceIdValue"), test::kLoggedInDevice);
        QVERIFY(w->find<QLabel>("deviceIdValue")->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(w->shown("deviceActive"));
        QVERIFY(w->shown("accountEditAction") && w->shown("profileEditButton"));
        QVERIFY(!w->shown("profileEditForm"));
        // The figures may arrive after the profile, so the first one is waited for; the others are
        // read at once and have to arrive together with it.
        QTRY_COMPARE(w->text("statTestsTaken"), QStringLiteral("1"));
        QCOMPARE(w->text("statAccuracy"), QStringLiteral("66.7%"));
        QCOMPARE(w->text("statStreak"), QStringLiteral("1 day"));
        QCOMPARE(w->text("statMemberSince"), QStringLiteral("2025"));
    }

    // A NULL name falls back to the username in both view and field, while an empty name stays
    // empty and only the avatar looks further for a letter. With nothing to show, the view says
    // "Not set", but the field stays empty so that this text cannot be saved as a name.
    void rowVariants_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("fullNameField");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("badge");
        QTest::newRow("no name") << "name = NULL" << "A" << "ada" << "ada" << "ada" << "Synced";
        QTest::newRow("empty name") << "name = ''" << "A" << "" << "" << "ada" << "Synced";
        QTest::newRow("neither") << "name = NULL, username = NULL, email = NULL" << "U" << "Not set" << "" << "Not set"
                                 << "Synced";
        QTest::newRow("lower-case name") << "name = 'bola'" << "B" << "bola" << "bola" << "ada" << "Synced";
        QTest::newRow("offline account") << "synced = 0" << "A" << "Ada Lovelace" << "Ada Lovelace" << "ada"
                                         << "Offline Account";
    }
    void rowVariants()
    {
        QFETCH(QString, update);
        QFETCH(QString, letter);
        QFETCH(QString, fullName);
        QFETCH(QString, fullNameField);
        QFETCH(QString, username);
        QFETCH(QString, badge);
        w->addSyncedRow();
        // There is no WHERE clause because the table holds just the row added above. It has to run
        // before open(), which reads the row.
        QVERIFY(w->world.run("UPDATE users SET " + update));
        w->open();
        QTRY_VERIFY(w->pageShown());
        QCOMPARE(w->text("accountAvatar"), letter);
        QCOMPARE(w->text("fullNameValue"), fullName);
        QCOMPARE(w->text("usernameValue"), username);
        QCOMPARE(w->find<QLineEdit>("fullNameField")->text(), fullNameField);
        QCOMPARE(w->text("syncBadgeText"), badge);
    }

    // When the PUT answer carries a user object, no further request is expected; without one, the
    // page has to fetch the user with a single GET. Neither answer holds a username or e-mail, so
    // the values checked afterwards can only come from what was typed.
    void editThenSaveUpdatesBackendAndRow_data()
    {
        QTest::addColumn<QByteArray>("putBody");
        QTest::addColumn<bool>("fetches");
        // Saved by Save Changes, or by Enter in the last field.
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("answer with user") << QByteArray(R"({"user":{"id":5,"name":"Grace Hopper"}})") << false << false;
        QTest::newRow("answer without user") << QByteArray(R"({"ok":true})") << true << false;
        QTest::newRow("Enter in a field") << QByteArray(R"({"user":{"id":5,"name":"Grace Hopper"}})") << false << true;
    }
    void editThenSaveUpdatesBackendAndRow()
    {
        QFETCH(QByteArray, putBody);
        QFETCH(bool, fetches);
        QFETCH(bool, byEnter);
        ui::KeyboardConvention::install();
        w->addSyncedRow();
        QVERIFY(w->world.run("UPDATE users SET synced = 1"));
        w->world.backend.on("PUT", kPut, FakeBackend::raw(200, putBody));
        w->world.backend.on("GET", kGet, FakeBackend::raw(200, R"({"id":5,"name":"Grace Hopper"})"));
        w->open();
        QTRY_VERIFY(w->pageShown());
        w->click("accountEditAction");
        QVERIFY(w->shown("profileEditForm"));
        QVERIFY(!w->shown("accountEditAction") && !w->shown("profileEditButton") && !w->shown("profileRows"));
        QCOMPARE(w->find<QLineEdit>("usernameField")->text(), QStringLiteral("ada"));
        w->type("fullNameField", "Grace Hopper");
        // The blanks around the name are deliberate: they have to survive in the request and on
        // the page, so trimming anywhere would fail the test.
        w->type("usernameField", " grace ");
        w->type("emailField", "grace@mail.test");
        if (byEnter) {
            // Qt reports a focus widget only in the active window, so the window is activated and
            // the focus awaited before Return is pressed.
            QApplication::setActiveWindow(&w->window);
            auto *email = w->find<QLineEdit>("emailField");
            email->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), email);
            QTest::keyClick(email, Qt::Key_Return);
        } else
            w->click("saveProfileButton");
        // The message marks the end of the save, so from here on the PUT has been recorded and can
        // be read without waiting.
        QTRY_COMPARE(w->snacks->currentText(), QStringLiteral("Profile updated successfully!"));
        QVERIFY(w->snackIsGreen());
        QTRY_VERIFY(!w->shown("profileEditForm"));
        // Sent exactly as typed.
        QCOMPARE(w->world.backend.requestsTo("PUT", kPut).value(0).body,
                 QByteArray(R"({"username":" grace ","email":"grace@mail.test","name":"Grace Hopper"})"));
        QCOMPARE(w->world.backend.count("GET", kGet), fetches ? 1 : 0);
        QTRY_COMPARE(w->text("usernameValue"), QStringLiteral(" grace "));
        QCOMPARE(w->text("fullNameValue"), QStringLiteral("Grace Hopper"));
        QCOMPARE(w->text("accountAvatar"), QStringLiteral("G"));
        const QList<db::Row> rows = w->world.users();
        // The save has to replace the stored account, not add a second one beside it.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("email").toString(), QStringLiteral("grace@mail.test"));
        QCOMPARE(rows.first().value("name").toString(), QStringLiteral("Grace Hopper"));
        if (byEnter) {
            // The keyboard is on Edit, which takes the form's place: shown
            // whole below the app bar, with its ring.
            auto *edit = w->find<QWidget>("profileEditButton");
            QTRY_COMPARE(QApplication::focusWidget(), edit);
            // The button's rectangle is mapped into viewport coordinates; contains() demands that
            // no edge is cut off, where intersects() would accept a sliver.
            auto *page = w->find<QScrollArea>("accountPage");
            QTRY_VERIFY(page->viewport()->rect().contains(QRect(edit->mapTo(page->viewport(), QPoint(0, 0)), edit->size())));
            QTRY_VERIFY(ui::FocusRing::current().widget == edit && ui::FocusRing::current().drawn);
        }
    }

    // The device id, selectable so that it can be copied, is reached by Tab
    // and copied with the keyboard alone.
    void theDeviceIdIsCopiedFromTheKeyboard()
    {
        ui::KeyboardConvention::install();
        w->addSyncedRow();
        w->open();
        QTRY_VERIFY(w->pageShown());
        QApplication::setActiveWindow(&w->window);
        auto *id = w->find<QLabel>("deviceIdValue");
        // Waits for the real id, as copying the "N/A" placeholder would prove nothing.
        QTRY_VERIFY(!id->text().isEmpty() && id->text() != u"N/A");
        QWidget *reached = nullptr;
        // The limit of 40 presses turns an unreachable label into a failure instead of an endless
        // loop. Before anything has the focus, Tab goes to the window itself.
        for (int press = 0; press < 40 && reached != id; ++press) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : static_cast<QWidget *>(&w->window), Qt::Key_Tab);
            reached = QApplication::focusWidget();
        }
        QCOMPARE(reached, id);
        QTRY_VERIFY(ui::FocusRing::showsRing(id));
        // Emptied first so that text left from earlier cannot satisfy the comparison.
        QApplication::clipboard()->clear();
        QTest::keyClick(id, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(id, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), id->text());
    }

    void emptyFullNameIsNotSentAndKeepsTheName()
    {
        w->addSyncedRow();
        // The 300 ms delay keeps the save in flight long enough for the unretried checks below the
        // click to see the waiting state.
        w->world.backend.on("PUT", kPut, FakeBackend::raw(200, R"({"user":{"id":5}})", 300ms));
        w->open();
        QTRY_VERIFY(w->pageShown());
        w->click("profileEditButton");
        w->find<QLineEdit>("fullNameField")->clear();
        w->click("saveProfileButton");
        // While the answer is on its way: the button waits, Cancel does not.
        QVERIFY(!w->find<QPushButton>("saveProfileButton")->isEnabled());
        QVERIFY(w->shown("saveSpinner"));
        QVERIFY(w->find<QPushButton>("cancelEditButton")->isEnabled());
        QTRY_VERIFY(!w->shown("profileEditForm"));
        // The cleared name is left out of the body altogether; an empty "name" would fail this
        // comparison.
        QCOMPARE(w->world.backend.requestsTo("PUT", kPut).value(0).body,
                 QByteArray(R"({"username":"ada","email":"ada@mail.test"})"));
        QTRY_COMPARE(w->text("fullNameValue"), QStringLiteral("ada")); // the stored row: the username stands in
        QVERIFY(!w->shown("saveSpinner"));
    }

    void cancelPutsTheProfileBack()
    {
        w->addSyncedRow();
        w->open();
        QTRY_VERIFY(w->pageShown());
        w->click("accountEditAction");
        w->type("usernameField", "other");
        w->type("fullNameField", "Other Name");
        w->click("cancelEditButton");
        QVERIFY(!w->shown("profileEditForm"));
        QVERIFY(w->shown("accountEditAction"));
        QCOMPARE(w->text("usernameValue"), QStringLiteral("ada"));
        // Opening the form a second time proves that the fields are filled again from the profile
        // and do not keep the cancelled texts.
        w->click("profileEditButton");
        QCOMPARE(w->find<QLineEdit>("usernameField")->text(), QStringLiteral("ada"));
        QCOMPARE(w->find<QLineEdit>("fullNameField")->text(), QStringLiteral("Ada Lovelace"));
        // Holds for the whole test, so loading the page must not contact the backend either.
        QVERIFY(w->world.backend.requests().isEmpty());
    }

    void refusedSaveKeepsEditModeAndTexts_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        // The answer lists the e-mail error first, yet the username's is expected: the order of
        // the fields decides, not the order in the answer.
        QTest::newRow("422 username before email")
            << "422" << "Username taken";
        QTest::newRow("offline") << "offline" << "You are offline. Please connect to the internet to update your profile.";
        QTest::newRow("no token") << "no token" << "You must be logged in to update your profile.";
        QTest::newRow("never synced") << "never synced"
                                      << "Your account is not set up online yet. Connect this device to the internet "
                                         "and restart the app once, then update your profile.";
        QTest::newRow("local write failed")
            << "local write" << "Your profile was updated online, but this device could not store it. Please try again.";
        // Only the part up to the colon and blank is compared; the text after it is free to vary.
        QTest::newRow("online check failed") << "check fails" << "Update error: …";
    }
    void refusedSaveKeepsEditModeAndTexts()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        w->addSyncedRow();
        // Registered for all situations. Where the page should stop before sending, a request that
        // slipped through would bring up "Username taken" and fail the message check.
        w->world.backend.on("PUT", kPut,
                            FakeBackend::raw(422, R"({"errors":{"email":["Email taken"],"username":["Username taken"]}})"));
        if (situation == "offline")
            w->world.net->kinds = {"none"};
        if (situation == "no token")
            w->world.env.keys->entries.clear();
        if (situation == "never synced")
            QVERIFY(w->world.run("UPDATE users SET synced = 0"));
        if (situation == "local write") {
            // The backend accepts the change, then the trigger aborts the local INSERT. The
            // trigger has to come after addSyncedRow(), whose own write it could otherwise refuse.
            w->world.backend.on("PUT", kPut, FakeBackend::raw(200, R"({"user":{"id":5}})"));
            QVERIFY(w->world.run("CREATE TEMP TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        }
        w->open();
        QTRY_VERIFY(w->pageShown());
        // Set only after the page has loaded, so that the single failure is left for the check
        // made by the save.
        if (situation == "check fails")
            w->world.net->failuresLeft = 1;
        w->click("accountEditAction");
        w->type("usernameField", "newname");
        w->click("saveProfileButton");
        // Waits for any message first; a wrong one then fails at once and shows its text, instead
        // of running into the timeout.
        QTRY_VERIFY(!w->snacks->currentText().isEmpty());
        if (situation == "check fails")
            QVERIFY2(w->snacks->currentText().startsWith("Update error: "), qPrintable(w->snacks->currentText()));
        else
            QCOMPARE(w->snacks->currentText(), message);
        QVERIFY(w->snackIsRed());
        QVERIFY(w->shown("profileEditForm"));
        QCOMPARE(w->find<QLineEdit>("usernameField")->text(), QStringLiteral("newname"));
        QVERIFY(w->find<QPushButton>("saveProfileButton")->isEnabled());
        // A refused save leaves the stored account as it was, even when the backend had already
        // accepted the change.
        QCOMPARE(w->row().value("username").toString(), QStringLiteral("ada"));
        QCOMPARE(w->world.users().size(), 1);
    }

    void loadingViewHasBackAndAFailedLoadOffersRetry()
    {
        w->open();
        // No account row: the page says so instead of spinning for ever.
        QTRY_VERIFY(w->shown("accountError"));
        QVERIFY(w->shown("backButton"));
        QVERIFY(!w->shown("accountEditAction"));
        // The row appears while the error view is up, so the page can only find it by loading
        // again on Retry.
        w->addSyncedRow();
        w->click("accountRetry");
        QTRY_VERIFY(w->pageShown());
        QCOMPARE(w->text("usernameValue"), QStringLiteral("ada"));

        w->click("backButton");
        QCOMPARE(w->nav->depth(), 1);
    }

    void failedQueryShowsTheErrorView()
    {
        // Without the table the query itself fails, unlike the empty table in the test before.
        // Both end in the error view, but this one also has to leave exactly one log line.
        QVERIFY(w->world.run("ALTER TABLE users RENAME TO users_away"));
        w->open();
        QTRY_VERIFY(w->shown("accountError"));
        QVERIFY(w->world.env.log.lines().filter("Error loading user: ").size() == 1);
        QVERIFY(w->world.run("ALTER TABLE users_away RENAME TO users"));
    }

    void removalRequestOpensTheWhatsAppLink()
    {
        w->addSyncedRow();
        AccountScreen *page = w->open();
        QTRY_VERIFY(w->pageShown());
        // Cancel opens nothing.
        w->click("requestRemovalButton");
        QWidget *dialog = nullptr;
        // The lookup is part of the condition and so repeated on every try, because the dialog may
        // appear only some time after the click.
        QTRY_VERIFY((dialog = page->window()->findChild<QWidget *>("dataRemovalDialog")) && dialog->isVisible());
        dialog->findChild<QPushButton *>("removalCancel")->click();
        // That something does not happen cannot be polled for, so a launch set off by Cancel gets
        // 50 ms to show up.
        QTest::qWait(50);
        QVERIFY(w->launcher->checked.isEmpty() && w->launcher->opened.isEmpty());

        w->click("requestRemovalButton");
        QTRY_VERIFY((dialog = page->window()->findChild<QWidget *>("dataRemovalDialog")) && dialog->isVisible());
        dialog->findChild<QPushButton *>("removalOpenWhatsApp")->click();
        QTRY_COMPARE(w->launcher->opened.size(), 1);
        const QString expected = QStringLiteral(
            "https://wa.me/2348000000000?text=Hello%20Quillora%2C%20I%20would%20like%20to%20request%20removal%20of%20my%20"
            "account%20and%20all%20associated%20data.%0A%0AEmail%3A%20ada%40mail.test%0ADevice%20ID%3A%20"
            "DEV-0b1e2c3d-aaaa-4bbb-8ccc-1234567890ab%0AUsername%3A%20ada%0A%0APlease%20confirm%20once%20my%20data%20has%20"
            "been%20removed.");
        // The link that was checked and the link that was opened have to be the same, down to the
        // encoding: %40 for the @ and %0A for line breaks.
        QCOMPARE(w->launcher->checked.value(0).toString(QUrl::FullyEncoded), expected);
        QCOMPARE(w->launcher->opened.value(0).toString(QUrl::FullyEncoded), expected);
    }

    void removalLinkCannotBeOpened()
    {
        w->addSyncedRow();
        // The launcher reports that it cannot open the link. The page then must not try, and names
        // the phone number so that the user can write by hand.
        w->launcher->canAnswer = {false, {}};
        AccountScreen *page = w->open();
        QTRY_VERIFY(w->pageShown());
        w->click("requestRemovalButton");
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = page->window()->findChild<QWidget *>("dataRemovalDialog")) && dialog->isVisible());
        dialog->findChild<QPushButton *>("removalOpenWhatsApp")->click();
        QTRY_COMPARE(w->snacks->currentText(), QStringLiteral("Could not open WhatsApp. Please message us at +2348000000000"));
        QVERIFY(w->snackIsRed());
        QVERIFY(w->launcher->opened.isEmpty());
    }

    void removalLinkString_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("link");
        // The phone number keeps only its digits: "+234 (0) 801-234" becomes 2340801234. The base
        // has no closing slash here and gets one; the next row brings its own, which is not
        // doubled. The marks left as they are match JavaScript's encodeURIComponent.
        QTest::newRow("marks browsers keep") << "https://wa.me" << "+234 (0) 801-234" << "a-b_c.d!e~f*g'h(i)j"
                                             << "https://wa.me/2340801234?text=a-b_c.d!e~f*g'h(i)j";
        // A blank becomes %20, not +, and a real + becomes %2B. Other characters are encoded byte
        // by byte in UTF-8: é gives two bytes, € three.
        QTest::newRow("reserved and UTF-8") << "https://wa.me/" << "+1" << "x y\n&=?/#+é€"
                                            << "https://wa.me/1?text=x%20y%0A%26%3D%3F%2F%23%2B%C3%A9%E2%82%AC";
        // Absent values are written as N/A in the message, whose slash then turns into %2F in the
        // link.
        const QString missing = dataRemovalMessage(std::nullopt, QStringLiteral("N/A"), std::nullopt);
        QTest::newRow("missing e-mail and username")
            << "https://wa.me/" << "+234" << missing
            << "https://wa.me/234?text=Hello%20Quillora%2C%20I%20would%20like%20to%20request%20removal%20of%20my%20account"
               "%20and%20all%20associated%20data.%0A%0AEmail%3A%20N%2FA%0ADevice%20ID%3A%20N%2FA%0AUsername%3A%20N%2FA%0A%0A"
               "Please%20confirm%20once%20my%20data%20has%20been%20removed.";
    }
    void removalLinkString()
    {
        QFETCH(QString, base);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QFETCH(QString, link);
        QCOMPARE(whatsAppChatLink(base, phone, message), link);
    }

    void promotionColumnAndMargins_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("margin");
        // The widths sit on both sides of each limit: margins grow from 16 to 24 between 900 and
        // 901, and the side panel appears between 1199 and 1200.
        QTest::newRow("900") << 900 << false << 16;
        QTest::newRow("901") << 901 << false << 24;
        QTest::newRow("1199") << 1199 << false << 24;
        QTest::newRow("1200") << 1200 << true << 24;
    }
    void promotionColumnAndMargins()
    {
        QFETCH(int, width);
        QFETCH(bool, panel);
        QFETCH(int, margin);
        w->addSyncedRow();
        w->open();
        QTRY_VERIFY(w->pageShown());
        // Resized after loading, so the page has to react to the change and not just pick a layout
        // when it opens.
        w->window.resize(width, 768);
        auto *host = w->page()->findChild<ui::SideColumnHost *>();
        QTRY_COMPARE(w->window.width(), width);
        QTRY_COMPARE(host->isPanelShown(), panel);
        QTRY_COMPARE(w->find("accountColumn")->layout()->contentsMargins().left(), margin);
        QCOMPARE(w->find("accountColumn")->layout()->contentsMargins().right(), margin);
    }

    void quickActions()
    {
        w->addSyncedRow();
        AccountScreen *page = w->open();
        QTRY_VERIFY(w->pageShown());
        w->click("rateAppTile");
        QTRY_COMPARE(w->snacks->currentText(), QStringLiteral("Rate this app on the Play Store"));
        QVERIFY(w->snackIsGreen());
        w->click("aboutAppTile");
        QWidget *about = nullptr;
        QTRY_VERIFY((about = page->window()->findChild<QWidget *>("aboutAppDialog")) && about->isVisible());
        QStringList texts;
        for (const QLabel *label : about->findChildren<QLabel *>())
            texts << label->text();
        // The list is searched for whole label texts, so caption and value, such as "Version:" and
        // "1.0.0", have to be separate labels.
        for (const char *text : {"About Quillora CBT Prep App", "Version:", "1.0.0", "Developer:", "Quillora Team"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        about->findChild<QPushButton *>("aboutClose")->click();
        // The dialog may be hidden or already deleted. The lookup comes first so that the old
        // pointer is not used once the dialog is gone.
        QTRY_VERIFY(!page->window()->findChild<QWidget *>("aboutAppDialog") || !about->isVisible());
    }

    void editingAndSavingKeepThePageStill()
    {
        w->addSyncedRow();
        w->world.backend.on("PUT", kPut, FakeBackend::raw(200, R"({"user":{"id":5,"name":"Ada Lovelace"}})"));
        w->open();
        QTRY_VERIFY(w->pageShown());
        // The low window forces a scroll range above 200, so that position 150 is really reached
        // and there is room to jump either way.
        w->window.resize(1000, 420);
        auto *scroll = w->find<QScrollArea>("accountPage");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 200);
        scroll->verticalScrollBar()->setValue(150);
        const int before = scroll->verticalScrollBar()->value();
        // Real presses, which give the pressed button the focus.
        QTest::mouseClick(w->find<QPushButton>("profileEditButton"), Qt::LeftButton);
        QTRY_VERIFY(w->shown("profileEditForm"));
        // A late scroll needs a moment to happen; comparing at once could pass before the jump.
        QTest::qWait(50);
        QCOMPARE(scroll->verticalScrollBar()->value(), before);
        scroll->ensureWidgetVisible(w->find("saveProfileButton"));
        const int atSave = scroll->verticalScrollBar()->value();
        QTest::mouseClick(w->find<QPushButton>("saveProfileButton"), Qt::LeftButton);
        QTRY_VERIFY(!w->shown("profileEditForm"));
        QTest::qWait(50);
        // Closing the form may shorten the page and so lower the largest scroll position, hence
        // "not further down" instead of "unchanged".
        QVERIFY2(scroll->verticalScrollBar()->value() <= atSave, "the page jumped down after the save");
        const QRect rows(w->find("profileRows")->mapTo(scroll->viewport(), QPoint()), w->find("profileRows")->size());
        QVERIFY(scroll->viewport()->rect().intersects(rows));
    }

    void figureTexts()
    {
        QCOMPARE(accuracyText(0.0), QStringLiteral("0.0%"));
        // 200 / 3 is 66.666…, rounded to one decimal. Below, only exactly 1 takes the singular; 0
        // counts as plural.
        QCOMPARE(accuracyText(200.0 / 3), QStringLiteral("66.7%"));
        QCOMPARE(streakText(0), QStringLiteral("0 days"));
        QCOMPARE(streakText(1), QStringLiteral("1 day"));
        QCOMPARE(streakText(5), QStringLiteral("5 days"));
    }
};

// With Qt Widgets this creates the QApplication that windows, focus and clipboard need. The class
// with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestAccountScreen)
#include "tst_account_screen.moc"
