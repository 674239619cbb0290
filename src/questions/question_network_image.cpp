/*
 * Shows one question picture from the web, with a spinner while waiting and a placeholder when
 * there is none. resolveImageUrl settles the address, adding the access token where allowed;
 * startDownload checks the scheme and sets up the transfer; sendTransfer issues the request;
 * finishDownload follows a redirect by sending again, or decodes the bytes. m_loading,
 * m_resolvedUrl, m_failed and m_picture together decide what shown() reports and paintEvent draws.
 * Two guards keep late answers out: m_generation for the coroutines and m_reply for the network
 * signals.
 */
#include "questions/question_network_image.h"

#include "account/http_client.h"
#include "platform/logging.h"
#include "questions/image_backend.h"
#include "questions/picture_store.h"
#include "ui/material_icons.h"
#include "questions/progress_ring.h"
#include "questions/question_images.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

namespace tavimo::questions {
namespace {

// A stalled transfer gives up after this long without a byte, so that a dead
// connection ends in the placeholder instead of an endless spinner.
constexpr int kStallTimeoutMs = 30000;
constexpr int kSpinnerDiameter = 24;

} // namespace

QNetworkAccessManager &QuestionNetworkImage::network()
{
    // The application object owns the manager, and the QPointer turns null when that object is
    // destroyed, so a later call creates a new manager instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QuestionNetworkImage::QuestionNetworkImage(const QString &url, const QString &label, int size, QWidget *parent)
    : QWidget(parent), m_url(url), m_label(label), m_size(size)
{
    setObjectName(QStringLiteral("questionNetworkImage"));
    // At 12 degrees every 30 ms a full turn takes 30 ticks, or about 0.9 seconds.
    m_spin.setInterval(30);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_turn = (m_turn + 12) % 360;
        update();
    });
    resolveImageUrl();
}

QuestionNetworkImage::~QuestionNetworkImage()
{
    dropDownload();
}

void QuestionNetworkImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    resolveImageUrl();
}

// The order of the tests matters: while the token is awaited m_resolvedUrl is already set, so
// m_loading must be checked first. After that, a usable URL with neither failure nor picture means
// the bytes are still on their way or being decoded.
QuestionNetworkImage::Shown QuestionNetworkImage::shown() const
{
    if (m_loading)
        return Shown::Spinner;
    if (!m_resolvedUrl || m_resolvedUrl->isEmpty() || m_failed)
        return Shown::Placeholder;
    return m_picture.isNull() ? Shown::Downloading : Shown::Picture;
}

std::optional<double> QuestionNetworkImage::downloadProgress() const
{
    // The total is -1 until a size is known, and the test also keeps zero out of the division; 256
    // of 1024 bytes gives 0.25.
    if (m_total <= 0)
        return std::nullopt;
    return double(m_received) / double(m_total);
}

QCoro::Task<void> QuestionNetworkImage::resolveImageUrl()
{
    // Every resolution gets a number; an answer that arrives after a newer
    // resolution has begun belongs to a URL no longer shown and is dropped.
    const quint64 generation = ++m_generation;
    dropDownload();
    // Cleared so that the previous URL's token cannot mark the next one as carrying credentials in
    // startDownload.
    m_token.clear();
    m_picture = QImage();
    m_failed = false;

    const QString url = m_url;
    if (url.isEmpty()) {
        m_resolvedUrl = url;
        m_loading = false;
        refresh();
        co_return;
    }
    m_loading = true;
    m_resolvedUrl = url;
    refresh();

    const ImageBackend backend = imageBackend();
    // The token goes only to the backend's own origin; any other address gets
    // the URL as it is, without even reading the token.
    if (url.contains(QString::fromUtf8("?token=")) || !backend.accessToken || !mayCarryToken(url, backend.apiBaseUrl)) {
        m_loading = false;
        startDownload();
        co_return;
    }

    QPointer<QuestionNetworkImage> self(this);
    const QString token = co_await backend.accessToken();
    // self is tested first because the widget may have been destroyed during the wait, and
    // m_generation could not then be read.
    if (!self || generation != m_generation)
        co_return;
    m_token = token;
    m_resolvedUrl = token.isEmpty() ? url : urlWithToken(url, token);
    m_loading = false;
    startDownload();
}

