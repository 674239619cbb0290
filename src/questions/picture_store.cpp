/*
 * Brings the pictures that questions name into a local folder, empties that folder, and reports
 * what the local bank holds. A download reads the credentials once, then walks the questions in
 * order and awaits each picture before it looks at the next. A picture passes through request,
 * size check, trial decoding and an atomic write, and any step that fails is logged and counted
 * instead of ending the run. The files in the folder are the only record of what has been fetched,
 * so a later run skips whatever already stands there under the same name.
 */
#include "questions/picture_store.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "account/device_identity.h"
#include "account/http_client.h"
#include "database/app_database.h"
#include "platform/image_files.h"
#include "platform/logging.h"
#include "questions/image_backend.h"
#include "questions/question_images.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace tavimo::questions {
namespace {

using account::HttpHeaders;

// Applies to each request by itself, not to the whole run: ten pictures that all stall can take 10
// x 30 = 300 seconds.
constexpr std::chrono::milliseconds kPictureTimeout{30000};

// What every picture request of one download carries. The token and the
// device id go only to the backend's own origin.
struct Credentials {
    // Used twice: pictureAddress puts it before bare file names, and mayCarryToken compares a
    // picture's origin with it.
    QString baseUrl;
    QString token;
    QString deviceId;
};

// A picture on another origin is still requested, but with the Accept header alone. The log line
// sits inside the branch, so it appears just when the device id is really sent, and shows it
// masked.
HttpHeaders imageRequestHeaders(const Credentials &credentials, const QString &url)
{
    HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    if (mayCarryToken(url, credentials.baseUrl)) {
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + credentials.token);
        headers.insert(QStringLiteral("X-Device-Id"), credentials.deviceId);
        logLine(QStringLiteral("Headers: X-Device-Id=") + account::maskedDeviceId(credentials.deviceId));
    }
    return headers;
}

// Written in one piece, so that a failure never leaves half a picture
// behind under a name the next download would take as stored.
QString writePicture(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    // Until the commit the bytes sit in a temporary file, and returning earlier discards it.
    // Buffered data may reach the disk only now, so a full disk can show up here even though
    // write() took every byte.
    if (!file.commit())
        return file.errorString();
    // An empty text means success; downloadImage tests for exactly that.
    return {};
}

