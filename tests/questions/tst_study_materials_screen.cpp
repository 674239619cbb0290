/*
 * Runs the study materials screen in a full application window against a fake backend and a real
 * database, and checks what it shows, what it requests and what the store holds afterwards. One
 * environment serves the whole run, and a fresh MaterialsWorld is built on it for each test or
 * data row. A test first arranges the store, the network and the replies and only then calls
 * open(), because the screen reads the store and may start a download by itself once it is up.
 * Most outcomes arrive through the event loop, so they are awaited with QTRY macros, while the
 * absence of a download is shown by waiting past the automatic delay.
 */
#include "app/app_root.h"
#include "database/worker_transaction.h"
#include "materials_world.h"
#include "questions/study_materials_dialogs.h"
#include "questions/study_materials_screen.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_convention.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::questions;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

// Returns null when no descendant has both this type and this name. The callers use the result at
// once, so a renamed widget ends the test run rather than failing one check.
template <typename T>
T *find(const QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromUtf8(name));
}

// Three subjects and two questions, chosen against the two subjects and one question a world
// starts with, so the counts alone tell whether the bank was replaced.
QByteArray smallBank()
{
    return downloadBody({subjectPayload(1, QStringLiteral("Mathematics"), QStringLiteral("MTH")),
                         subjectPayload(2, QStringLiteral("Physics"), QStringLiteral("PHY")),
                         subjectPayload(3, QStringLiteral("Biology"), QStringLiteral("BIO"))},
                        {questionPayload(1, 1, "a"), questionPayload(2, 2, "b")});
}

// The threads of this process the system knows by the transfer thread's
// name (cut, as the system cuts every thread name, to 15 characters).
int transferThreads()
{
    // Linux keeps 15 characters of a thread's name, so the name looked for is "full download t".
    const QString name = QStringLiteral("full download transfer").left(15);
    int found = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread may end between the listing and the reading. Its file then cannot be opened and
        // it is not counted. The name is trimmed because the system ends it with a line break.
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++found;
    }
    return found;
}

// Names the folder for screenshots. When the variable is not set the result is empty and shoot()
// does nothing.
QString grabDir()
{
    return qEnvironmentVariable("TAVIMO_GRAB_DIR");
}

} // namespace

class TestStudyMaterialsScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> shared;
    // Built on a reference to *shared, so it must go first. Members are destroyed in reverse order
    // of declaration, which keeps that true even without cleanup().
    std::unique_ptr<MaterialsWorld> w;
    // The database's key, kept to open the file again after the window closed it.
    QHash<QString, QString> databaseKey;
    std::unique_ptr<app::AppRoot> root;
    // Does not own the screen: it is handed to the window in open() and is valid only as long as
    // that window lives.
    StudyMaterialsScreen *screen = nullptr;

    // Call it last in a test's preparation. From here on the screen is live, and a reply or a
    // network state set later may come too late for its first reading.
    void open()
    {
        screen = new StudyMaterialsScreen;
        root = std::make_unique<app::AppRoot>(screen);
        root->resize(1366, 768);
        root->show();
    }
    // Must run before open(), so that the screen finds no subjects when it reads the store.
    void emptyStore() const { MaterialsWorld::run(QStringLiteral("DELETE FROM subjects")); }
    // Counts the requests that reached the backend. The backend belongs to the world, so the count
    // starts at zero in each test.
    int downloads() const { return w->backend.count("POST", QStringLiteral("/v1/sync/download-full")); }
    // The lines come in the order the labels were added. A missing dialog and a dialog with an
    // empty log both give an empty list, so a test that needs the dialog has to check for it
    // separately.
    QStringList dialogLines() const
    {
        QStringList lines;
        if (screen->progressDialog()) {
            for (auto *label : screen->progressDialog()->findChildren<QLabel *>(QStringLiteral("downloadLogLine")))
                lines << label->text();
        }
        return lines;
    }
    void shoot(QWidget *widget, const QString &name) const
    {
        if (grabDir().isEmpty())
            return;
        QTest::qWait(50); // let pending layouts settle, as they would before a real paint
        widget->grab().save(QDir(grabDir()).filePath(name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        shared = std::make_unique<TestEnv>();
        // Opening the database once creates its key. The copy taken next lets a test open the same
        // file again after the application has closed it.
        QVERIFY(await(db::AppDatabase::getDatabase()).ok());
        databaseKey = shared->keys->entries;
    }
    void cleanupTestCase() { shared.reset(); }
    // QtTest calls this before each test and each data row. The store then holds two subjects, one
    // question and some practice history, which is what the tests expect unless they empty it.
    void init() { w = std::make_unique<MaterialsWorld>(*shared); }
    void cleanup()
    {
        // The database is closed before the window and the world go away. Resetting root does no
        // harm when a test has already released the window, as it is then null.
        db::AppDatabase::resetForTests();
        root.reset();
        screen = nullptr;
        w.reset();
    }

    void emptyStoreOnlineDownloadsByItselfAndShowsTheOutcome()
    {
        emptyStore();
        w->serveDownload(smallBank());
        open();
        QTRY_VERIFY(screen->isDownloading());
        // Measured from the log entry that announces the download, this shows the delay was kept
        // before the start. The 50 ms are tolerance for timers and polling.
        QVERIFY(w->env.log.msSince(QStringLiteral("Auto-download triggered: No study materials stored on this device"))
                >= StudyMaterialsScreen::kAutoDownloadDelayMs - 50);
        QVERIFY(screen->progressDialog() && screen->progressDialog()->isVisible());
        QVERIFY(!find<QPushButton>(screen, "downloadButton")->isEnabled());
        QCOMPARE(find<QPushButton>(screen, "downloadButton")->text(), QStringLiteral("Downloading..."));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isDownloading(), 20000); // slow under a loaded machine
        // The counts are those of smallBank(), and no line reports a failure, which is what lets
        // the dialog close by itself further down.
        QCOMPARE(dialogLines(), (QStringList{"Database downloaded successfully!", "Subjects: 3", "Questions: 2",
                                             "Pictures: 0 downloaded, 0 already stored, 0 failed",
                                             "All study materials are ready!"}));
        QTRY_COMPARE(find<QLabel>(screen, "statusBadge")->text(), QStringLiteral("Downloaded"));
        QCOMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("3"));
        QCOMPARE(find<QLabel>(screen, "questionCount")->text(), QStringLiteral("2"));
        // The download is stamped with a fixed time, 2026-03-05 09:07. The day comes first and is
        // not padded, while the time is.
        QCOMPARE(find<QLabel>(screen, "lastUpdated")->text(), QStringLiteral("Last updated: 5/3/2026 09:07"));
        QCOMPARE(find<QPushButton>(screen, "downloadButton")->text(), QStringLiteral("Check for Updates"));
        shoot(root.get(), QStringLiteral("study_materials_done"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->progressDialog(), 4000);
        // Exactly one: filling the store does not set off a second automatic download.
        QCOMPARE(downloads(), 1);
    }

    void offlineEmptyStoreShowsTheHintAndStartsNothing()
    {
        emptyStore();
        w->net->kinds = {QStringLiteral("none")};
        open();
        QTRY_COMPARE(root->snackBars()->currentText(),
                     QStringLiteral("Connect to the internet to download study materials"));
        // Waits past the point where an automatic download would have begun. Checked any earlier,
        // a count of zero would prove nothing.
        QTest::qWait(StudyMaterialsScreen::kAutoDownloadDelayMs + 200);
        QCOMPARE(downloads(), 0);
        QCOMPARE(find<QLabel>(screen, "statusBadge")->text(), QStringLiteral("Not Downloaded"));
        QVERIFY(find<QLabel>(screen, "downloadHint")->isVisible());

        QTest::mouseClick(find<QPushButton>(screen, "downloadButton"), Qt::LeftButton);
        // Pressing the button offline is answered by another message, which waits behind the one
        // still on display.
        QTRY_COMPARE(root->snackBars()->pendingCount(), 1);
        QCOMPARE(downloads(), 0);
    }

    void filledStoreAsksFirstAndCancelStartsNothing()
    {
        w->serveDownload(smallBank());
        open();
        QTRY_COMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("2"));
        QTest::qWait(StudyMaterialsScreen::kAutoDownloadDelayMs + 200);
        QCOMPARE(downloads(), 0);
        // The same question is asked twice, cancelled first and accepted second. The current
        // counts must read the same both times, since cancelling leaves the store alone.
        for (const char *answer : {"replaceCancel", "replaceDownload"}) {
            QTest::mouseClick(find<QPushButton>(screen, "downloadButton"), Qt::LeftButton);
            ReplaceDataDialog *dialog = nullptr;
            // The dialog appears through the event loop, so the search is repeated until it is
            // found and visible. The assignment inside the condition keeps the pointer for the
            // checks below.
            QTRY_VERIFY((dialog = root->findChild<ReplaceDataDialog *>()) && dialog->isVisible());
            QCOMPARE(find<QLabel>(dialog, "replaceCurrent")->text(), QStringLiteral("Current: 2 subjects, 1 questions"));
            QVERIFY(find<QLabel>(dialog, "replaceHistoryText")->text().contains(QStringLiteral("practice history")));
            if (QByteArray(answer) == "replaceCancel")
                shoot(dialog, QStringLiteral("study_materials_confirm"));
            QTest::mouseClick(find<QPushButton>(dialog, answer), Qt::LeftButton);
            QTRY_VERIFY(!root->findChild<ReplaceDataDialog *>());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isDownloading(), 20000); // slow under a loaded machine
        // This total covers both rounds: had cancelling started a download too, there would be two
        // requests.
        QTRY_COMPARE(downloads(), 1);
        QCOMPARE(MaterialsWorld::count("subjects"), 3);
    }

    void checkForUpdatesAnswersTheKeyboard()
    {
        w->serveDownload(smallBank());
        open();
        QTRY_COMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("2"));
        auto *button = find<QPushButton>(screen, "downloadButton");
        QCOMPARE(button->text(), QStringLiteral("Check for Updates"));
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), button);
            // The key goes to the window, not straight to the button, so it takes the real path
            // through the keyboard focus. Key_Enter is the key of the number pad and carries that
            // modifier.
            QTest::keyClick(root->windowHandle(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            ReplaceDataDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = root->findChild<ReplaceDataDialog *>()) && dialog->isVisible());
            QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!root->findChild<ReplaceDataDialog *>());
        }
        // Gives a download wrongly started by one of the keys time to reach the backend before the
        // count is read.
        QTest::qWait(100);
        QCOMPARE(downloads(), 0);
    }

    void theLogStaysEmptyUntilTheOutcomeAndCloseGivesTheKeyboardBack()
    {
        // A slow answer, then a picture that cannot be had: the dialog stays
        // open with CLOSE once the download has ended.
        QJsonObject pictured = questionPayload(1, 1, QStringLiteral("a"));
        // The picture named here is answered with 404 below, so the download itself succeeds with
        // one picture failed.
        pictured.insert(QStringLiteral("question_image"), QStringLiteral("media/gone.png"));
        // Both this answer and the picture's are held for 1.5 seconds, so the loop below looks at
        // the log many times during each phase.
        w->backend.on("POST", QStringLiteral("/v1/sync/download-full"),
                      FakeBackend::raw(200,
                                       downloadBody({subjectPayload(1, QStringLiteral("Mathematics"), QStringLiteral("MTH")),
                                                     subjectPayload(2, QStringLiteral("Physics"), QStringLiteral("PHY")),
                                                     subjectPayload(3, QStringLiteral("Biology"), QStringLiteral("BIO"))},
                                                    {pictured, questionPayload(2, 2, "b")}),
                                       1500ms));
        w->backend.on("GET", QStringLiteral("/v1/images/gone.png"), FakeBackend::raw(404, "", 1500ms));
        open();
        // Keyboard focus works only in the active window, and the rest of this test relies on it.
        QApplication::setActiveWindow(root.get());
        QTRY_COMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("2"));
        // By the keyboard alone: the button, then DOWNLOAD in the question.
        auto *button = find<QPushButton>(screen, "downloadButton");
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        ReplaceDataDialog *question = nullptr;
        QTRY_VERIFY((question = root->findChild<ReplaceDataDialog *>()) && question->isVisible());
        find<QPushButton>(question, "replaceDownload")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(screen->isDownloading());
        // The log is read, not worked: the keyboard is not on it.
        QVERIFY(QApplication::focusWidget() != find<QWidget>(screen->progressDialog(), "downloadLogScroll"));
        // Through the answer, the storing and the picture: nothing in the log
        // until the outcome.
        QDeadlineTimer deadline(20000);
        // Looks at the log about every 20 ms. The deadline makes a download that hangs fail at the
        // check after the loop instead of blocking the run.
        while (screen->isDownloading() && !deadline.hasExpired()) {
            QCOMPARE(dialogLines(), QStringList());
            QTest::qWait(20);
        }
        QVERIFY(!screen->isDownloading());
        QCOMPARE(dialogLines(), (QStringList{"Database downloaded successfully!", "Subjects: 3", "Questions: 2",
                                             "Pictures: 0 downloaded, 0 already stored, 1 failed",
                                             "1 pictures could not be downloaded. You can retry anytime using the "
                                             "download button below."}));
        auto *close = find<QPushButton>(screen->progressDialog(), "downloadClose");
        // With a failed picture the dialog does not close by itself, so the keyboard is moved to
        // the button that closes it.
        QTRY_COMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!screen->progressDialog());
        // Focus returns to the button that began it all, and its ring is visible because the
        // dialog was closed by key.
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QVERIFY(ui::FocusRing::showsRing(button));
    }

    void failureKeepsTheDialogOpenWithStyledLines()
    {
        w->serveDownload("{}", 500);
        open();
        QTRY_COMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("2"));
        // Starts the download directly, without the replace question, and handles events until it
        // has ended, so the log is complete on the next line.
        QCoro::waitFor(screen->startDownload());
        QCOMPARE(dialogLines(), (QStringList{"Download failed: Failed to connect to server",
                                             "Please try again using the download button"}));
        const auto lines = screen->progressDialog()->findChildren<QLabel *>(QStringLiteral("downloadLogLine"));
        QVERIFY(lines.at(0)->styleSheet().contains(ui::colors::kRed.name()));
        QVERIFY(lines.at(1)->styleSheet().contains(ui::colors::kOrange.name()));
        QVERIFY(lines.at(1)->styleSheet().contains(QStringLiteral("font-weight: 700")));
        shoot(screen->progressDialog(), QStringLiteral("study_materials_failed"));
        // Waits longer than a successful dialog would stay. That it is still there shows that
        // failure leaves the closing to the user.
        QTest::qWait(StudyMaterialsScreen::kCloseAfterSuccessMs + 300);
        QVERIFY(screen->progressDialog() && screen->progressDialog()->isVisible());
        // The failed answer did not touch the stored bank.
        QCOMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("2"));
        auto *close = find<QPushButton>(screen->progressDialog(), "downloadClose");
        QVERIFY(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!screen->progressDialog());
    }

    void closingTheWindowDuringADownloadEndsItCleanlyAndQuits_data()
    {
        // Names the moment to close at: either a request, as method and path, or the word
        // "replacement" for the store transaction. The other three columns describe the store
        // expected afterwards.
        QTest::addColumn<QByteArray>("waitFor");
        QTest::addColumn<int>("subjects");
        QTest::addColumn<qint64>("history");
        QTest::addColumn<QString>("lastSync");
        // Half the answer has arrived, the rest is held back: the old bank stays.
        QTest::newRow("during the transfer") << QByteArray("POST /v1/sync/download-full") << 2 << qint64(4)
                                             << QStringLiteral("2026-01-01T08:00:00.000");
        // The new bank is in and its pictures are being fetched: its time is
        // written before the database closes. A termination signal ends the
        // application through this same close request.
        QTest::newRow("after the replacement") << QByteArray("GET /v1/images/slow.png") << 3 << qint64(0)
                                               << QStringLiteral("2026-03-05T09:07:00.000");
        // The replacement is held inside its transaction (a bank of 200,000
        // questions takes seconds there): the close interrupts it, and the
        // engine's rollback leaves the old bank and history whole.
        QTest::newRow("during the replacement") << QByteArray("replacement") << 2 << qint64(4)
                                                << QStringLiteral("2026-01-01T08:00:00.000");
    }
    void closingTheWindowDuringADownloadEndsItCleanlyAndQuits()
    {
        QFETCH(QByteArray, waitFor);
        QFETCH(int, subjects);
        QFETCH(qint64, history);
        QFETCH(QString, lastSync);
        QJsonObject pictured = questionPayload(1, 1, QStringLiteral("a"));
        pictured.insert(QStringLiteral("question_image"), QStringLiteral("media/slow.png"));
        FakeBackend::Reply bank = FakeBackend::raw(
            200, downloadBody({subjectPayload(1, QStringLiteral("Mathematics"), QStringLiteral("MTH")),
                               subjectPayload(2, QStringLiteral("Physics"), QStringLiteral("PHY")),
                               subjectPayload(3, QStringLiteral("Biology"), QStringLiteral("BIO"))},
                              {pictured, questionPayload(2, 2, "b")}));
        // Longer than the test waits for anything, so the transfer can only end in time if closing
        // the window breaks it off.
        if (waitFor.startsWith("POST"))
            bank.pauseHalfway = 30s;
        w->backend.on("POST", QStringLiteral("/v1/sync/download-full"), bank);
        // Holds the replacement after its first question until it is told
        // to end (or for 20 s, when nothing tells it).
        auto held = std::make_shared<std::atomic<bool>>(false);
        if (waitFor == "replacement") {
            // The pause runs on the worker's thread, hence the atomic flag and the plain sleeping.
            // The flag is captured by shared pointer, so it outlives this function if the worker
            // is still inside the pause.
            db::setWorkerTransactionPause([held] {
                held->store(true);
                QDeadlineTimer patience(20000);
                while (!db::workerTransactionInterrupted() && !patience.hasExpired())
                    QThread::msleep(1);
            });
        }
        // The pause is set outside this test's own objects, so it is removed on every way out,
        // including the early return of a failed check.
        const auto unhold = qScopeGuard([] { db::setWorkerTransactionPause({}); });
        w->backend.on("GET", QStringLiteral("/v1/images/slow.png"), FakeBackend::raw(200, pngBytes(), 30s));
        // "replacement" has no space and gives a single part. Its second part must not be read,
        // which the branch on waitFor below sees to.
        const QList<QByteArray> request = waitFor.split(' ');
        open();
        QTRY_COMPARE(find<QLabel>(screen, "subjectCount")->text(), QStringLiteral("2"));
        // Not awaited: the download has to be still under way while the test goes on to close the
        // window.
        screen->startDownload();
        if (waitFor == "replacement")
            QTRY_VERIFY_WITH_TIMEOUT(held->load(), 20000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(w->backend.count(request.at(0), QString::fromUtf8(request.at(1))), 1, 20000);
        QVERIFY(screen->isDownloading());
        QVERIFY(screen->progressDialog()->isVisible());
        // Confirms that the thread is found under its cut name while it runs, which gives the
        // later count of zero its meaning.
        if (waitFor.startsWith("POST"))
            QCOMPARE(transferThreads(), 1);

        // The dialog holds the window behind it: a press there reaches nothing...
        auto *back = find<QToolButton>(screen, "backButton");
        // The press is sent to the window, as a real one would be, so the button's centre is
        // translated into the window's coordinates.
        const QPoint onBack = back->mapTo(root.get(), back->rect().center());
        QTest::mousePress(root->windowHandle(), Qt::LeftButton, {}, onBack);
        QVERIFY(!back->isDown());
        QTest::mouseRelease(root->windowHandle(), Qt::LeftButton, {}, onBack);
        // ...but no modal window blocks it, for Qt drops the close button's
        // request to a blocked window.
        QCOMPARE(QGuiApplication::modalWindow(), nullptr);

        // The close request, and the application's loop that ends with the window.
        QPointer<app::AppRoot> window = root.release();
        QEventLoop application;
        connect(window, &QObject::destroyed, &application, &QEventLoop::quit);
        // Ends the loop if the window never goes away, so that the check after it fails instead of
        // hanging.
        QTimer::singleShot(10000, &application, &QEventLoop::quit);
        QElapsedTimer closing;
        closing.start();
        window->close();
        QVERIFY(!window->isVisible());
        // If the window were already gone, its destroyed signal would have passed, and the loop
        // would run until the ten-second timer.
        if (window)
            application.exec();
        QVERIFY2(window.isNull(), "the application is still running 10 s after the close request");
        // Three seconds is far below the 20 and 30 seconds for which the replies and the
        // replacement are held, so the close must have interrupted them.
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(!db::AppDatabase::isOpen());
        // Nothing of the download runs on once the window is gone. The
        // system may take a moment to retire a thread that has finished; no
        // event is handled meanwhile, as none would be in an application
        // whose loop has ended.
        QDeadlineTimer retired(1000);
        while (transferThreads() > 0 && !retired.hasExpired())
            QThread::msleep(10);
        QCOMPARE(transferThreads(), 0);

        // Clears the closed state and puts back the saved key, so the queries below open the same
        // file again and read what was really left on disk.
        db::AppDatabase::resetForTests();
        w->env.keys->entries.insert(databaseKey);
        QCOMPARE(MaterialsWorld::count("subjects"), subjects);
        // Three subjects mean the new bank with its two questions, two subjects the old one with
        // its single question. A mixture of both would fail here.
        QCOMPARE(MaterialsWorld::count("likely_questions"), subjects == 3 ? 2 : 1);
        // A finished replacement clears the practice history, while an interrupted one leaves all
        // four entries.
        QCOMPARE(MaterialsWorld::history(), history);
        QCOMPARE(MaterialsWorld::lastSync(), lastSync);
    }

    void lineStyles_data()
    {
        // A line's look is worked out from its words alone, so rewording a message can change its
        // colour. The rows cover each style and, last, the grey for lines that match none.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");
        // QtTest stores a plain character literal as a QString, which is why it fits the "line"
        // column.
        QTest::newRow("database") << "Database downloaded successfully!" << ui::colors::kGreen << false;
        QTest::newRow("ready") << "All study materials are ready!" << ui::colors::kGreen << false;
        QTest::newRow("failed") << "Download failed: Server error" << ui::colors::kRed << false;
        QTest::newRow("error") << "Download error: x" << ui::colors::kRed << false;
        QTest::newRow("counts") << "Questions: 4" << ui::colors::kDeepPurple << false;
        // The two lines that invite another attempt are the only bold ones. This one has no
        // failure wording and is orange, not red.
        QTest::newRow("try again") << "Please try again using the download button" << ui::colors::kOrange << true;
        QTest::newRow("retry") << "You can retry anytime using the download button below." << ui::colors::kOrange
                               << true;
        QTest::newRow("other") << "Clearing previous data..." << ui::colors::kGrey900 << false;
    }
    void lineStyles()
    {
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        // Called on the class itself, so no dialog or screen has to be built.
        const auto style = DownloadProgressDialog::lineStyle(line);
        QCOMPARE(style.colour, colour);
        QCOMPARE(style.bold, bold);
    }

    void unreadableStoreIsAnErrorAndNeverDownloadsByItself()
    {
        // With the table moved aside, reading the status fails although the subjects are still
        // there. It has to happen before open(), which triggers that reading.
        MaterialsWorld::run(QStringLiteral("ALTER TABLE metadata RENAME TO metadata_aside"));
        open();
        QTRY_VERIFY(!screen->statusError().isEmpty());
        // An unreadable store must not pass for an empty one, which would start a download after
        // this delay and replace the data.
        QTest::qWait(StudyMaterialsScreen::kAutoDownloadDelayMs + 200);
        // Put back before the remaining checks, so that a failure in one of them does not leave
        // the table under its other name.
        MaterialsWorld::run(QStringLiteral("ALTER TABLE metadata_aside RENAME TO metadata"));
        QCOMPARE(downloads(), 0);
        QVERIFY(find<QLabel>(screen, "statusError")->isVisible());
        // The badge is hidden because neither "Downloaded" nor "Not Downloaded" would be known to
        // be true.
        QVERIFY(!find<QLabel>(screen, "statusBadge")->isVisible());
    }

    void formatSyncDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("never") << "Never" << "Never";
        QTest::newRow("morning") << "2026-03-05T09:07:00.000" << "5/3/2026 09:07";
        // Seconds and fractions are dropped, and six fractional digits are read as well as three.
        QTest::newRow("micro") << "2026-12-14T23:05:09.123456" << "14/12/2026 23:05";
        // Text that is no date is shown unchanged instead of being replaced or left blank.
        QTest::newRow("no date") << "yesterday" << "yesterday";
    }
    void formatSyncDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(questions::formatSyncDate(text), shown);
        // A missing date reads the same as the stored word "Never". It does not depend on the row
        // and is simply checked with each.
        QCOMPARE(questions::formatSyncDate(std::nullopt), QStringLiteral("Never"));
    }
};

QTEST_MAIN(TestStudyMaterialsScreen)
#include "tst_study_materials_screen.moc"
