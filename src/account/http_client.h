#pragma once

#include "account/api_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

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
    // The URL carries a credential (a token in its query).
    bool urlCarriesCredentials = false;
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
// header, or a body or URL flagged as holding one.
bool carriesCredentials(const HttpRequest &request);

// Same scheme, host and port (a missing port counts as the scheme's own).
bool sameOrigin(const QUrl &a, const QUrl &b);

// How many redirects one request follows at most.
constexpr int kMaxRedirects = 5;

// The rules every transfer obeys, whichever manager and thread send it:
// - size: the body is taken in as it arrives, with Qt's own read buffer kept
//   small so that its network thread cannot run ahead, and the transfer is
//   aborted as soon as the announced length or the bytes received pass
//   maxBodyBytes; the body never takes much more memory than the cap,
//   however it arrives.
// - redirects are followed by the caller, one request per hop (see
//   redirectStep), never by Qt, which would hand every header on.
// networkRequestFor builds the request with its headers; guardReply must be
// called on a reply right after it was sent, on the reply's thread;
// guardedBody gives the body once the reply has finished, and
// guardStopReason tells why the guard ended the transfer ("" when it did
// not).
QNetworkRequest networkRequestFor(const HttpRequest &request);
void guardReply(QNetworkReply *reply, const HttpRequest &request);
QByteArray guardedBody(QNetworkReply *reply);
QString guardStopReason(QNetworkReply *reply);

// What to do with a finished reply of `request` after `redirects` hops: keep
// it as the answer, follow its redirect with `next`, or fail with `error`.
// A request with credentials follows redirects only within its own origin;
// one without follows them to http and https addresses; kMaxRedirects hops
// at most. A 303, or a 301 or 302 of a request other than GET and HEAD,
// continues as a GET without a body, as browsers do.
struct RedirectStep {
    enum class Kind { Answer, Follow, Refused };
    Kind kind = Kind::Answer;
    HttpRequest next;
    QString error;
};
RedirectStep redirectStep(QNetworkReply *reply, const HttpRequest &request, int redirects);

// Sends one hop on `manager` with the rules above, ended at `deadline`; the
// reply lives on the manager's thread. When it has finished, finishTransfer
// reads the outcome (`request` names the call in its errors).
QNetworkReply *startTransfer(QNetworkAccessManager &manager, const HttpRequest &request,
                             std::chrono::milliseconds deadline);
HttpResponse finishTransfer(QNetworkReply *reply, const HttpRequest &request);

// The refusal of a credentialed request to an address that may not carry
// credentials (logged), or nothing when the request may go.
std::optional<HttpResponse> refusedForCredentials(const HttpRequest &request);

// sendHttp on another manager, with the same rules, for a caller that runs
// on that manager's thread (its event loop running), so that a large
// transfer stays off the window's thread.
QCoro::Task<HttpResponse> sendHttpOn(QNetworkAccessManager &manager, HttpRequest request);

// Sends the request and waits for the whole answer, at most its time-out;
// at the deadline the transfer is aborted and the response carries the
// time-out error. A credentialed request to an address that may not carry
// credentials is never sent: it fails at once, with a log line. An answer
// body larger than maxBodyBytes is aborted at the cap and fails the call;
// redirects are followed as redirectStep says, within the one deadline, and
// one it refuses fails the call. Makes no second attempt of its own; Qt's
// HTTP layer, though, sends a request once more when the server closes the
// connection before any byte of an answer (it cannot be turned off per
// request).
QCoro::Task<HttpResponse> sendHttp(HttpRequest request);

// Tests run the 10 s to 120 s deadlines in milliseconds: every deadline is
// multiplied by this factor (1 restores real time).
void setDeadlineScale(double scale);
std::chrono::milliseconds effectiveDeadline(std::chrono::milliseconds timeout);

// The process's one network access manager, on the GUI thread.
QNetworkAccessManager &networkManager();

} // namespace tavimo::account
