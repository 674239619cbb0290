#include "account/http_client.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>

#include <zlib.h>

namespace tavimo::account {
namespace {
double deadlineScale = 1.0;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

int defaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

// Whether a Content-Length is one the HTTP standard allows: a single
// non-negative decimal number, or a list of that same number (the header
// sent twice, which Qt joins with commas). A sign, a hexadecimal number,
// blanks inside it or two numbers that disagree leave the body's end
// unknown, and such an answer is no answer.
bool isPlainLength(const QByteArray &value)
{
    QByteArray first;
    for (const QByteArray &part : value.split(',')) {
        const QByteArray digits = part.trimmed();
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (first.isEmpty())
            first = digits;
        else if (digits != first)
            return false;
    }
    return true;
}

// Whether a Content-Length value names more bytes than `limit`, whatever the
// number: one past what a 64-bit integer holds is as much too large as the
// largest it holds (Qt reads such a length as no length at all).
bool announcesMoreThan(const QByteArray &value, qint64 limit)
{
    const QByteArray digits = value.split(',').first().trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool fits = false;
    const qulonglong length = digits.toULongLong(&fits);
    return !fits || length > qulonglong(std::max<qint64>(limit, 0));
}

// Watches one reply on the reply's own thread, as its child: takes the body
// in as it arrives (decompressing it when it comes compressed), stops the
// transfer past the cap, and ends it when asked to (the deadline of
// startTransfer).
class ReplyGuard final : public QObject {
    Q_OBJECT
public:
    enum class Stop { None, TooLarge, Deadline, Undecodable };

