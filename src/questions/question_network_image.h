#pragma once

#include "account/http_client.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavimo::questions {

// A question picture loaded from the backend, with the learner's access token
// added when the picture lives on the backend itself. Shows a spinner while
// the token is looked up, a progress ring while the bytes arrive, then the
// picture scaled to fit whole; a placeholder icon when there is nothing to
// show or loading failed.
class QuestionNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Shown { Spinner, Downloading, Picture, Placeholder };
    Q_ENUM(Shown)

    QuestionNetworkImage(const QString &url, const QString &label, int size, QWidget *parent = nullptr);
    ~QuestionNetworkImage() override;

    // The view built again with another URL: the picture is resolved anew.
    // The same URL changes nothing.
    void setUrl(const QString &url);

    QString url() const { return m_url; }
    QString label() const { return m_label; }
    bool loading() const { return m_loading; }
    Shown shown() const;
    QImage picture() const { return m_picture; }
    // Received share of the picture while its size is known.
    std::optional<double> downloadProgress() const;

    QSize sizeHint() const override { return {160, 120}; }

    // The connection manager every picture uses; one per process.
    static QNetworkAccessManager &network();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> resolveImageUrl();
    void startDownload();
    void sendTransfer();
    QCoro::Task<void> finishDownload(QNetworkReply *reply);
    void dropDownload();
    void refresh();

    QString m_url;
    QString m_label;
    int m_size;
    bool m_loading = false;
    std::optional<QString> m_resolvedUrl;
    QString m_token;
    quint64 m_generation = 0;

    account::HttpRequest m_transfer;
    int m_redirects = 0;
    QPointer<QNetworkReply> m_reply;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_failed = false;
    QImage m_picture;

    int m_turn = 0;
    QTimer m_spin;
};

} // namespace tavimo::questions