// "http" and "https" only: a stored "file:" or other address must not make
// the download read local files.
bool isWebAddress(const QString &url)
{
    // An address without a scheme is refused as well, such as the one pictureAddress builds from a
    // bare name when the base URL is empty.
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// True only once the file is committed under its final name. The parameters are taken by value
// because the coroutine suspends several times and must not depend on the caller's temporaries. An
// empty token refuses every picture, including those on other origins that would have been
// requested without it.
QCoro::Task<bool> downloadImage(QString url, QString localPath, QString fileName, Credentials credentials)
{
    logLine(QStringLiteral("Downloading image: ") + fileName);
    if (credentials.token.isEmpty()) {
        logLine(QStringLiteral("No token available for image download"));
        co_return false;
    }
    if (!isWebAddress(url)) {
        logLine(QStringLiteral("Error downloading ") + fileName + QStringLiteral(": not a web address"));
        co_return false;
    }
    account::HttpRequest request;
    request.url = QUrl(url);
    request.headers = imageRequestHeaders(credentials, url);
    request.timeout = kPictureTimeout;
    request.maxBodyBytes = kMaxPictureBytes;
    const account::HttpResponse response = co_await account::sendHttp(request);
    // Covers a request that ended without an HTTP answer. Its error text may quote an address, so
    // the token is hidden before the line is logged.
    if (!response.answered()) {
        logLine(QStringLiteral("Error downloading ") + fileName + QStringLiteral(": ")
                + withoutToken(response.error, credentials.token));
        co_return false;
    }
    if (response.status != 200) {
        logLine(QStringLiteral("Failed to download: %1 (%2)").arg(fileName).arg(response.status));
        co_return false;
    }
    // A body of exactly kMaxPictureBytes still passes; one byte more is refused before the decoder
    // sees it.
    if (response.body.size() > kMaxPictureBytes) {
        logLine(QStringLiteral("Error downloading ") + fileName + QStringLiteral(": the picture is too large"));
        co_return false;
    }
    // An error page answered with status 200 must not become a picture that
    // the next download takes as stored.
    const QImage decoded = co_await decodePicture(response.body);
    // The decoded image serves only as this test: the bytes are stored as they arrived, not
    // encoded again.
    if (decoded.isNull()) {
        logLine(QStringLiteral("Error downloading ") + fileName + QStringLiteral(": the answer is not a picture"));
        co_return false;
    }
    const QString written = co_await QtConcurrent::run(writePicture, localPath, response.body);
    if (!written.isEmpty()) {
        logLine(QStringLiteral("Error downloading ") + fileName + QStringLiteral(": ") + written);
        co_return false;
    }
    logLine(QStringLiteral("Downloaded: ") + fileName);
    co_return true;
}

// Never fails: whatever cannot be read stays empty. An empty token then makes downloadImage refuse
// each picture, while an empty device id does not stop a request.
QCoro::Task<Credentials> readCredentials()
{
    Credentials credentials{account::apiBaseUrl(), {}, {}};
    const auto token = co_await account::AuthService::getAccessToken();
    // Two layers to check: whether the read succeeded, and whether it found a token.
    if (token && token->has_value())
        credentials.token = **token;
    const auto deviceId = co_await account::getDeviceId();
    if (deviceId)
        credentials.deviceId = *deviceId;
    co_return credentials;
}

// A missing folder counts as 0 without an error, since nothing has been downloaded yet; an
// unreadable one gives 0 and fills `error`. Hidden entries and subfolders are counted too.
int countEntries(const QString &folder, QString *error)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return 0;
    QDir dir(folder);
    if (!dir.isReadable()) {
        *error = QStringLiteral("cannot list ") + folder;
        return 0;
    }
    return int(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size());
}

} // namespace

QString pictureAddress(const QString &value, const QString &baseUrl)
{
    if (value.startsWith(QLatin1String("http")))
        return value;
    return baseUrl + QStringLiteral("/v1/images/") + imageFileName(value);
}

// Beyond the folder checks, each non-empty picture field adds one to exactly one counter. Two
// questions naming the same picture give fetched 1 and existing 1, because the first file is on
// disk before the second is looked at; had the first attempt failed, the second would try again.
QCoro::Task<PictureCounts> downloadQuestionImages(QJsonArray questions)
{
    PictureCounts counts;
    logLine(QStringLiteral("Starting image download for %1 questions...").arg(questions.size()));
    const QString folder = questionImagesFolder();
    if (folder.isEmpty()) {
        logLine(QStringLiteral("Image download error: no documents folder"));
        co_return counts;
    }
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            logLine(QStringLiteral("Image download error: cannot create ") + folder);
            co_return counts;
        }
        logLine(QStringLiteral("Created images directory: ") + folder);
    }
    const Credentials credentials = co_await readCredentials();
    // Index loops: g++ 12 does not keep a loop's temporaries alive across
    // the suspension inside.
    static const char *const kKeys[] = {"question_image", "explanation_image"};
    // The pause falls at i = 1999, 3999 and so on, so a list of fewer than 2000 questions runs
    // without one.
    for (qsizetype i = 0; i < questions.size(); ++i) {
        // Tens of thousands of questions without a picture to fetch would
        // otherwise hold the window for the whole loop.
        if (i % 2000 == 1999)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // An entry that is no object becomes an empty one, so both its keys are undefined and it
        // is passed over uncounted.
        const QJsonObject question = questions.at(i).toObject();
        for (int k = 0; k < 2; ++k) {
            const QJsonValue value = question.value(QLatin1String(kKeys[k]));
            // A number is accepted as a name, 12 becoming "12"; a list or an object turns into
            // empty text and is skipped.
            const QString text = value.isString() ? value.toString() : value.toVariant().toString();
            if (value.isNull() || value.isUndefined() || text.isEmpty())
                continue;
            const QString name = imageFileName(text);
            if (name.isEmpty()) {
                logLine(QStringLiteral("Image download skipped: unusable file name in ") + text);
                ++counts.failed;
                continue;
            }
            const QString path = QDir(folder).filePath(name);
            // exists() follows links, so a link to nothing would look like a picture still to be
            // fetched. That is why links are ruled out before it is asked.
            const QFileInfo file(path);
            // A link is never written through: it could lead out of the folder.
            if (file.isSymLink()) {
                logLine(QStringLiteral("Image download skipped: ") + name + QStringLiteral(" is a link"));
                ++counts.failed;
                continue;
            }
            // Presence alone decides; neither content nor age is compared with the server's
            // picture.
            if (file.exists()) {
                ++counts.existing;
                continue;
            }
            if (co_await downloadImage(pictureAddress(text, credentials.baseUrl), path, name, credentials))
                ++counts.fetched;
            else
                ++counts.failed;
        }
    }
    logLine(QStringLiteral("Image download complete: %1 new, %2 failed, %3 already existed")
                .arg(counts.fetched)
                .arg(counts.failed)
                .arg(counts.existing));
    co_return counts;
}

