/*
 * Runs Connection against a real SQLite file in a temporary directory and checks scripts, bound
 * parameters, result rows, value types and closing. Qt Test calls init() before each test slot, so
 * every test starts with a newly opened connection and an empty table t. The tests share the
 * database file but not its rows, and can therefore run in any order or alone.
 */
#include "database/connection.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::db;

class TestConnection : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first: the connection goes away before the
    // directory holding its file is removed.
    std::unique_ptr<Connection> c;

private slots:
    void init()
    {
        auto opened = Connection::open(dir.filePath(QStringLiteral("t.db")));
        // QVERIFY returns from init() on failure, so value() is reached only with an opened
        // connection.
        QVERIFY(opened.ok());
        c = std::move(opened).value();
        // The file outlives each test, so the table left by the previous one must be dropped
        // before it is created again.
        QVERIFY(c->execute(QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY "
                                          "AUTOINCREMENT, name TEXT, score REAL, data BLOB)")));
    }

    void scriptWithoutParametersRunsEveryStatement()
    {
        QVERIFY(c->execute(QStringLiteral("BEGIN TRANSACTION; INSERT INTO t (name) VALUES ('a'); "
                                          "INSERT INTO t (name) VALUES ('b'); COMMIT;")));
        QCOMPARE(c->select(QStringLiteral("SELECT count(*) AS n FROM t"))->first().value("n").toInt(), 2);
    }

    void secondStatementWithParametersIsRejectedBeforeAnythingRuns()
    {
        const Status s = c->execute(QStringLiteral("INSERT INTO t (name) VALUES (?); DELETE FROM t"), {"x"});
        QVERIFY(!s.ok());
        // Zero rows shows that the leading INSERT was not run either; an error alone would not
        // prove that.
        QCOMPARE(c->select(QStringLiteral("SELECT count(*) AS n FROM t"))->first().value("n").toInt(), 0);
        // Trailing blanks and comments are not a second statement.
        QVERIFY(c->execute(QStringLiteral("INSERT INTO t (name) VALUES (?);  -- done\n /* end */ "), {"y"}));
    }

    void selectRunsOnlyTheFirstStatementAndKeepsColumnOrder()
    {
        QVERIFY(c->execute(QStringLiteral("INSERT INTO t (name, score) VALUES ('a', 1.5)")));
        const auto rows = c->select(QStringLiteral("SELECT score, name, id FROM t; DELETE FROM t"));
        QVERIFY(rows.ok());
        QCOMPARE(rows->first().columns(), QStringList({"score", "name", "id"}));
        // The row is still there, so the DELETE after the semicolon was ignored without an error.
        QCOMPARE(c->select(QStringLiteral("SELECT count(*) AS n FROM t"))->first().value("n").toInt(), 1);
        QVERIFY(c->select(QStringLiteral("SELECT * FROM t WHERE name = 'none'"))->isEmpty());
    }

    void valuesBindAndReadBackWithTheirTypes()
    {
        // The explicit length is needed because the first byte is zero; without it the array would
        // end there and be empty.
        const QByteArray blob("\x00\x01\x02", 3);
        QVERIFY(c->execute(QStringLiteral("INSERT INTO t (name, score, data) VALUES (?, ?, ?)"),
                           {QVariant(), 2.25, blob}));
        // Both values meet a column of another type: true reads back from TEXT as "1", and 2^40
        // (1099511627776) survives REAL exactly because a double holds integers up to 2^53.
        QVERIFY(c->execute(QStringLiteral("INSERT INTO t (name, score) VALUES (?, ?)"), {true, qint64(1) << 40}));
        const auto rows = c->select(QStringLiteral("SELECT name, score, data FROM t ORDER BY id"));
        QVERIFY(rows->at(0).value("name").isNull());
        QCOMPARE(rows->at(0).value("score").toDouble(), 2.25);
        QCOMPARE(rows->at(0).value("data").toByteArray(), blob);
        QCOMPARE(rows->at(1).value("name").typeId(), QMetaType::QString); // column affinity TEXT
        QCOMPARE(rows->at(1).value("name").toString(), QStringLiteral("1"));
        QCOMPARE(rows->at(1).value("score").toLongLong(), qint64(1) << 40);
    }

    void wrongParameterCountOrTypeFails()
    {
        QVERIFY(!c->execute(QStringLiteral("INSERT INTO t (name, score) VALUES (?, ?)"), {"only one"}));
        QVERIFY(!c->select(QStringLiteral("SELECT * FROM t WHERE id = ?")).ok());
        QVERIFY(!c->execute(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {QVariant(QPoint(1, 2))}));
    }

    void returningGivesTheNewRow()
    {
        const auto rows = c->select(QStringLiteral("INSERT INTO t (name) VALUES (?) RETURNING id, name"), {"r"});
        QVERIFY(rows.ok());
        QCOMPARE(rows->first().value("name").toString(), QStringLiteral("r"));
        // An INTEGER PRIMARY KEY is SQLite's rowid, so both numbers must match.
        QCOMPARE(rows->first().value("id").toLongLong(), c->lastInsertRowId());
    }

    void closedConnectionAnswersAnError()
    {
        QVERIFY(c->close());
        QVERIFY(!c->execute(QStringLiteral("SELECT 1")));
        QVERIFY(c->close()); // a second close does nothing
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