    ReplyGuard(QNetworkReply *reply, qint64 limit) : QObject(reply), m_reply(reply), m_limit(limit)
    {
        setObjectName(QString::fromLatin1(kName));
        // Qt's network thread stops reading once this much waits unread, so
        // it never runs far ahead of this thread, where the body is counted.
        // Qt hands the size on to that thread by a signal, which that thread
        // heeds only once the request has reached it: startTransfer sees to
        // it that the request is there first, and the size is given again
        // when the headers are in, in case a later Qt starts otherwise.
        reply->setReadBufferSize(kReadBufferBytes);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            limitReading();
            chooseDecoding();
            if (!m_reply->hasRawHeader("Content-Length"))
                return;
            const QByteArray length = m_reply->rawHeader("Content-Length");
            if (!isPlainLength(length))
                stop(Stop::Undecodable, QString::fromUtf8("the answer's Content-Length is not one number"));
            else if (announcesMoreThan(length, m_limit))
                stop(Stop::TooLarge);
        });
        connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::takeIn);
        // Connected before anyone else hears of the end: the last bytes are
        // taken in, and the outcome settled, by the time they look.
        connect(reply, &QNetworkReply::finished, this, &ReplyGuard::takeLast);
    }

    ~ReplyGuard() override
    {
        if (m_inflating)
            inflateEnd(&m_zip);
    }

    static ReplyGuard *of(QNetworkReply *reply)
    {
        return static_cast<ReplyGuard *>(
            reply->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }

    void stop(Stop why, const QString &problem = {})
    {
        if (stopped != Stop::None)
            return;
        stopped = why;
        m_problem = problem;
        m_body.clear();
        m_body.squeeze();
        // A reply that has already failed (the server closed the connection,
        // say) is ending on its own; Qt must not be told a second time.
        if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
            m_reply->abort();
    }

    QByteArray takeBody()
    {
        takeLast();
        m_body.squeeze(); // the room reserved for a longer body goes back
        return std::exchange(m_body, QByteArray());
    }

    QString stopReason() const
    {
        switch (stopped) {
        case Stop::TooLarge:
            return QString::fromUtf8("the answer was too large (more than %1 bytes)").arg(m_limit);
        case Stop::Deadline:
            return QString::fromUtf8("the deadline passed");
        case Stop::Undecodable:
            return m_problem;
        case Stop::None:
            break;
        }
        return {};
    }

    Stop stopped = Stop::None;

    void limitReading() { m_reply->setReadBufferSize(kReadBufferBytes); }

private:
    static constexpr const char *kName = "transferGuard";
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static constexpr qint64 kReadPiece = 64 * 1024;
    static constexpr qint64 kFirstRoom = 64 * 1024;

    // The requests ask for gzip and deflate themselves (see
    // networkRequestFor), so Qt leaves the bytes as they came and they are
    // decompressed here, where each piece that comes out counts against the
    // cap: a small compressed answer cannot grow past it in memory.
    void chooseDecoding()
    {
        if (m_decodingChosen)
            return;
        m_decodingChosen = true;
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding.isEmpty() || encoding == "identity")
            return;
        if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate") {
            stop(Stop::Undecodable,
                 QString::fromUtf8("the answer is encoded as %1, which is not understood").arg(QString::fromLatin1(encoding)));
            return;
        }
        // 15 + 32: a gzip or a zlib stream, told apart by its header.
        m_inflating = inflateInit2(&m_zip, 15 + 32) == Z_OK;
        if (!m_inflating)
            stop(Stop::Undecodable, QString::fromUtf8("the answer could not be decompressed"));
    }

    void takeIn()
    {
        if (!m_decodingChosen && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            chooseDecoding();
        while (stopped == Stop::None) {
            const QByteArray piece = m_reply->read(kReadPiece);
            if (piece.isEmpty())
                return;
            m_received += piece.size();
            if (m_received > m_limit) {
                stop(Stop::TooLarge);
                return;
            }
            if (m_inflating)
                inflatePiece(piece);
            else
                keep(piece.constData(), piece.size());
        }
    }

    // After the end: what is left, and a compressed stream that stopped
    // short of its end is no answer.
    void takeLast()
    {
        takeIn();
        if (stopped == Stop::None && m_inflating && m_received > 0 && !m_streamEnded)
            stop(Stop::Undecodable, QString::fromUtf8("the compressed answer was cut short"));
    }

    void inflatePiece(const QByteArray &piece)
    {
        if (m_streamEnded)
            return; // bytes after the end of the stream are no part of it
        char out[kReadPiece];
        m_zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        m_zip.avail_in = uInt(piece.size());
        while (stopped == Stop::None) {
            m_zip.next_out = reinterpret_cast<Bytef *>(out);
            m_zip.avail_out = uInt(sizeof out);
            const int rc = inflate(&m_zip, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                stop(Stop::Undecodable, QString::fromUtf8("the compressed answer is damaged"));
                return;
            }
            keep(out, qint64(sizeof out) - m_zip.avail_out);
            if (rc == Z_STREAM_END) {
                m_streamEnded = true;
                return;
            }
            if (m_zip.avail_in == 0 && m_zip.avail_out != 0)
                return;
            if (rc == Z_BUF_ERROR)
                return;
        }
    }

    void keep(const char *data, qint64 count)
    {
        if (count <= 0 || stopped != Stop::None)
            return;
        const qint64 size = m_body.size() + count;
        if (size > m_limit) {
            stop(Stop::TooLarge);
            return;
        }
        // The room follows the bytes that came, not the length a server
        // announces: doubling keeps the copies few, and a server that
        // promises much and sends little costs little.
        if (m_body.capacity() < size) {
            qint64 room = std::max<qint64>(m_body.capacity(), kFirstRoom);
            while (room < size)
                room *= 2;
            m_body.reserve(std::min(room, m_limit));
        }
        m_body.append(data, count);
    }

    QNetworkReply *m_reply;
    qint64 m_limit;
    QByteArray m_body;
    // Bytes as they came over the connection, compressed or not.
    qint64 m_received = 0;
    QString m_problem;
    bool m_decodingChosen = false;
    bool m_inflating = false;
    bool m_streamEnded = false;
    z_stream m_zip{};
};

