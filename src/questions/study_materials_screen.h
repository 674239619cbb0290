#pragma once

#include "questions/full_download.h"
#include "questions/picture_store.h"
#include "questions/study_materials_dialogs.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace tavimo::ui {
class BusyIndicator;
}

namespace tavimo::questions {



// "Last updated" as the card shows it: day/month/year hour:minute, without
// leading zeros on day and month; "Never" for none; an unreadable text as it is.
QString formatSyncDate(const std::optional<QString> &text);

// What the local question store holds, and the full download that fills it
// from the backend. Starts the download by itself when the store is empty
// and the device is online.
class StudyMaterialsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAutoDownloadDelayMs = 800;
    static constexpr int kCloseAfterSuccessMs = 2000;
    static constexpr int kOfflineHintMs = 3000;

    explicit StudyMaterialsScreen(QWidget *parent = nullptr);

    bool isOffline() const { return m_isOffline; }
    bool isDownloading() const { return m_isDownloading; }
    const QStringList &downloadLog() const { return m_downloadLog; }
    const LocalSyncStatus &syncStatus() const { return m_syncStatus; }
    // Why the store could not be read, or "" when it was.
    const QString &statusError() const { return m_statusError; }
    DownloadProgressDialog *progressDialog() const { return m_dialog; }

    QCoro::Task<void> loadScreenData();
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> refreshSyncStatus();
    QCoro::Task<void> confirmAndDownload();
    QCoro::Task<void> startDownload();
    // The download that first removes every stored picture, so that all of
    // them are fetched anew.
    QCoro::Task<void> startFreshDownload();

private:
    QWidget *buildAppBar();
    QWidget *buildCard();
    void maybeAutoDownload();
    void showDownloadDialog();
    QCoro::Task<void> runDownload(bool fresh);
    void setDownloadState(const QStringList &lines, bool downloading);
    void redraw();

    bool m_isOffline = false;
    bool m_isDownloading = false;
    QStringList m_downloadLog;
    LocalSyncStatus m_syncStatus;
    QString m_statusError;

    QLabel *m_badge = nullptr;
    QFrame *m_figures = nullptr;
    QLabel *m_subjects = nullptr;
    QLabel *m_questions = nullptr;
    QLabel *m_lastUpdated = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_button = nullptr;
    ui::BusyIndicator *m_buttonSpinner = nullptr;
    QLabel *m_hint = nullptr;
    QPointer<DownloadProgressDialog> m_dialog;
};

} // namespace tavimo::questions
