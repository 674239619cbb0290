/*
 * Runs the study-material download against fake local servers and checks what is left in the
 * store, on disk and in the log. Each case, and each row of a table-driven one, gets a fresh
 * MaterialsWorld from init, so the seeded bank is back before it starts, while the TestEnv below
 * it lives for the whole run. A case registers replies, awaits the download or the picture step,
 * then compares. After a failed download the old bank and history must still be there; after a
 * successful one the bank is new and the history empty.
 */
#include "materials_world.h"
#include "questions/full_download.h"
#include "questions/picture_store.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::questions;
using namespace tavimo::test;
using namespace std::chrono_literals;

class TestFullDownload : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> shared;
    // Borrows shared, so it has to go first: cleanup resets it after each case, and its place
    // after shared gives the same order on destruction.
    std::unique_ptr<MaterialsWorld> w;

    // Ids 1 and 2 are the only subjects a question payload can refer to here; the dangling case
    // uses 77 for that reason.
    static QJsonArray twoSubjects()
    {
        return {subjectPayload(1, QStringLiteral("Mathematics"), QStringLiteral("MTH")),
                subjectPayload(2, QStringLiteral("Physics"), QStringLiteral("PHY"))};
    }

    // Goes straight to the picture step with a single question, without a full download first, so
    // the three counts speak of that one picture.
    PictureCounts fetchOne(const QString &value)
    {
        QJsonObject question = questionPayload(1, 1, QStringLiteral("q"));
        question.insert(QStringLiteral("question_image"), value);
        return await(downloadQuestionImages(QJsonArray{question}));
    }

