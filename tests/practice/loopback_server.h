/*
 * Serves scripted answers to real HTTP clients without leaving the machine. A new connection goes
 * to serve(), which collects bytes until the request head is complete; parse() then records the
 * request and answer() looks up its path and writes the response. Each connection carries one
 * request and is then closed. Everything runs from signals and timers, so the owning thread's
 * event loop must be running, and a route must be set before its request arrives.
 */
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

// A tiny HTTP/1.1 server on 127.0.0.1 for picture tests: it answers each path
// with a scripted response and records every request it receives.
class LoopbackServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "image/png";
        QByteArray body;
        int delayMs = 0;
        // When set, the first half of the body is sent, then the rest after
        // this many milliseconds, so that a client can see progress.
        int pauseHalfwayMs = 0;
    };
    struct Request {
        QByteArray method;
        QUrl url; // path and query as received
        QHash<QByteArray, QByteArray> headers; // lower-case names
    };

    LoopbackServer()
    {
        // Port 0 lets the system pick a free port, so test programs can run side by side; port()
        // tells which one it was.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    void route(const QString &path, Response response) { m_routes.insert(path, std::move(response)); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        // The head may arrive in pieces, so the bytes are kept between calls, in a buffer owned by
        // the connected lambda.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Stops further reads, so that later bytes on this connection are not answered as a
            // second request. The deleteLater connection below has the socket as its receiver and
            // therefore stays.
            socket->disconnect(this);
            answer(socket, parse(buffer->left(end)));
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // For "GET /a.png?w=2 HTTP/1.1" the method is "GET" and the URL holds path and query. The
    // trimming removes the "\r" left by splitting at "\n".
    Request parse(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.url = QUrl::fromEncoded(first.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        m_requests.append(request);
        return request;
    }

    void answer(QTcpSocket *socket, const Request &request)
    {
        // Matches on the path without the query; a path with no route gets a 404.
        const Response response = m_routes.value(request.url.path(), Response{404, "text/plain", "not found"});
        // The client may hang up during the delay, which deletes the socket.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [guard, response] {
            if (!guard)
                return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            head += "Content-Type: " + response.contentType + "\r\n";
            // Gives the full size even when the body is sent in two parts, so a client can work
            // out its progress.
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            if (response.pauseHalfwayMs <= 0) {
                guard->write(head + response.body);
                guard->disconnectFromHost();
                return;
            }
            const qsizetype half = response.body.size() / 2;
            guard->write(head + response.body.left(half));
            guard->flush();
            // With the socket as context the timer is dropped if the socket goes away, so no check
            // is needed inside.
            QTimer::singleShot(response.pauseHalfwayMs, guard, [guard, response, half] {
                guard->write(response.body.mid(half));
                guard->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QList<Request> m_requests;
};
