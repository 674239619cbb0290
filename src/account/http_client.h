#pragma once

#include "account/api_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace tavimo::account {

// One backend call: every service of the application sends its requests
// through sendHttp, so that each has a total deadline and the same failures.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    // Sent as is; std::nullopt sends no body at all.
    std::optional<QByteArray> body;
    // The whole call (connect, send, wait, read) must end within this time.
    std::chrono::milliseconds timeout{10000};
    // The largest answer body accepted; a larger one fails the call. The full
    // download of study materials raises it.
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    // The body carries a credential of its own (the device id of the device
    // login and registration); a bearer token or an X-Device-Id header counts
    // without this flag.
    bool bodyCarriesCredentials = false;
};

struct HttpResponse {
    // The HTTP status code, or 0 when no answer arrived.
    int status = 0;
    QByteArray body;
    // Why no answer arrived (network failure, deadline); empty when one did,
    // whatever its status code.
    QString error;
    bool timedOut = false;
    // The answer was longer than the request's maxBodyBytes.
    bool tooLarge = false;

    bool answered() const { return error.isEmpty(); }
};

// The base URL followed by the endpoint path, as plain text joined unchanged
// (a base ending in "/" gives "//"), with the query when one is given.
QUrl endpointUrl(const QString &baseUrl, const QString &path, const QUrlQuery &query = {});

// Whether a credential may travel to `url`: over https, or over plain http
// only to a loopback address, where nothing leaves the machine.
bool mayCarryCredentials(const QUrl &url);

// Whether the request carries a credential: a bearer token, a device id
// header, or a body flagged as holding one.
bool carriesCredentials(const HttpRequest &request);

// Sends the request and waits for the whole answer, at most its time-out;
// at the deadline the transfer is aborted and the response carries the
// time-out error. A credentialed request to an address that may not carry
// credentials is never sent: it fails at once, with a log line. An answer
// body larger than maxBodyBytes is aborted as soon as that shows and fails
// the call. Makes no second attempt of its own; Qt's HTTP layer, though,
// sends a request once more when the server closes the connection before
// any byte of an answer (it cannot be turned off per request).
QCoro::Task<HttpResponse> sendHttp(HttpRequest request);

// The same call on `manager` instead of the process's own, with the same
// rules; it runs on the thread `manager` lives on, so a caller may keep a
// large transfer off the window's thread.
QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager &manager, HttpRequest request);

// Tests run the 10 s to 120 s deadlines in milliseconds: every deadline is
// multiplied by this factor (1 restores real time).
void setDeadlineScale(double scale);
std::chrono::milliseconds effectiveDeadline(std::chrono::milliseconds timeout);

// The process's one network access manager, on the GUI thread.
QNetworkAccessManager &networkManager();

} // namespace tavimo::account
