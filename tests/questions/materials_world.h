/*
 * Sets up a complete world for download tests: a local fake server, a seeded store and private
 * folders, with builders for the JSON and pictures that the server sends. MaterialsWorld changes
 * settings that belong to the whole process, such as the API address, connectivity and documents
 * folder, and its destructor takes them back. Only one should therefore live at a time, and the
 * TestEnv it borrows must outlive it. Replies are registered on the backend before the code under
 * test runs.
 */
#pragma once

#include "account/connectivity.h"
#include "account/device_identity.h"
#include "account/http_client.h"
#include "database/app_database.h"
#include "platform/env_settings.h"
#include "platform/image_files.h"
#include "support/await_task.h"
#include "support/database_count.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <memory>

namespace tavimo::test {

// Encodes a real picture in memory; a larger side gives a longer file, which helps when a transfer
// has to stop midway.
inline QByteArray pngBytes(int side = 4)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline FakeBackend::Reply pictureReply(const QByteArray &body = pngBytes(), const QByteArray &type = "image/png")
{
    FakeBackend::Reply reply = FakeBackend::raw(200, body);
    reply.contentType = type;
    return reply;
}

// The uuid and sort order come from the id, so distinct ids are enough to keep subjects apart: 2
// gives s-2.
inline QJsonObject subjectPayload(int id, const QString &name, const QString &code)
{
    return {{"id", id}, {"uuid", QStringLiteral("s-%1").arg(id)}, {"name", name}, {"code", code}, {"sort_order", id}};
}

// Names no picture; a caller that wants one inserts question_image or explanation_image
// afterwards.
inline QJsonObject questionPayload(int id, int subjectId, const QString &text)
{
    return {{"id", id},           {"uuid", QStringLiteral("q-%1").arg(id)}, {"subject_id", subjectId},
            {"class_level", "ss3"}, {"exam_category", "waec"}, {"exam_year", 2021},
            {"question_text", text}, {"option_a", "1"}, {"option_b", "2"}, {"option_c", "3"},
            {"option_d", "4"},    {"correct_option", "B"}};
}

// The stats are counted from the arrays themselves, so they agree with the data even when a list
// is empty.
inline QByteArray downloadBody(const QJsonArray &subjects, const QJsonArray &questions)
{
    const QJsonObject body{{"success", true},
                           {"data", QJsonObject{{"subjects", subjects}, {"questions", questions}}},
                           {"stats", QJsonObject{{"subjects", subjects.size()}, {"questions", questions.size()}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A learner's world for the study-material download: the shared database
// with its seeded bank and one practice session, a fake backend that the API
// address points at, a token, a device id and a private pictures folder.
struct MaterialsWorld {
    TestEnv &env;
    FakeBackend backend;
    std::shared_ptr<FakeConnectivity> net = std::make_shared<FakeConnectivity>();
    // Both folders are deleted with the members, which happens after the destructor body has
    // turned the settings away from them.
    QTemporaryDir prefsDir;
    QTemporaryDir documents;

    explicit MaterialsWorld(TestEnv &shared) : env(shared)
    {
        // Requests go straight to the local servers even where the machine has a proxy set.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        env.keys->entries = {{QStringLiteral("access"), QStringLiteral("tok-123")}};
        env.clock->time = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
        account::setConnectivity(net);
        account::setPreferencesFile(prefsDir.filePath(QStringLiteral("preferences.ini")));
        account::setDeadlineScale(1.0);
        setDocumentsFolder(documents.path());
        pointApiAt(prefsDir.path(), backend.baseUrl());
        resetStore();
        // Cleared last, so a test sees no lines from the setup above.
        env.log.clear();
    }
    ~MaterialsWorld()
    {
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
        account::setDeadlineScale(1.0);
        setDocumentsFolder({});
        EnvSettings::reset();
    }

    // Two subjects and one question of their own, one practice session with
    // an answer, and an old download time.
    void resetStore() const
    {
        // Deletes run from the rows that refer to others down to the subjects, and inserts the
        // other way round. What remains is two subjects, question 7001 and one row in each of the
        // four practice tables, which makes history() 4.
        for (const char *sql :
             {"DELETE FROM practice_answers", "DELETE FROM practice_sessions", "DELETE FROM practice_setup_subjects",
              "DELETE FROM practice_setups", "DELETE FROM likely_questions", "DELETE FROM subjects",
              "INSERT INTO subjects (id, uuid, name, code) VALUES (901, 'u1', 'Old One', 'OLD1'), "
              "(902, 'u2', 'Old Two', 'OLD2')",
              "INSERT INTO likely_questions (id, uuid, subject_id, class_level, exam_category, question_text, "
              "option_a, option_b, option_c, option_d, correct_option) "
              "VALUES (7001, 'q', 901, 'ss3', 'waec', 'Old?', 'a', 'b', 'c', 'd', 'A')",
              "INSERT INTO practice_setups (id, user_id) VALUES (31, 1)",
              "INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (31, 901)",
              "INSERT INTO practice_sessions (id, setup_id, started_at) VALUES (41, 31, '2026-03-01T10:00:00.000')",
              "INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
              "VALUES (41, 7001, 'A', 1)",
              "INSERT OR REPLACE INTO metadata (key, value) VALUES ('last_full_sync', '2026-01-01T08:00:00.000')"})
            run(QString::fromUtf8(sql));
    }
    // The outcome is dropped, so a statement that fails shows only in what later checks read.
    static void run(const QString &sql) { (void)await(db::AppDatabase::rawExecute(sql)); }
    // The name is pasted into the SQL, so pass a plain table name.
    static qint64 count(const char *table) { return countOf(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)); }
    static qint64 history()
    {
        return count("practice_answers") + count("practice_sessions") + count("practice_setup_subjects")
            + count("practice_setups");
    }
    // An empty string means either no such row or a failed query.
    static QString lastSync()
    {
        const auto rows = await(db::AppDatabase::rawQuery(
            QStringLiteral("SELECT value FROM metadata WHERE key = 'last_full_sync'")));
        return rows && !rows->isEmpty() ? rows->first().value(QStringLiteral("value")).toString() : QString();
    }
    QString picturesFolder() const { return QDir(documents.path()).filePath(QStringLiteral("question_images")); }
    bool hasPicture(const QString &name) const { return QFileInfo::exists(QDir(picturesFolder()).filePath(name)); }

    void serveDownload(const QByteArray &body, int status = 200)
    {
        backend.on("POST", QStringLiteral("/v1/sync/download-full"), FakeBackend::raw(status, body));
    }
};

} // namespace tavimo::test
