/*
 * Answers HTTP requests on a loopback port with replies scripted per method and route. Bytes from
 * a socket gather in a buffer of its own until a whole request is there; the request is then
 * recorded, announced by signal and matched to a reply, which goes out at once, after a delay or
 * when the test releases it. This runs on Qt's event loop, except for streamed bodies: each gets a
 * thread that takes over the connection and shares only two atomics with the object. Those threads
 * must be joined before the object goes.
 */
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tavimo::test {
namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Content";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status without a case still gets a phrase, so the status line keeps its three parts.
    default: return "Status";
    }
}
} // namespace

// A body that is not JSON, or whose top level is not an object, gives an empty object.
QJsonObject FakeBackend::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeBackend::FakeBackend(QString prefix, QObject *parent)
    : QObject(parent), m_prefix(std::move(prefix)), m_server(new QTcpServer(this))
{
    // A proxy from the environment must never see loopback test traffic.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    m_server->setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick a free port, so several backends can run side by side.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("fake backend cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_buffers.insert(socket, {});
            m_connections.insert(socket, ++m_connectionCount);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            // The maps are keyed by socket pointer, so the entries go before the socket does;
            // deleteLater because the socket is still emitting this signal.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                m_connections.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeBackend::~FakeBackend()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    finishStreams();
}

void FakeBackend::finishStreams()
{
    // Blocks the calling thread until the streams end. The list is cleared because a thread can be
    // joined only once, and the destructor comes here again.
    for (std::thread &streaming : m_streams)
        streaming.join();
    m_streams.clear();
}

quint16 FakeBackend::port() const
{
    return m_server->serverPort();
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + m_prefix;
}

QString FakeBackend::unreachableBaseUrl()
{
    // A port that was free a moment ago and is closed again refuses at once.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

FakeBackend::Reply FakeBackend::json(int status, const QJsonValue &body, std::chrono::milliseconds delay)
{
    // QJsonDocument holds an object or an array, so a plain value is written inside an array and
    // the brackets are cut off: [true] becomes true.
    QByteArray text;
    if (body.isObject())
        text = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        text = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return Reply{status, text, delay};
}

FakeBackend::Reply FakeBackend::raw(int status, QByteArray body, std::chrono::milliseconds delay)
{
    return Reply{status, std::move(body), delay};
}

// Scripting and lookup both build their keys here, so "get" and "GET" meet in "GET /v1/auth/user".
QString FakeBackend::key(const QByteArray &method, const QString &route)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + route;
}

void FakeBackend::on(const QByteArray &method, const QString &route, Reply reply)
{
    m_routes.insert(key(method, route), std::move(reply));
}

void FakeBackend::once(const QByteArray &method, const QString &route, Reply reply)
{
    m_once[key(method, route)].enqueue(std::move(reply));
}

QList<FakeBackend::Request> FakeBackend::requestsTo(const QByteArray &method, const QString &route) const
{
    // The query is not part of the route, so requests that differ only in it are found together.
    QList<Request> found;
    for (const Request &r : m_requests) {
        if (r.method == method.toUpper() && r.route == route)
            found << r;
    }
    return found;
}

bool FakeBackend::release(const QByteArray &method, const QString &route)
{
    auto held = m_held.find(key(method, route));
    if (held == m_held.end() || held->isEmpty())
        return false;
    // True even when the client has gone meanwhile; the send then does nothing.
    held->dequeue()();
    return true;
}

int FakeBackend::heldCount(const QByteArray &method, const QString &route) const
{
    return int(m_held.value(key(method, route)).size());
}

int FakeBackend::count(const QByteArray &method, const QString &route) const
{
    return int(requestsTo(method, route).size());
}

void FakeBackend::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Headers may arrive in pieces; what has come stays buffered for the next readyRead.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0).toUpper();
    const QByteArray target = requestLine.value(1);
    const qsizetype mark = target.indexOf('?');
    request.path = QString::fromUtf8(mark < 0 ? target : target.left(mark));
    request.query = mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // Without a Content-Length the body counts as empty. While bytes are missing the buffer stays
    // as it is, and the headers are parsed again when more arrives.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Taken out before answering: an answer can abort the socket, whose disconnected handler
    // removes this buffer from the map.
    buffer.remove(0, headerEnd + 4 + length);
    request.connection = m_connections.value(socket);
    // With the prefix "/api", "/api/v1/items?page=2" has the route "/v1/items"; a path outside the
    // prefix is kept whole.
    request.route = request.path.startsWith(m_prefix) ? request.path.mid(m_prefix.size()) : request.path;

    // Recorded and announced before the reply is looked up, so a directly connected slot can still
    // script the route for this very request.
    m_requests << request;
    emit requestReceived(request);
    answer(socket, request);
}

