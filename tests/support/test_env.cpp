/*
 * Points process-wide state (settings, database, data folder, key store, clock, log sink) at one
 * test's own. The order matters: TestEnv closes the database before it changes the data folder,
 * and its destructor closes it again before the members, the temporary folder among them, are
 * destroyed.
 */
#include "support/test_env.h"

#include "database/app_database.h"
#include "platform/env_settings.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>

namespace tavimo::test {

bool pointApiAt(const QString &folder, const QString &baseUrl)
{
    QFile file(QDir(folder).filePath(QStringLiteral(".env")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("API_URL=" + baseUrl.toUtf8() + "\n");
    file.close();
    EnvSettings::reset();
    return !EnvSettings::load(file.fileName()).has_value();
}

LogCapture::LogCapture() : m_store(std::make_shared<Store>())
{
    m_store->clock.start();
    // The sink shares the store and does not hold the capture itself, so a copy of the sink that
    // outlives the capture still writes to live lists.
    auto store = m_store;
    setLogSink([store](const QString &line) {
        store->lines.append(line);
        store->at.append(store->clock.elapsed());
    });
}

qint64 LogCapture::msSince(const QString &line) const
{
    const qsizetype index = m_store->lines.indexOf(line);
    return index < 0 ? -1 : m_store->clock.elapsed() - m_store->at.at(index);
}

LogCapture::~LogCapture()
{
    setLogSink({});
}

bool LogCapture::inOrder(const QStringList &expected) const
{
    qsizetype from = 0;
    for (const QString &line : expected) {
        const qsizetype at = m_store->lines.indexOf(line, from);
        if (at < 0)
            return false;
        // Searching on from the next line makes a repeated entry need a second logged line: {a, a}
        // fails against a, b.
        from = at + 1;
    }
    return true;
}

TestEnv::TestEnv() : clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 15), QTime(10, 0))))
{
    db::AppDatabase::closeDatabase();
    db::AppDatabase::resetForTests();
    qputenv("LOCALAPPDATA", m_dir.path().toUtf8());
    setKeyStore(keys);
    setClock(clock);
    // Drops what the steps above logged; the capture, a member, already listens.
    log.clear();
}

TestEnv::~TestEnv()
{
    db::AppDatabase::closeDatabase();
    db::AppDatabase::resetForTests();
    setKeyStore(nullptr);
    setClock(nullptr);
}

QString TestEnv::dbFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("tavimo"));
}

QString TestEnv::dbPath() const
{
    return QDir(dbFolder()).filePath(QStringLiteral("cbt_app.db"));
}

} // namespace tavimo::test
