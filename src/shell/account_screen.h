#pragma once

#include "database/row.h"
#include "results/account_statistics.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QStackedLayout;
class QVBoxLayout;

namespace tavimo::ui {
class BusyIndicator;
}

namespace tavimo::shell {

// The learner's account page: the device's account row with an edit form,
// the device id, the practice statistics, About and the data-removal request.
class AccountScreen : public QWidget {
    Q_OBJECT
public:
    // The page keeps a side column for the promotion panel from this window width.
    static constexpr int kPromoMinWidth = 1200;

    explicit AccountScreen(QWidget *parent = nullptr);

    // Each one runs on its own once called; a result that arrives after the
    // screen has closed changes nothing.
    QCoro::Task<> loadUser();
    QCoro::Task<> saveProfile();
    QCoro::Task<> requestDataRemoval();
    void cancelEdit();
    void showAboutAppDialog();
    void showRateAppMessage();
    void showStatusSnackBar(const QString &message, bool isError = false);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadAccountStatistics();
    void applyUserToForm(const db::Row &row);
    void setEditing(bool editing);
    void showProfileMode();
    void redraw();
    void updateMargins();

    QWidget *buildAppBar();
    QWidget *buildLoadingView();
    QWidget *buildErrorView();
    QWidget *buildPage();
    QWidget *buildHeader();
    QWidget *buildAccountCard();
    QWidget *buildProfileSection();
    QWidget *buildEditForm();
    void rebuildProfileRows();

    std::optional<QVariantMap> m_profile;
    bool m_isSaving = false;
    bool m_isEditing = false;
    results::AccountStatistics m_stats;
    QString m_deviceId = QStringLiteral("N/A");
    bool m_isSynced = false;
    QString m_loadError; // why the account could not be shown; empty while loading

    QStackedLayout *m_views = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_column = nullptr;
    QToolButton *m_editAction = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_badgeDot = nullptr;
    QLabel *m_badgeText = nullptr;
    QPushButton *m_editButton = nullptr;
    QWidget *m_profileRows = nullptr;
    QWidget *m_editForm = nullptr;
    QLineEdit *m_fullNameController = nullptr;
    QLineEdit *m_usernameController = nullptr;
    QLineEdit *m_emailController = nullptr;
    QPushButton *m_saveButton = nullptr;
    ui::BusyIndicator *m_saveSpinner = nullptr;
    QLabel *m_deviceIdLabel = nullptr;
};

// The character the avatar shows for an account row.
QString avatarLetter(const QVariantMap &profile);

} // namespace tavimo::shell
