#pragma once

#include "platform/clock.h"
#include "support/memory_key_store.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tavimo::test {

// A clock that stays where a test puts it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime t) : time(std::move(t)) {}
    QDateTime now() const override { return time; }
    QDateTime time;
};

// Collects every log line while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const { return m_store->lines; }
    void clear()
    {
        m_store->lines.clear();
        m_store->at.clear();
    }
    bool contains(const QString &line) const { return m_store->lines.contains(line); }
    int count(const QString &line) const { return int(m_store->lines.count(line)); }
    // True when `expected` appear in this order (other lines may lie between).
    bool inOrder(const QStringList &expected) const;
    // Milliseconds since `line` was first logged, or -1 when it never was.
    // Polling notices a line late; waits are measured from the line itself.
    qint64 msSince(const QString &line) const;

private:
    struct Store {
        QStringList lines;
        QList<qint64> at;
        QElapsedTimer clock;
    };
    std::shared_ptr<Store> m_store;
};

// Writes API_URL=`baseUrl` into a ".env" in `folder` and loads it, as start-up
// would, for code that builds its services on `apiBaseUrl`. False when the
// file could not be written or read back.
bool pointApiAt(const QString &folder, const QString &baseUrl);

// A private world for one test: its own data folder (LOCALAPPDATA), an
// in-memory key store, a manual clock and a log capture. The database is
// closed when the test starts and when it ends.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    QString dataDir() const { return m_dir.path(); }
    QString dbFolder() const;
    QString dbPath() const;

    std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
    std::shared_ptr<ManualClock> clock;
    LogCapture log;

private:
    QTemporaryDir m_dir;
};

} // namespace tavimo::test
