#pragma once

#include "platform/result.h"
#include "database/row.h"

#include <QVariantList>

struct sqlite3;

namespace tavimo::db {

// One open connection of the SQLCipher engine to one file, closed when the
// object goes away. Its calls are synchronous engine calls.
class Connection {
public:
    static constexpr int kBusyTimeoutMs = 3000;

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the file for reading and writing, creating it when missing.
    static Result<std::unique_ptr<Connection>> open(const QString &path);

    // Without parameters the whole text runs as a script (several statements,
    // transaction statements included). With parameters exactly one statement
    // runs; a further statement behind it fails the call before anything runs.
    Status execute(const QString &sql, const QVariantList &params = {});

    // Runs the first statement of the text and returns all its rows.
    Result<Rows> select(const QString &sql, const QVariantList &params = {});

    // Gives the engine its key as a passphrase. Passed through the engine's
    // key call rather than an SQL text, so the key never appears in a
    // statement that could be logged.
    Status setKey(const QByteArray &passphrase);

    // Stops the statement running on this connection, from any thread; the
    // engine rolls back the transaction it was part of.
    void interrupt();

    // Whether the engine holds the database `name` (main, or one attached)
    // open for reading only: it falls back to that, without a word, for a
    // file it may not write.
    bool isReadOnly(const QString &name) const;

    qint64 lastInsertRowId() const;
    int changes() const;
    // Rows changed on this connection since it opened, by every statement.
    qint64 totalChanges() const;
    Status close();
    bool isOpen() const { return m_db != nullptr; }

private:
    explicit Connection(sqlite3 *db) : m_db(db) {}
    Failure lastError(int rc) const;

    sqlite3 *m_db = nullptr;
};

// Failures that prove a file cannot be read with the key (damaged, or not a
// database at all): only these justify setting a file aside.
bool isUnreadableFile(const Failure &error);

} // namespace tavimo::db