void FakeBackend::answer(QTcpSocket *socket, const Request &request)
{
    const QString k = key(request.method, request.route);
    Reply reply;
    // One-time replies come first, then the standing one, then a 404. The reply is copied now, so
    // scripting the route later does not change an answer already delayed or held.
    if (auto queued = m_once.find(k); queued != m_once.end() && !queued->isEmpty())
        reply = queued->dequeue();
    else if (auto route = m_routes.constFind(k); route != m_routes.constEnd())
        reply = *route;
    else
        reply = json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not Found")}});

    // A held or delayed send may run after the socket or the backend has gone.
    QPointer<QTcpSocket> target(socket);
    QPointer<FakeBackend> self(this);
    const auto send = [self, target, reply] {
        if (!self || !target)
            return;
        if (reply.drop) {
            target->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        // A stream's length is left out even when known; its end shows by the last chunk or by the
        // closing connection.
        if (!reply.unannouncedLength && reply.streamBytes <= 0)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (reply.streamBytes > 0 && reply.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        if (reply.streamBytes > 0 && reply.gzipped)
            head += "Content-Encoding: gzip\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += reply.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (reply.streamBytes > 0) {
            self->stream(target, head, reply);
            return;
        }
        // The header above announced the full size: of an 11-byte body, 5 bytes follow and the
        // client misses 6.
        if (reply.cutShort) {
            target->write(head + reply.body.left(reply.body.size() / 2));
            target->disconnectFromHost();
            return;
        }
        if (reply.pauseHalfway.count() <= 0) {
            target->write(head + reply.body);
            if (!reply.keepAlive)
                target->disconnectFromHost();
            return;
        }
        const qsizetype half = reply.body.size() / 2;
        target->write(head + reply.body.left(half));
        target->flush();
        // The socket is the timer's context, so the second half is dropped if the socket is
        // destroyed during the pause.
        QTimer::singleShot(reply.pauseHalfway, target, [target, reply, half] {
            target->write(reply.body.mid(half));
            target->disconnectFromHost();
        });
    };
    // A held reply ignores its delay; release() sends it at once.
    if (reply.held)
        m_held[k].enqueue(send);
    else if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, socket, send);
    else
        send();
}

} // namespace tavimo::test

namespace tavimo::test {

void FakeBackend::stream(QTcpSocket *socket, const QByteArray &head, const Reply &reply)
{
    // The connection leaves Qt's socket for a blocking one of the thread.
    const int fd = ::dup(int(socket->socketDescriptor()));
    // Closes only Qt's descriptor; the duplicate keeps the connection open. The disconnected
    // handler then forgets the socket.
    socket->abort();
    if (fd < 0)
        return;
    m_streamEnd->store(int(StreamEnd::None));
    // The captures are copies and shared pointers, so the thread never touches the backend object
    // itself.
    m_streams.emplace_back([fd, head, bytes = reply.streamBytes, chunked = reply.chunked, gzipped = reply.gzipped,
                            counter = m_streamed, ending = m_streamEnd] {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // A client that stops reading without closing must not keep the
        // thread, and so the test, waiting for ever.
        const timeval patience{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        // A fixed send buffer keeps what this end holds back small, so that
        // the bytes sent tell how far the client read.
        const int sendBuffer = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        // sendAll changes this on failure, so Complete survives only if every send went through.
        StreamEnd end = StreamEnd::Complete;
        const auto sendAll = [fd, &end](const char *data, qsizetype size, bool count, std::atomic<qint64> &sent) {
            while (size > 0) {
                const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
                if (n <= 0) {
                    // On this blocking socket EAGAIN means the send timeout ran out; other errors
                    // count as a closed connection.
                    end = (errno == EAGAIN || errno == EWOULDBLOCK) ? StreamEnd::ClientStoppedReading
                                                                    : StreamEnd::ClosedByClient;
                    return false;
                }
                data += n;
                size -= n;
                if (count)
                    sent += n;
            }
            return true;
        };
        // Headers and chunk framing go uncounted, so streamedBytes() tells body bytes alone.
        std::atomic<qint64> unused{0};
        const auto sendBody = [&](const QByteArray &piece) {
            // An empty piece must not be sent: a chunk of size 0 would end the chunked body early.
            if (piece.isEmpty())
                return true;
            if (!chunked)
                return sendAll(piece.constData(), piece.size(), true, *counter);
            // Chunk sizes are hexadecimal: 65536 bytes are announced as "10000".
            const QByteArray size = QByteArray::number(piece.size(), 16) + "\r\n";
            return sendAll(size.constData(), size.size(), false, unused)
                   && sendAll(piece.constData(), piece.size(), true, *counter) && sendAll("\r\n", 2, false, unused);
        };
        bool open = sendAll(head.constData(), head.size(), false, unused);
        const QByteArray chunk(64 * 1024, 'x');
        z_stream zip{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer.
        if (gzipped)
            deflateInit2(&zip, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        QByteArray packed(64 * 1024, Qt::Uninitialized);
        // Counts bytes before compression, also when gzipped.
        qint64 left = bytes;
        while (open && (left > 0 || gzipped)) {
            const qint64 take = std::min<qint64>(left, chunk.size());
            if (!gzipped) {
                open = sendBody(chunk.left(take));
                left -= take;
                continue;
            }
            // Flushed every 1 MB, so that the client gets bytes as they are made.
            const int flush = left == take ? Z_FINISH : ((bytes - left) % (1024 * 1024) == 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
            zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
            zip.avail_in = uInt(take);
            int rc = Z_OK;
            // A full output buffer means deflate may hold more, and Z_FINISH must be repeated
            // until Z_STREAM_END.
            do {
                zip.next_out = reinterpret_cast<Bytef *>(packed.data());
                zip.avail_out = uInt(packed.size());
                rc = deflate(&zip, flush);
                open = sendBody(packed.left(packed.size() - qsizetype(zip.avail_out)));
            } while (open && (zip.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
            left -= take;
            if (flush == Z_FINISH)
                break;
        }
        if (gzipped)
            deflateEnd(&zip);
        // The zero-size chunk tells the client that the body is complete, so it is left out after
        // a failed send.
        if (open && chunked)
            open = sendAll("0\r\n\r\n", 5, false, unused);
        // Stored before the connection is shut down, so the outcome is set by the time the client
        // sees it close.
        ending->store(int(end));
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    });
}

} // namespace tavimo::test