void QuestionNetworkImage::startDownload()
{
    // m_resolvedUrl must hold a value here; resolveImageUrl sets it before either call.
    const QUrl url(*m_resolvedUrl);
    // Pictures come from web servers only: a stored "file:" or other address
    // must not make the application read local files or other resources.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        logLine(QString::fromUtf8("Image load error: not a web address"));
        m_failed = true;
        refresh();
        return;
    }
    // The shared transfer rules: the picture's size is capped, and a redirect
    // of a URL carrying the token stays within its origin.
    m_transfer = account::HttpRequest();
    m_transfer.url = url;
    m_transfer.headers = {{QStringLiteral("Accept"), QStringLiteral("image/*")}};
    m_transfer.maxBodyBytes = kMaxPictureBytes;
    m_transfer.urlCarriesCredentials = !m_token.isEmpty();
    m_redirects = 0;
    sendTransfer();
}

void QuestionNetworkImage::sendTransfer()
{
    QNetworkRequest request = account::networkRequestFor(m_transfer);
    request.setTransferTimeout(kStallTimeoutMs);
    m_received = 0;
    m_total = -1;
    QNetworkReply *reply = network().get(request);
    account::guardReply(reply, m_transfer);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != m_reply)
            return;
        m_received = received;
        m_total = total;
        update();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishDownload(reply); });
    refresh();
}

QCoro::Task<void> QuestionNetworkImage::finishDownload(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply that is no longer the current one is still deleted, but must not touch the picture
    // or the error state.
    if (reply != m_reply)
        co_return;
    m_reply = nullptr;
    // The first reason found is kept: a guard stop outranks a redirect, and a refused redirect
    // outranks the reply's own error.
    QString error = account::guardStopReason(reply);
    const account::RedirectStep step = account::redirectStep(reply, m_transfer, m_redirects);
    if (error.isEmpty() && step.kind == account::RedirectStep::Kind::Follow) {
        ++m_redirects;
        m_transfer = step.next;
        sendTransfer();
        co_return;
    }
    if (error.isEmpty() && step.kind == account::RedirectStep::Kind::Refused)
        error = step.error;
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    if (error.isEmpty()) {
        // Decoded on a worker; a newer request made meanwhile wins.
        const quint64 generation = m_generation;
        QPointer<QuestionNetworkImage> self(this);
        // The body is taken before the coroutine suspends, since the deletion queued above runs
        // once control is back in the event loop.
        const QImage picture = co_await decodePicture(account::guardedBody(reply));
        if (!self || generation != m_generation)
            co_return;
        m_picture = picture;
        if (m_picture.isNull())
            error = QString::fromUtf8("the picture data could not be decoded");
    }
    if (!error.isEmpty()) {
        // Error texts quote the URL, which may carry the token.
        logLine(QString::fromUtf8("Image load error: ") + withoutToken(error, m_token));
        m_failed = true;
    }
    refresh();
}

void QuestionNetworkImage::dropDownload()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // abort() can emit finished at once, so the member is cleared and the signals are cut before
    // it; otherwise finishDownload would treat the cancelled reply as the current one.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void QuestionNetworkImage::refresh()
{
    const Shown now = shown();
    const bool spinning = now == Shown::Spinner || now == Shown::Downloading;
    // Starting an active timer would restart its interval, so a running one is left alone.
    if (spinning && !m_spin.isActive())
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
    update();
}

void QuestionNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor colour = placeholderColor(m_label);
    const QRectF area = rect();
    const QRectF spinnerArea(area.center().x() - kSpinnerDiameter / 2.0, area.center().y() - kSpinnerDiameter / 2.0,
                             kSpinnerDiameter, kSpinnerDiameter);
    switch (shown()) {
    case Shown::Spinner:
        paintProgressRing(painter, spinnerArea, colour, std::nullopt, m_turn);
        break;
    case Shown::Downloading:
        paintProgressRing(painter, spinnerArea, colour, downloadProgress(), m_turn);
        break;
    case Shown::Picture: {
        // Fits the picture whole and centres it: 800 by 400 in a 100 by 100 area is drawn 100 by
        // 50, 25 down from the top.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
        break;
    }
    case Shown::Placeholder: {
        const QPixmap pixmap = ui::materialPixmap(QStringLiteral("picture_as_pdf"), colour, m_size, devicePixelRatioF());
        painter.drawPixmap(QPointF(area.center().x() - m_size / 2.0, area.center().y() - m_size / 2.0), pixmap);
        break;
    }
    }
}

} // namespace tavimo::questions
