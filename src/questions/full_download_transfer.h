#pragma once

#include "account/http_client.h"

#include <QCoroTask>

#include <atomic>
#include <memory>

class QObject;
class QThread;

namespace tavimo::questions {

// The full download's one request, sent from a network manager on a thread
// of its own: the answer carries the whole question bank, and taking in tens
// of megabytes on the window's thread would hold the window while it arrives.
// The request follows sendHttp's rules (deadline, size cap, credentials and
// redirects) unchanged.
class FullDownloadTransfer {
public:
    FullDownloadTransfer();
    // Aborts what is still in flight; the thread ends on its own.
    ~FullDownloadTransfer();
    FullDownloadTransfer(const FullDownloadTransfer &) = delete;
    FullDownloadTransfer &operator=(const FullDownloadTransfer &) = delete;

    // Sends the request and waits, without holding the window, for the whole
    // answer.
    QCoro::Task<account::HttpResponse> send(account::HttpRequest request);

    // Ends the transfer at once: a waiting send answers with an error, and a
    // later one is never sent.
    void abort();

    // The thread the transfer runs on. It finishes, and is deleted, once this
    // object is gone and its last steps there have run.
    QThread *thread() const { return m_thread; }

private:
    QThread *m_thread;
    // Lives on m_thread; the network manager is its child.
    QObject *m_home;
    std::shared_ptr<std::atomic_bool> m_aborted = std::make_shared<std::atomic_bool>(false);
};

} // namespace tavimo::questions