QString originText(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

HttpResponse failedResponse(const QString &error)
{
    HttpResponse response;
    response.error = error;
    return response;
}
} // namespace

QUrl endpointUrl(const QString &baseUrl, const QString &path, const QUrlQuery &query)
{
    QUrl url(baseUrl + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

void setDeadlineScale(double scale)
{
    deadlineScale = scale > 0 ? scale : 1.0;
}

std::chrono::milliseconds effectiveDeadline(std::chrono::milliseconds timeout)
{
    const auto scaled = static_cast<long long>(std::llround(double(timeout.count()) * deadlineScale));
    return std::chrono::milliseconds(std::max(1LL, scaled));
}

QNetworkAccessManager &networkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

bool mayCarryCredentials(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool carriesCredentials(const HttpRequest &request)
{
    if (request.bodyCarriesCredentials || request.urlCarriesCredentials)
        return true;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
            || it.key().compare(QLatin1String("X-Device-Id"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

std::optional<HttpResponse> refusedForCredentials(const HttpRequest &request)
{
    if (!carriesCredentials(request) || mayCarryCredentials(request.url))
        return std::nullopt;
    // The device id works as a password and the token as a key: on a
    // plain connection anyone on the way could read them.
    HttpResponse refused;
    refused.error = QString::fromUtf8("refused to send credentials over an unencrypted connection to %1; "
                                      "the backend address must use https")
                        .arg(originText(request.url));
    logLine(QString::fromUtf8("HTTP request refused: ") + refused.error);
    return refused;
}

QNetworkRequest networkRequestFor(const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // Qt would hand every header, the bearer token included, on to wherever
    // a redirect points: each hop is looked at by redirectStep instead.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Asked for here rather than by Qt, which would then decompress a whole
    // piece at once, before anything could count it; the guard decompresses.
    if (!networkRequest.hasRawHeader("Accept-Encoding"))
        networkRequest.setRawHeader("Accept-Encoding", "gzip, deflate");
    return networkRequest;
}

void guardReply(QNetworkReply *reply, const HttpRequest &request)
{
    new ReplyGuard(reply, request.maxBodyBytes);
}

QString guardStopReason(QNetworkReply *reply)
{
    const ReplyGuard *guard = ReplyGuard::of(reply);
    return guard ? guard->stopReason() : QString();
}

QByteArray guardedBody(QNetworkReply *reply)
{
    ReplyGuard *guard = ReplyGuard::of(reply);
    return guard ? guard->takeBody() : reply->readAll();
}

RedirectStep redirectStep(QNetworkReply *reply, const HttpRequest &request, int redirects)
{
    RedirectStep step;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (status < 300 || status > 399 || !location.isValid())
        return step;
    const QUrl target = reply->url().resolved(location.toUrl());
    const QString scheme = target.scheme().toLower();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !target.host().isEmpty();
    if (redirects >= kMaxRedirects) {
        step.kind = RedirectStep::Kind::Refused;
        step.error = QString::fromUtf8("more than %1 redirects").arg(kMaxRedirects);
        return step;
    }
    // A credential stays within the origin it was meant for.
    if (!web || (carriesCredentials(request) && !sameOrigin(target, request.url))) {
        step.kind = RedirectStep::Kind::Refused;
        step.error = QString::fromUtf8("refused to follow a redirect to %1").arg(originText(target));
        return step;
    }
    step.kind = RedirectStep::Kind::Follow;
    step.next = request;
    step.next.url = target;
    const bool readOnly = request.method == "GET" || request.method == "HEAD";
    if (status == 303 || ((status == 301 || status == 302) && !readOnly)) {
        step.next.method = "GET";
        step.next.body.reset();
        step.next.headers.remove(QStringLiteral("Content-Type"));
    }
    return step;
}

QNetworkReply *startTransfer(QNetworkAccessManager &manager, const HttpRequest &request,
                             std::chrono::milliseconds deadline)
{
    const QNetworkRequest networkRequest = networkRequestFor(request);
    QNetworkReply *reply = request.body ? manager.sendCustomRequest(networkRequest, request.method, *request.body)
                                        : manager.sendCustomRequest(networkRequest, request.method);
    guardReply(reply, request);
    // Qt starts a request with a body a turn of the event loop later (by a
    // queued call on the reply), and a read-buffer size given before that
    // start never reaches its network thread, which then reads on without
    // bound. The start is delivered now, so the size given next arrives
    // there after the request, before any byte of the answer can.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    ReplyGuard *guard = ReplyGuard::of(reply);
    guard->limitReading();
    // The reply's own transfer timeout only measures silence; a server that
    // trickles bytes would keep it alive forever. This timer bounds the total.
    auto *timer = new QTimer(guard);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, guard, [guard] { guard->stop(ReplyGuard::Stop::Deadline); });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(std::max(deadline, std::chrono::milliseconds(1)));
    return reply;
}

HttpResponse finishTransfer(QNetworkReply *reply, const HttpRequest &request)
{
    HttpResponse response;
    ReplyGuard *guard = ReplyGuard::of(reply);
    // Taking the body settles whether it was whole and within the cap.
    QByteArray body = guard ? guard->takeBody() : reply->readAll();
    const ReplyGuard::Stop stop = guard ? guard->stopped : ReplyGuard::Stop::None;
    if (stop == ReplyGuard::Stop::TooLarge) {
        response.tooLarge = true;
        response.error = guard->stopReason();
        return response;
    }
    if (stop == ReplyGuard::Stop::Deadline) {
        response.timedOut = true;
        response.error = QString::fromUtf8("request timed out after %1 ms").arg(request.timeout.count());
        return response;
    }
    if (stop == ReplyGuard::Stop::Undecodable) {
        response.error = guard->stopReason();
        return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection that broke (or was aborted) after the headers leaves a
    // status but only part of the body: that is a failure, not an answer.
    // Errors Qt derives from the HTTP status itself stay answers.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailed = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                                 || (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure);
    if (!status.isValid() || transportFailed) {
        response.error = reply->errorString();
        if (response.error.isEmpty())
            response.error = QString::fromUtf8("no answer from the server");
        return response;
    }
    response.status = status.toInt();
    response.body = std::move(body);
    return response;
}

QCoro::Task<HttpResponse> sendHttpOn(QNetworkAccessManager &manager, HttpRequest request)
{
    if (auto refused = refusedForCredentials(request))
        co_return *refused;
    const auto deadline = effectiveDeadline(request.timeout);
    QElapsedTimer clock;
    clock.start();
    HttpRequest hop = request;
    for (int redirects = 0;; ++redirects) {
        const auto left = deadline - std::chrono::milliseconds(clock.elapsed());
        if (left.count() <= 0) {
            HttpResponse late = failedResponse(QString::fromUtf8("request timed out after %1 ms").arg(request.timeout.count()));
            late.timedOut = true;
            co_return late;
        }
        std::unique_ptr<QNetworkReply, DeleteLater> reply(startTransfer(manager, hop, left));
        co_await qCoro(reply.get()).waitForFinished();
        RedirectStep step = redirectStep(reply.get(), hop, redirects);
        if (step.kind == RedirectStep::Kind::Answer || ReplyGuard::of(reply.get())->stopped != ReplyGuard::Stop::None)
            co_return finishTransfer(reply.get(), request);
        if (step.kind == RedirectStep::Kind::Refused)
            co_return failedResponse(step.error);
        hop = std::move(step.next);
    }
}

QCoro::Task<HttpResponse> sendHttp(HttpRequest request)
{
    co_return co_await sendHttpOn(networkManager(), std::move(request));
}

} // namespace tavimo::account

#include "http_client.moc"
