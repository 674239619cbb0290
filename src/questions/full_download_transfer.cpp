#include "questions/full_download_transfer.h"

#include <QCoroFuture>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QThread>

namespace tavimo::questions {
namespace {

using Answer = std::shared_ptr<QPromise<account::HttpResponse>>;

account::HttpResponse abortedResponse()
{
    account::HttpResponse response;
    response.error = QStringLiteral("the transfer was aborted");
    return response;
}

// Runs on the transfer's thread, from the request to the last byte.
QCoro::Task<void> deliver(QNetworkAccessManager *manager, account::HttpRequest request, Answer answer,
                          std::shared_ptr<std::atomic_bool> aborted)
{
    const account::HttpResponse response = co_await account::sendHttpOn(*manager, std::move(request));
    // An answer the abort ended is told as aborted, whatever state the
    // transfer had reached.
    answer->addResult(aborted->load() ? abortedResponse() : response);
    answer->finish();
}

} // namespace

FullDownloadTransfer::FullDownloadTransfer() : m_thread(new QThread), m_home(new QObject)
{
    m_thread->setObjectName(QStringLiteral("full download transfer"));
    m_home->moveToThread(m_thread);
    // Both go once the thread's loop has ended, each on its own thread.
    QObject::connect(m_thread, &QThread::finished, m_home, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

FullDownloadTransfer::~FullDownloadTransfer()
{
    abort();
    // Not waited for, and queued behind the abort so that it runs first.
    QMetaObject::invokeMethod(m_home, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
}

QCoro::Task<account::HttpResponse> FullDownloadTransfer::send(account::HttpRequest request)
{
    auto answer = std::make_shared<QPromise<account::HttpResponse>>();
    QFuture<account::HttpResponse> answered = answer->future();
    answer->start();
    const auto start = [home = m_home, aborted = m_aborted, request = std::move(request), answer]() mutable {
        if (aborted->load()) {
            answer->addResult(abortedResponse());
            answer->finish();
            return;
        }
        // One manager per transfer, made on the thread that uses it.
        auto *manager = new QNetworkAccessManager(home);
        deliver(manager, std::move(request), answer, aborted);
    };
    QMetaObject::invokeMethod(m_home, std::move(start), Qt::QueuedConnection);
    co_return co_await answered;
}

void FullDownloadTransfer::abort()
{
    m_aborted->store(true);
    // Queued behind the request's start on the same thread, so a reply that
    // has been made is found here.
    QMetaObject::invokeMethod(
        m_home,
        [home = m_home] {
            for (QNetworkReply *reply : home->findChildren<QNetworkReply *>())
                reply->abort();
        },
        Qt::QueuedConnection);
}

} // namespace tavimo::questions
