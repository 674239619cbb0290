#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace tavimo::test {

// A small HTTP/1.1 server on 127.0.0.1 for backend tests: answers scripted
// per method and path, and a record of every request. Each answer closes its
// connection unless it keeps it alive. Paths are scripted without the base
// prefix ("/v1/auth/user").
class FakeBackend : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        std::chrono::milliseconds delay{0};
        QByteArray contentType = "application/json";
        // Close the connection without any answer.
        bool drop = false;
        // Further response headers, e.g. a redirect's Location.
        QList<std::pair<QByteArray, QByteArray>> headers;
        // When set, the first half of the body is sent, then the rest after
        // this pause, so that a client can see progress.
        std::chrono::milliseconds pauseHalfway{0};
        // Send no Content-Length: the closing connection ends the body.
        bool unannouncedLength = false;
        // Announce the whole body but send only its first half, then close.
        bool cutShort = false;
        // Keep the answer back until release() lets it go, so that a test
        // decides when it arrives.
        bool held = false;
        // When above 0, the body is this many bytes made up as they go,
        // sent without a Content-Length from a thread of the server's own,
        // as fast as the client takes them, like a remote server that does
        // not wait for the client's window thread. streamedBytes() counts
        // what went out before the client stopped reading.
        qint64 streamBytes = 0;
        // The streamed body goes in chunks (Transfer-Encoding: chunked).
        bool chunked = false;
        // The streamed body goes gzip-compressed (Content-Encoding: gzip):
        // streamBytes are the bytes before compression, streamedBytes()
        // counts those that went out compressed.
        bool gzipped = false;
        // Leave the connection open for the client's next request.
        bool keepAlive = false;
    };

    struct Request {
        QByteArray method;
        QString path;  // the whole path as sent, prefix included
        QString route; // the path without the prefix
        QString query; // the text after "?", undecoded
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        int connection = 0; // which connection it came on, counted from 1

        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        QJsonObject json() const;
    };

    // Listens on a free port of 127.0.0.1. Requests go to the base URL
    // "http://127.0.0.1:<port>" followed by `prefix`.
    explicit FakeBackend(QString prefix = QStringLiteral("/api"), QObject *parent = nullptr);
    ~FakeBackend() override;

    quint16 port() const;
    QString baseUrl() const;
    // A base URL on which nothing listens (connection refused).
    static QString unreachableBaseUrl();

    static Reply json(int status, const QJsonValue &body, std::chrono::milliseconds delay = {});
    static Reply raw(int status, QByteArray body, std::chrono::milliseconds delay = {});

    // The answer for every request to the route...
    void on(const QByteArray &method, const QString &route, Reply reply);
    // ...after these, given once each in order.
    void once(const QByteArray &method, const QString &route, Reply reply);

    // Sends the oldest answer held back for the route; false when none waits.
    bool release(const QByteArray &method, const QString &route);
    int heldCount(const QByteArray &method, const QString &route) const;

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray &method, const QString &route) const;
    int count(const QByteArray &method, const QString &route) const;
    void clearRequests() { m_requests.clear(); }
    // Body bytes the streaming answers handed to the connection so far.
    qint64 streamedBytes() const { return m_streamed->load(); }
    // Waits until every streaming answer has ended (the client closed, or
    // stopped reading for 5 s).
    void finishStreams();
    // How the last streaming answer ended, once finishStreams has returned.
    enum class StreamEnd { None, Complete, ClosedByClient, ClientStoppedReading };
    StreamEnd lastStreamEnd() const { return StreamEnd(m_streamEnd->load()); }

signals:
    void requestReceived(const tavimo::test::FakeBackend::Request &request);

private:
    void onReadyRead(QTcpSocket *socket);
    void stream(QTcpSocket *socket, const QByteArray &head, const Reply &reply);
    void answer(QTcpSocket *socket, const Request &request);
    static QString key(const QByteArray &method, const QString &route);

    QString m_prefix;
    QTcpServer *m_server;
    QHash<QString, Reply> m_routes;
    QHash<QString, QQueue<Reply>> m_once;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, int> m_connections;
    int m_connectionCount = 0;
    QHash<QString, QQueue<std::function<void()>>> m_held;
    std::shared_ptr<std::atomic<qint64>> m_streamed = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<int>> m_streamEnd = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> m_streams;
};

} // namespace tavimo::test