// Removes the folder itself, which the next download creates again. A failure is only logged, and
// some files may be gone by then.
QCoro::Task<void> clearDownloadedImages()
{
    const QString folder = questionImagesFolder();
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        co_return;
    // Thousands of files take a while to delete: off the window's thread.
    // Named, not a temporary: g++ 12 destroys a lambda's captures twice when
    // the lambda is a temporary of a co_await expression.
    const auto remove = [folder] { return QDir(folder).removeRecursively(); };
    const bool removed = co_await QtConcurrent::run(remove);
    if (removed)
        logLine(QStringLiteral("All downloaded images cleared"));
    else
        logLine(QStringLiteral("Error clearing images: could not remove ") + folder);
}

// A failed query fails the whole status, whereas a picture folder that cannot be listed is logged
// and reported as 0 images.
QCoro::Task<Result<LocalSyncStatus>> getLocalSyncStatus()
{
    db::Rows rows[3];
    const char *const queries[3] = {"SELECT COUNT(*) as count FROM subjects",
                                    "SELECT COUNT(*) as count FROM likely_questions",
                                    "SELECT value FROM metadata WHERE key = 'last_full_sync'"};
    for (int i = 0; i < 3; ++i) {
        auto answer = co_await db::AppDatabase::rawQuery(QString::fromUtf8(queries[i]));
        // The two counts must bring a row, because first() is called on them below. The third
        // query may come back empty: that is a bank with no recorded download.
        const QString error = !answer ? answer.error() : i < 2 && answer->isEmpty() ? QStringLiteral("no count") : QString();
        if (!error.isEmpty()) {
            logLine(QStringLiteral("Error getting local sync status: ") + error);
            co_return Failure{error};
        }
        rows[i] = std::move(answer).value();
    }
    LocalSyncStatus status;
    status.subjects = rows[0].first().value(QStringLiteral("count")).toLongLong();
    status.questions = rows[1].first().value(QStringLiteral("count")).toLongLong();
    if (!rows[2].isEmpty() && !rows[2].first().value(QStringLiteral("value")).isNull())
        status.lastSync = rows[2].first().value(QStringLiteral("value")).toString();

    const QString folder = questionImagesFolder();
    // Runs on a pool thread, so the error travels back beside the number and is logged after the
    // await.
    const auto count = [folder] {
        QString error;
        const int n = folder.isEmpty() ? 0 : countEntries(folder, &error);
        return std::make_pair(n, error);
    };
    const auto counted = co_await QtConcurrent::run(count);
    if (!counted.second.isEmpty())
        logLine(QStringLiteral("Error counting images: ") + counted.second);
    status.images = counted.first;
    co_return status;
}

} // namespace tavimo::questions
