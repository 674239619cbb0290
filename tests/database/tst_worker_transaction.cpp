#include "database/app_database.h"
#include "database/worker_transaction.h"
#include "support/database_count.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>

using namespace tavimo;
using namespace tavimo::db;
using tavimo::test::countOf;
using tavimo::test::TestEnv;

namespace {

// A worker transaction that stores a row named `name`, or gives up when it
// was asked to end (as a long one does between its statements). When
// `holding`, it first waits there until it is asked to.
struct Noting {
    QString name;
    bool holding = false;
    std::shared_ptr<std::atomic<bool>> sawInterrupt = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> began = std::make_shared<std::atomic<bool>>(false);

    QCoro::Task<Status> run() const
    {
        std::function<Status(Connection &)> work = [name = name, holding = holding, saw = sawInterrupt,
                                                    began = began](Connection &connection) -> Status {
            *began = true;
            const QDeadlineTimer patience(20000);
            while (holding && !workerTransactionInterrupted() && !patience.hasExpired())
                QThread::msleep(1);
            *saw = workerTransactionInterrupted();
            if (*saw)
                return Failure{QStringLiteral("interrupted"), SQLITE_INTERRUPT};
            return connection.execute(QStringLiteral("INSERT INTO metadata (key, value) VALUES (?, 'stored')"), {name});
        };
        return runInTransactionOnWorker(std::move(work));
    }
};

int stored(const QString &name)
{
    return int(countOf(QStringLiteral("SELECT count(*) FROM metadata WHERE key = ?"), {name}));
}

} // namespace

class TestWorkerTransaction : public QObject {
    Q_OBJECT

private slots:
    // An interrupt is for the transactions asked for by then: one asked for
    // later is not ended at once, whenever the interrupt came.
    void anInterruptEndsNoTransactionAskedForAfterIt_data()
    {
        QTest::addColumn<bool>("oneRanBefore");
        QTest::newRow("none asked for yet") << false;
        QTest::newRow("after one had ended") << true;
    }
    void anInterruptEndsNoTransactionAskedForAfterIt()
    {
        QFETCH(bool, oneRanBefore);
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        if (oneRanBefore)
            QVERIFY(QCoro::waitFor(Noting{QStringLiteral("before")}.run()).ok());
        interruptWorkerTransaction();
        const Noting later{QStringLiteral("later")};
        QVERIFY(QCoro::waitFor(later.run()).ok());
        QVERIFY(!*later.sawInterrupt);
        QCOMPARE(stored(QStringLiteral("later")), 1);
    }

    // The running transaction and one still waiting for the connection
    // behind it both end without a trace; the next one runs in full.
    void anInterruptEndsTheRunningTransactionAndOneWaitingForTheConnection()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(AppDatabase::getDatabase()).ok());
        const Noting running{QStringLiteral("running"), true};
        const Noting waiting{QStringLiteral("waiting")};
        QCoro::Task<Status> first = running.run();
        QTRY_VERIFY(*running.began);
        QCoro::Task<Status> second = waiting.run();
        QVERIFY(!*waiting.began);
        interruptWorkerTransaction();
        QVERIFY(!QCoro::waitFor(std::move(first)).ok());
        QVERIFY(!QCoro::waitFor(std::move(second)).ok());
        QVERIFY(*running.sawInterrupt);
        QVERIFY(*waiting.began && *waiting.sawInterrupt);

        const Noting next{QStringLiteral("next")};
        QVERIFY(QCoro::waitFor(next.run()).ok());
        QVERIFY(!*next.sawInterrupt);
        QCOMPARE(stored(QStringLiteral("running")) + stored(QStringLiteral("waiting")), 0);
        QCOMPARE(stored(QStringLiteral("next")), 1);
    }
};

QTEST_GUILESS_MAIN(TestWorkerTransaction)
#include "tst_worker_transaction.moc"
