// The full download of study materials with a bank of 20,000 questions in 10
// subjects, served by a local server. Prints, from one run: the time to
// decode and store the answer, the time of a bare bulk insert of the same rows
// through the same connection, the whole download, and the longest time the
// window's thread was held up while each ran, beside a control (a worker that
// only spins) and the transfer alone, on the window's thread and on the
// download's own.
#include "account/device_identity.h"
#include "account/api_config.h"
#include "account/http_client.h"
#include "database/app_database.h"
#include "database/worker_transaction.h"
#include "platform/image_files.h"
#include "questions/full_download.h"
#include "questions/full_download_transfer.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <QEventLoop>

#include <cstdio>

using namespace tavimo;
using namespace tavimo::questions;

namespace {

constexpr int kSubjects = 10;
constexpr int kQuestions = 20000;

QByteArray bankBody()
{
    QJsonArray subjects;
    for (int s = 1; s <= kSubjects; ++s)
        subjects.append(QJsonObject{{"id", s}, {"uuid", QStringLiteral("subject-%1").arg(s)},
                                    {"name", QStringLiteral("Subject %1").arg(s)},
                                    {"code", QStringLiteral("S%1").arg(s)}, {"category", "both"}, {"sort_order", s}});
    QJsonArray questions;
    const QString stem = QStringLiteral("Evaluate $\\frac{x^2 - 1}{x - 1}$ when x = %1, and <u>explain</u> each step "
                                        "of the working clearly &amp; briefly. ");
    for (int q = 1; q <= kQuestions; ++q)
        questions.append(QJsonObject{
            {"id", q}, {"uuid", QStringLiteral("question-%1").arg(q)}, {"subject_id", 1 + q % kSubjects},
            {"class_level", "ss3"}, {"exam_category", "waec"}, {"exam_year", 2000 + q % 24},
            {"instruction", "Answer the question."}, {"question_text", stem.arg(q).repeated(2)},
            {"question_image", QJsonValue::Null}, {"option_a", QString::number(q)}, {"option_b", QString::number(q + 1)},
            {"option_c", QString::number(q + 2)}, {"option_d", QString::number(q + 3)}, {"correct_option", "B"},
            {"explanation", stem.arg(q + 1).repeated(3)}, {"difficulty", "medium"},
            {"created_at", "2026-01-01T00:00:00.000"}, {"updated_at", "2026-01-01T00:00:00.000"}});
    const QJsonObject body{{"success", true},
                           {"data", QJsonObject{{"subjects", subjects}, {"questions", questions}}},
                           {"stats", QJsonObject{{"subjects", kSubjects}, {"questions", kQuestions}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The longest gap between two turns of the event loop while it watches.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

struct Figures {
    qint64 controlStallMs = 0;
    qint64 decodeAndReplaceMs = 0;
    qint64 decodeAndReplaceStallMs = 0;
    qint64 bareInsertMs = 0;
    qint64 transferMs = 0;
    qint64 transferStallMs = 0;
    qint64 workerTransferMs = 0;
    qint64 workerTransferStallMs = 0;
    qint64 downloadMs = 0;
    qint64 downloadStallMs = 0;
    bool ok = true;
};

QCoro::Task<Figures> measure(QByteArray body)
{
    Figures f;
    StallWatch watch;
    QElapsedTimer clock;

    // The control: a worker that only spins. On a machine shared with other
    // work, the window's thread waits for a core now and then even when
    // nothing of the application holds it; this is that floor.
    watch.start();
    const auto spin = [] {
        QElapsedTimer spinning;
        spinning.start();
        volatile double x = 0;
        while (spinning.elapsed() < 1000)
            x = x + 1;
    };
    co_await QtConcurrent::run(spin);
    f.controlStallMs = watch.stop();

    watch.start();
    clock.start();
    auto decoded = co_await decodeFullDownload(body);
    const bool replaced = decoded && co_await replaceLocalContent(decoded->questions, decoded->subjects);
    f.decodeAndReplaceMs = clock.elapsed();
    f.decodeAndReplaceStallMs = watch.stop();
    f.ok = f.ok && replaced;

    // The same rows, values made beforehand, straight through the connection.
    const QString now = QStringLiteral("2026-01-01T00:00:00.000");
    QList<QVariantList> subjectRows;
    QList<QVariantList> questionRows;
    for (const QJsonValue &s : decoded->subjects)
        subjectRows << subjectRowValues(s.toObject(), now);
    for (const QJsonValue &q : decoded->questions)
        questionRows << questionRowValues(q.toObject(), now);
    const auto db = co_await db::AppDatabase::getDatabase();
    db::Connection &connection = **db;
    clock.restart();
    const Status bare = db::inTransaction(connection, [&](db::Connection &c) -> Status {
        for (const char *sql : {"DELETE FROM likely_questions", "DELETE FROM subjects"}) {
            if (Status s = c.execute(QString::fromUtf8(sql)); !s)
                return s;
        }
        const QString subjectSql = QString::fromUtf8(kInsertSubjectSql);
        for (const QVariantList &row : subjectRows) {
            if (Status s = c.execute(subjectSql, row); !s)
                return s;
        }
        const QString questionSql = QString::fromUtf8(kInsertQuestionSql);
        for (const QVariantList &row : questionRows) {
            if (Status s = c.execute(questionSql, row); !s)
                return s;
        }
        return success();
    });
    f.bareInsertMs = clock.elapsed();
    f.ok = f.ok && bare.ok();

    // The transfer alone through the one HTTP helper, on the window's thread
    // and on the transfer thread that the download uses.
    account::HttpRequest request;
    request.method = "POST";
    request.url = account::endpointUrl(account::apiBaseUrl(), QStringLiteral("/v1/sync/download-full"));
    request.timeout = std::chrono::milliseconds(120000);
    request.maxBodyBytes = 256LL * 1024 * 1024;
    watch.start();
    clock.restart();
    const account::HttpResponse response = co_await account::sendHttp(request);
    f.transferMs = clock.elapsed();
    f.transferStallMs = watch.stop();
    f.ok = f.ok && response.status == 200;

    watch.start();
    clock.restart();
    FullDownloadTransfer transfer;
    const account::HttpResponse onWorker = co_await transfer.send(request);
    f.workerTransferMs = clock.elapsed();
    f.workerTransferStallMs = watch.stop();
    f.ok = f.ok && onWorker.status == 200 && onWorker.body.size() == response.body.size();

    watch.start();
    clock.restart();
    const DownloadResult result = co_await downloadFullDatabase();
    f.downloadMs = clock.elapsed();
    f.downloadStallMs = watch.stop();
    f.ok = f.ok && result.success && result.questions == kQuestions;
    co_return f;
}

// A bank of 200,000 questions whose replacement is interrupted near its end,
// as an application closing then does: how long from the interrupt until the
// replacement has rolled back and the database is closed.
struct InterruptFigures {
    qint64 fillMs = 0;
    qint64 interruptToRolledBackMs = -1;
    qint64 closeMs = -1;
    bool oldBankKept = false;
};

InterruptFigures measureInterrupt()
{
    constexpr int kLargeBank = 200000;
    constexpr int kInterruptAt = 190000;
    InterruptFigures figures;
    QJsonArray subjects;
    for (int s = 1; s <= kSubjects; ++s)
        subjects.append(QJsonObject{{"id", s}, {"name", QStringLiteral("Subject %1").arg(s)},
                                    {"code", QStringLiteral("S%1").arg(s)}});
    QJsonArray questions;
    const QString stem = QStringLiteral("Evaluate $\\frac{x^2 - 1}{x - 1}$ when x = %1, and explain each step. ");
    for (int q = 1; q <= kLargeBank; ++q)
        questions.append(QJsonObject{{"id", q}, {"subject_id", 1 + q % kSubjects}, {"question_text", stem.arg(q).repeated(2)},
                                     {"option_a", "1"}, {"option_b", "2"}, {"option_c", "3"}, {"option_d", "4"},
                                     {"explanation", stem.arg(q + 1).repeated(3)}});
    const qint64 before = QCoro::waitFor(db::AppDatabase::rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM likely_questions")))
                              ->first().value(QStringLiteral("c")).toLongLong();
    std::atomic<int> rows{0};
    std::atomic<bool> reached{false};
    db::setWorkerTransactionPause([&] {
        if (++rows == kInterruptAt)
            reached = true;
    });
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QElapsedTimer sinceInterrupt;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (reached && !sinceInterrupt.isValid()) {
            figures.fillMs = clock.elapsed();
            sinceInterrupt.start();
            db::interruptWorkerTransaction();
        }
    });
    poll.start(1);
    const bool replaced = QCoro::waitFor(replaceLocalContent(questions, subjects));
    if (sinceInterrupt.isValid())
        figures.interruptToRolledBackMs = sinceInterrupt.elapsed();
    poll.stop();
    db::setWorkerTransactionPause({});
    QElapsedTimer closing;
    closing.start();
    db::AppDatabase::closeDatabase();
    figures.closeMs = closing.elapsed();
    const qint64 after = QCoro::waitFor(db::AppDatabase::rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM likely_questions")))
                             ->first().value(QStringLiteral("c")).toLongLong();
    figures.oldBankKept = !replaced && after == before;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    test::TestEnv env;
    QTemporaryDir folder;
    env.keys->entries = {{QStringLiteral("access"), QStringLiteral("bench-token")}};
    account::setPreferencesFile(folder.filePath(QStringLiteral("preferences.ini")));
    setDocumentsFolder(folder.path());
    const QByteArray body = bankBody();
    // The server answers from its own thread, as a real one would not share
    // the window's thread: only the application's own work is measured.
    QString baseUrl;
    QEventLoop *serverLoop = nullptr;
    QSemaphore ready;
    std::unique_ptr<QThread> server(QThread::create([&] {
        test::FakeBackend backend;
        backend.on("POST", QStringLiteral("/v1/sync/download-full"), test::FakeBackend::raw(200, body));
        QEventLoop loop;
        baseUrl = backend.baseUrl();
        serverLoop = &loop;
        ready.release();
        loop.exec();
    }));
    server->start();
    ready.acquire();
    test::pointApiAt(folder.path(), baseUrl);
    // A learner who may download has signed this device in, so its id exists
    // already; making it would time a first write of the preference store.
    (void)account::getDeviceId();
    if (!QCoro::waitFor(db::AppDatabase::getDatabase()).ok()) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }
    // The application's log would swamp the figures.
    test::LogCapture quiet;

    std::optional<Figures> figures;
    QCoro::waitFor([&]() -> QCoro::Task<void> { figures = co_await measure(body); }());
    const Figures &f = *figures;
    std::printf("answer body: %.1f MB, %d subjects, %d questions\n", body.size() / 1e6, kSubjects, kQuestions);
    std::printf("control, a worker spinning 1 s: window thread held at most %lld ms\n", f.controlStallMs);
    std::printf("decode + replace:           %5lld ms (window thread held at most %lld ms)\n",
                f.decodeAndReplaceMs, f.decodeAndReplaceStallMs);
    std::printf("bare bulk insert, same rows: %5lld ms (ratio %.2f)\n", f.bareInsertMs,
                f.bareInsertMs > 0 ? double(f.decodeAndReplaceMs) / double(f.bareInsertMs) : 0.0);
    std::printf("transfer alone, window thread: %5lld ms (window thread held at most %lld ms)\n", f.transferMs,
                f.transferStallMs);
    std::printf("transfer alone, its own thread: %4lld ms (window thread held at most %lld ms)\n",
                f.workerTransferMs, f.workerTransferStallMs);
    std::printf("whole download from 127.0.0.1: %5lld ms (window thread held at most %lld ms)\n", f.downloadMs,
                f.downloadStallMs);
    std::printf("longest hold of the window thread during the whole download: %lld ms (goal: at most 50 ms)\n",
                f.downloadStallMs);
    std::printf("%s\n", f.ok ? "all steps succeeded" : "A STEP FAILED");
    const InterruptFigures i = measureInterrupt();
    std::printf("replacement of 200,000 questions interrupted after %d rows (%lld ms in): rolled back %lld ms after "
                "the interrupt, database closed in %lld ms more (goal: the whole close within 3 s); %s\n",
                190000, i.fillMs, i.interruptToRolledBackMs, i.closeMs,
                i.oldBankKept ? "the old bank is whole" : "THE OLD BANK WAS NOT KEPT");
    QMetaObject::invokeMethod(serverLoop, [serverLoop] { serverLoop->quit(); });
    server->wait();
    return f.ok ? 0 : 1;
}