private slots:
    void initTestCase()
    {
        shared = std::make_unique<TestEnv>();
        QVERIFY(await(db::AppDatabase::getDatabase()).ok());
    }
    void cleanupTestCase() { shared.reset(); }
    void init() { w = std::make_unique<MaterialsWorld>(*shared); }
    void cleanup() { w.reset(); }

    void downloadReplacesTheBankKeepsTextAsSentAndFetchesPictures()
    {
        // A second server on its own port counts as another origin.
        FakeBackend elsewhere{QString()};
        elsewhere.on("GET", QStringLiteral("/e/far.png"), pictureReply());
        w->backend.on("GET", QStringLiteral("/v1/images/12.png"), pictureReply());
        w->backend.on("GET", QStringLiteral("/v1/images/ex.png"), pictureReply());
        // TeX, an entity and a tag together: the text must reach the store character for
        // character, with nothing decoded or stripped.
        QJsonObject tex = questionPayload(11, 1, QStringLiteral("Solve $x^2 = 4$ &amp; <u>show</u> working"));
        // The three pictures cover a relative path, a full address on the backend and a full
        // address elsewhere. The relative one is asked for by its last part alone, at
        // /v1/images/12.png.
        tex.insert(QStringLiteral("question_image"), QStringLiteral("media/questions/12.png"));
        tex.insert(QStringLiteral("explanation_image"), w->backend.baseUrl() + QStringLiteral("/v1/images/ex.png"));
        QJsonObject plain = questionPayload(12, 2, QStringLiteral("Speed &lt; light"));
        plain.insert(QStringLiteral("question_image"), elsewhere.baseUrl() + QStringLiteral("/e/far.png"));
        plain.insert(QStringLiteral("explanation"), QJsonValue::Null);
        w->serveDownload(downloadBody(twoSubjects(), {tex, plain}));

        const DownloadResult result = await(downloadFullDatabase());

        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.message, download_text::kSuccess);
        QCOMPARE(result.subjects, 2);
        QCOMPARE(result.questions, 2);
        QCOMPARE(result.pictures.fetched, 3);
        QCOMPARE(result.pictures.failed, 0);
        QCOMPARE(result.serverStats.value("questions").toInt(), 2);
        // Success also empties the learner's four practice tables, whose answers pointed at the
        // old questions.
        QCOMPARE(MaterialsWorld::history(), 0);
        // The time comes from the fixture's clock, set to 5 March 2026, 09:07.
        QCOMPARE(MaterialsWorld::lastSync(), QStringLiteral("2026-03-05T09:07:00.000"));
        const auto rows = await(db::AppDatabase::rawQuery(QStringLiteral(
            "SELECT question_text, question_image, explanation_image, explanation, class_level "
            "FROM likely_questions ORDER BY id")));
        QVERIFY(rows.ok());
        QCOMPARE(rows->size(), 2);
        QCOMPARE(rows->at(0).value("question_text").toString(),
                 QStringLiteral("Solve $x^2 = 4$ &amp; <u>show</u> working"));
        // Only the file name is kept, whether a path or a full address was sent.
        QCOMPARE(rows->at(0).value("question_image").toString(), QStringLiteral("12.png"));
        QCOMPARE(rows->at(0).value("explanation_image").toString(), QStringLiteral("ex.png"));
        // A JSON null reads back as an empty string.
        QCOMPARE(rows->at(1).value("explanation").toString(), QString());
        QCOMPARE(rows->at(1).value("class_level").toString(), QStringLiteral("ss3"));
        for (const char *name : {"12.png", "ex.png", "far.png"})
            QVERIFY2(w->hasPicture(QString::fromUtf8(name)), name);

        const auto sent = w->backend.requestsTo("POST", QStringLiteral("/v1/sync/download-full"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok-123"));
        QVERIFY(sent.first().header("X-Device-Id").startsWith("DEV-"));
        // Pictures on the backend are asked for with the same token as the download.
        QCOMPARE(w->backend.requestsTo("GET", QStringLiteral("/v1/images/12.png")).first().header("Authorization"),
                 QByteArray("Bearer tok-123"));
        // Another origin never sees the learner's credentials.
        const auto foreign = elsewhere.requestsTo("GET", QStringLiteral("/e/far.png"));
        QCOMPARE(foreign.size(), 1);
        QVERIFY(foreign.first().header("Authorization").isEmpty());
        QVERIFY(foreign.first().header("X-Device-Id").isEmpty());
        // The order matters: the commit is logged before the picture summary, so the new bank is
        // in place before the picture step ends.
        QVERIFY(w->env.log.inOrder({"Downloading full database from server...", "Full download response status: 200",
                                    "Starting database transaction...", "Deleting practice_answers...",
                                    "Transaction COMMITTED successfully",
                                    "Image download complete: 3 new, 0 failed, 0 already existed"}));
    }

    void failedReplacementLeavesBankAndHistory_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QJsonObject q1 = questionPayload(1, 1, QStringLiteral("a"));
        const QJsonObject noCode1{{"id", 1}, {"name", "A"}};
        const QJsonObject noCode2{{"id", 2}, {"name", "B"}};
        // The first three bodies are accepted as answers and break inside the transaction, which
        // has to roll back. The later ones are turned away with other messages.
        QTest::newRow("duplicate question id") << downloadBody(twoSubjects(), {q1, q1})
                                                << QStringLiteral("Database transaction failed");
        QTest::newRow("missing subject codes") << downloadBody({noCode1, noCode2}, {q1})
                                                << QStringLiteral("Database transaction failed");
        QTest::newRow("dangling subject id") << downloadBody(twoSubjects(), {questionPayload(1, 77, "a")})
                                              << QStringLiteral("Database transaction failed");
        QTest::newRow("no questions") << downloadBody(twoSubjects(), {}) << download_text::kNothingSent;
        QTest::newRow("no subjects") << downloadBody({}, {q1}) << download_text::kNothingSent;
        // The status is still 200, so the failure comes from reading the body.
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << QStringLiteral("Connection error");
        QTest::newRow("refused") << QByteArray(R"({"success":false})") << QStringLiteral("Server error");
    }
    void failedReplacementLeavesBankAndHistory()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        w->serveDownload(body);
        const DownloadResult result = await(downloadFullDatabase());
        QVERIFY(!result.success);
        QCOMPARE(result.message, message);
        QCOMPARE(MaterialsWorld::count("subjects"), 2);
        // Some rows send two subjects themselves, so the count above could fit the new bank too;
        // question 7001 exists only in the old one.
        QCOMPARE(countOf("SELECT COUNT(*) FROM likely_questions WHERE id = 7001"), 1);
        QCOMPARE(MaterialsWorld::history(), 4);
        QCOMPARE(MaterialsWorld::lastSync(), QStringLiteral("2026-01-01T08:00:00.000"));
        QCOMPARE(w->backend.count("GET", QStringLiteral("/v1/images/p.png")), 0);
    }

    // The learner is told the cause they can act on, in the message's usual
    // shape, rather than a generic failure.
    void aFailureSaysItsCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("a full disk") << "disk" << "Database transaction failed: the disk is full";
        QTest::newRow("an answer over the cap") << "size" << "Connection error: the answer was too large";
    }
    void aFailureSaysItsCause()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        if (cause == QLatin1String("disk")) {
            // A bank far larger than the room the store may still take.
            QJsonArray questions;
            // 400 questions of 2000 characters come to 800,000, while the limit set below allows
            // eight more pages. Even at SQLite's largest page size, 65,536 bytes, that is 524,288.
            for (int id = 1; id <= 400; ++id)
                questions.append(questionPayload(id, 1, QString(2000, QLatin1Char('q'))));
            w->serveDownload(downloadBody(twoSubjects(), questions));
            const qint64 pages = countOf(QStringLiteral("PRAGMA page_count"));
            MaterialsWorld::run(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 8));
        } else {
            FakeBackend::Reply huge = FakeBackend::raw(200, QByteArray(1024, ' '));
            huge.unannouncedLength = true;
            // The header promises 314,572,800 bytes where the body has 1024, so the refusal has to
            // rest on the promised length.
            huge.headers << std::pair{QByteArray("Content-Length"), QByteArray::number(300LL * 1024 * 1024)};
            w->backend.on("POST", QStringLiteral("/v1/sync/download-full"), huge);
        }
        const DownloadResult result = await(downloadFullDatabase());
        // Lifts the limit before the first check, because a failed QVERIFY returns at once and the
        // store would stay capped for the cases that follow. The size case set no limit and passes
        // through here as well.
        MaterialsWorld::run(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        QVERIFY(!result.success);
        QCOMPARE(result.message, message);
        QCOMPARE(MaterialsWorld::count("subjects"), 2);
        QCOMPARE(MaterialsWorld::history(), 4);
    }

    void statusAndTokenFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        // No request is made without a token, so the status and body of this row are not used.
        QTest::newRow("no token") << 200 << QByteArray() << false << "Please login again" << "Not authenticated";
        // The server's own reason becomes the message; without one the next row expects the fixed
        // text, while error stays the same in both.
        QTest::newRow("403 with reason") << 403 << QByteArray(R"({"error":"Device blocked"})") << true
                                         << "Device blocked" << "Access denied";
        QTest::newRow("403 without reason") << 403 << QByteArray("{}") << true << download_text::kRefused
                                            << "Access denied";
        QTest::newRow("500") << 500 << QByteArray("{}") << true << "Failed to connect to server"
                             << "Server returned status 500";
    }
    void statusAndTokenFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, token);
        QFETCH(QString, message);
        QFETCH(QString, error);
        // Takes out the token that the world put in; the next world puts it back.
        if (!token)
            w->env.keys->entries.clear();
        w->serveDownload(body, status);
        const DownloadResult result = await(downloadFullDatabase());
        QVERIFY(!result.success);
        QCOMPARE(result.message, message);
        QCOMPARE(result.error, error);
        QCOMPARE(w->backend.count("POST", QStringLiteral("/v1/sync/download-full")), token ? 1 : 0);
        QCOMPARE(MaterialsWorld::count("subjects"), 2);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("value");     // {storage} stands for another server
        QTest::addColumn<QStringList>("routes"); // asked for on the backend, in order
        QTest::addColumn<QString>("stored");     // the file it is kept in, "" when none
        QTest::addColumn<int>("fetched");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("existing");
        const QStringList none;
        QTest::newRow("plain name") << "p.png" << QStringList{"/v1/images/p.png"} << "p.png" << 1 << 0 << 0;
        // Folders and, in the next row, the query are cut away; only the last part is asked for
        // and stored.
        QTest::newRow("nested path") << "questions/2021/p.png" << QStringList{"/v1/images/p.png"} << "p.png" << 1 << 0 << 0;
        QTest::newRow("query string") << "media/p.png?v=2" << QStringList{"/v1/images/p.png"} << "p.png" << 1 << 0 << 0;
        // From this row to the control character no acceptable file name remains, so the picture
        // fails before any request goes out.
        QTest::newRow("dot dot") << "media/.." << none << "" << 0 << 1 << 0;
        QTest::newRow("trailing slash") << "media/" << none << "" << 0 << 1 << 0;
        QTest::newRow("backslash") << "..\\..\\p.png" << none << "" << 0 << 1 << 0;
        QTest::newRow("control character") << QStringLiteral("p\x01.png") << none << "" << 0 << 1 << 0;
        // Answered with status 200, so it must be the content that makes it fail.
        QTest::newRow("html body") << "html.png" << QStringList{"/v1/images/html.png"} << "" << 0 << 1 << 0;
        QTest::newRow("stalled transfer") << "slow.png" << QStringList{"/v1/images/slow.png"} << "" << 0 << 1 << 0;
        QTest::newRow("unsized answer past the cap") << "huge.png" << QStringList{"/v1/images/huge.png"} << "" << 0 << 1 << 0;
        // A file already in the folder is counted, not fetched again.
        QTest::newRow("already present") << "old.png" << none << "old.png" << 0 << 0 << 1;
        QTest::newRow("missing") << "gone.png" << QStringList{"/v1/images/gone.png"} << "" << 0 << 1 << 0;
        // The file keeps the name first asked for, moved.png, not that of the address it ends at.
        QTest::newRow("redirect within the backend")
            << "moved.png" << QStringList{"/v1/images/moved.png", "/v1/images/p.png"} << "moved.png" << 1 << 0 << 0;
        // The backend may redirect within its own origin only, whereas the storage server in the
        // next row may send the request on to another.
        QTest::newRow("redirect from the backend elsewhere")
            << "away.png" << QStringList{"/v1/images/away.png"} << "" << 0 << 1 << 0;
        // Routes list only requests to the backend, so rows served by storage expect none.
        QTest::newRow("storage host behind a redirect") << "{storage}/hop.png" << none << "hop.png" << 1 << 0 << 0;
        QTest::newRow("redirect to a file") << "{storage}/file.png" << none << "" << 0 << 1 << 0;
        // The reply points back at its own address, so the fetch needs a limit of its own to end.
        QTest::newRow("endless redirects") << "{storage}/loop.png" << none << "" << 0 << 1 << 0;
    }
    void pictures()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, routes);
        QFETCH(QString, stored);
        QFETCH(int, fetched);
        QFETCH(int, failed);
        QFETCH(int, existing);
        const auto movedTo = [](const QString &target) {
            FakeBackend::Reply moved = FakeBackend::raw(302, "");
            moved.headers = {{"Location", target.toUtf8()}};
            return moved;
        };
        FakeBackend storage{QString()};
        // The same machine under another name: another origin.
        const QString storageByName = QStringLiteral("http://localhost:%1").arg(storage.port());
        storage.on("GET", QStringLiteral("/hop.png"), movedTo(storageByName + QStringLiteral("/p.png")));
        storage.on("GET", QStringLiteral("/p.png"), pictureReply());
        storage.on("GET", QStringLiteral("/file.png"), movedTo(QStringLiteral("file:///etc/hostname")));
        storage.on("GET", QStringLiteral("/loop.png"), movedTo(storage.baseUrl() + QStringLiteral("/loop.png")));
        w->backend.on("GET", QStringLiteral("/v1/images/p.png"), pictureReply());
        w->backend.on("GET", QStringLiteral("/v1/images/html.png"),
                      pictureReply("<html><body>Not found</body></html>", "text/html"));
        // A larger picture pauses halfway for 3 s, well past the 600 ms of silence allowed below.
        FakeBackend::Reply slow = pictureReply(pngBytes(64));
        slow.pauseHalfway = 3s;
        w->backend.on("GET", QStringLiteral("/v1/images/slow.png"), slow);
        FakeBackend::Reply huge = pictureReply({});
        // Four times the cap, so the fetch must break off while the data is still coming.
        huge.streamBytes = 4 * kMaxPictureBytes;
        w->backend.on("GET", QStringLiteral("/v1/images/huge.png"), huge);
        w->backend.on("GET", QStringLiteral("/v1/images/gone.png"), FakeBackend::raw(404, "{}"));
        w->backend.on("GET", QStringLiteral("/v1/images/moved.png"),
                      movedTo(w->backend.baseUrl() + QStringLiteral("/v1/images/p.png")));
        w->backend.on("GET", QStringLiteral("/v1/images/away.png"), movedTo(storage.baseUrl() + QStringLiteral("/p.png")));
        // The folder has to exist first, as opening a QFile does not create it.
        QDir().mkpath(w->picturesFolder());
        QFile old(QDir(w->picturesFolder()).filePath(QStringLiteral("old.png")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(pngBytes());
        old.close();
        account::setDeadlineScale(0.02); // 30 s of silence become 600 ms

        const PictureCounts counts = fetchOne(value.replace(QStringLiteral("{storage}"), storage.baseUrl()));
        w->backend.finishStreams();

        QCOMPARE(counts.fetched, fetched);
        QCOMPARE(counts.failed, failed);
        QCOMPARE(counts.existing, existing);
        // Lists the plain files in the folder, so a partly written one left by a failed fetch
        // would show as a difference.
        const QStringList files = QDir(w->picturesFolder()).entryList(QDir::Files);
        QStringList expected{QStringLiteral("old.png")};
        if (!stored.isEmpty() && stored != QLatin1String("old.png"))
            expected << stored;
        expected.sort();
        QCOMPARE(files, expected);
        QStringList asked;
        for (const FakeBackend::Request &request : w->backend.requests())
            asked << request.route;
        // An extra, repeated or reordered request fails here as well as a missing one.
        QCOMPARE(asked, routes);
        // Data sent before the abort reaches the server counts too, hence 48 MiB of room above the
        // cap.
        QVERIFY(w->backend.streamedBytes() < kMaxPictureBytes + 48 * 1024 * 1024);
        // The learner's credentials never leave the backend's origin.
        for (const FakeBackend::Request &request : storage.requests())
            QVERIFY(request.header("authorization").isEmpty() && request.header("x-device-id").isEmpty());
    }

    void statusCountsStoreAndPictures()
    {
        QDir().mkpath(w->picturesFolder());
        // An empty file is enough, as images are counted by file and not by content.
        QFile(QDir(w->picturesFolder()).filePath(QStringLiteral("a.png"))).open(QIODevice::WriteOnly);
        auto status = await(getLocalSyncStatus());
        QVERIFY(status.ok());
        QCOMPARE(status->subjects, 2);
        QCOMPARE(status->questions, 1);
        QCOMPARE(status->images, 1);
        QCOMPARE(status->lastSync.value_or(QString()), QStringLiteral("2026-01-01T08:00:00.000"));
        QVERIFY(status->hasData());

        QCoro::waitFor(clearDownloadedImages());
        // The folder itself goes, not just its files, and a missing folder then counts as 0
        // images.
        QVERIFY(!QFileInfo::exists(w->picturesFolder()));
        MaterialsWorld::run(QStringLiteral("DELETE FROM metadata WHERE key = 'last_full_sync'"));
        status = await(getLocalSyncStatus());
        QCOMPARE(status->images, 0);
        // Without the metadata row the time is absent, not an empty string.
        QVERIFY(!status->lastSync.has_value());
    }
};

// Runs without a GUI application. The moc output is included after the class, because a Q_OBJECT
// class defined in a .cpp file needs it there.
QTEST_GUILESS_MAIN(TestFullDownload)
#include "tst_full_download.moc"
