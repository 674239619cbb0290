/*
 * Builds the account page and drives it from a few state members: the account row in m_profile,
 * the load error, the editing and saving flags, and the statistics. The constructor builds every
 * widget once; after that, handlers and coroutines change the state and call redraw(), which picks
 * the loading, error or page view and copies the state into the widgets. The coroutines suspend on
 * the database, the account service, a dialog or the URL launcher, so each checks a QPointer to
 * the screen before touching it again. A save updates m_profile in memory first and then reads the
 * row back from the database.
 */
#include "shell/account_screen.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "database/app_database.h"
#include "platform/app_settings.h"
#include "platform/logging.h"
#include "platform/url_launcher.h"
#include "results/results_widgets.h"
#include "shell/account_sections.h"
#include "shell/account_widgets.h"
#include "shell/data_removal.h"
#include "shell/help_page.h"
#include "ui/app_bar.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_layer.h"
#include "ui/material_icons.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QCoroSignal>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::shell {

using results::cssColor;
using results::textLabel;
using results::tint;
namespace colors = ui::colors;

namespace {

// Looks a key up in the row and reports "no value" for three cases alike: no profile loaded, key
// missing, value null. Callers chain value_or() on that to choose a fallback. An empty but
// non-null text counts as a value, so it is shown as it is and does not trigger the fallback.
std::optional<QString> field(const std::optional<QVariantMap> &profile, const char *key)
{
    if (!profile)
        return std::nullopt;
    const QVariant value = profile->value(QString::fromUtf8(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Creates the edit without a parent; the layout it is added to gives it one. In the style, %1 is
// the resting border, %2 the text and %3 the thicker border that marks the focused field.
QLineEdit *formField(const QString &icon, const QString &hint, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->addAction(ui::materialIcon(icon, colors::kPurple500, 20), QLineEdit::LeadingPosition);
    edit->setMinimumHeight(44);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 4px 8px; "
                                       "font-size: 15px; background: white; color: %2; }"
                                       "QLineEdit:focus { border: 2px solid %3; }")
                            .arg(cssColor(colors::kGrey400), cssColor(colors::kInk), cssColor(colors::kPurple500)));
    return edit;
}
} // namespace

// Takes the first non-empty text of name and username, in that order, and upper-cases its first
// character: name "ada" gives "A", an empty name with username "bob" gives "B". With neither there
// is still a letter to show, "U".
QString avatarLetter(const QVariantMap &profile)
{
    for (const char *key : {"name", "username"}) {
        const QString text = profile.value(QString::fromUtf8(key)).toString();
        if (!text.isEmpty())
            return text.left(1).toUpper();
    }
    return QStringLiteral("U");
}

// All views have to exist before the first redraw(), which dereferences widgets made by the build
// functions. With no profile and no error yet, that first redraw() shows the loading view.
AccountScreen::AccountScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());
    auto *body = new QWidget;
    m_views = new QStackedLayout(body);
    m_loadingView = buildLoadingView();
    m_errorView = buildErrorView();
    m_page = new ui::SideColumnHost(buildPage(), kPromoMinWidth);
    m_views->addWidget(m_loadingView);
    m_views->addWidget(m_errorView);
    m_views->addWidget(m_page);
    outer->addWidget(body, 1);
    redraw();

    // Both coroutines are started and not awaited, so either may finish first. Statistics that
    // arrive before the account row wait in m_stats: redraw() returns early without a profile, and
    // the redraw() after loadUser() shows them.
    loadUser();
    loadAccountStatistics();
}

QWidget *AccountScreen::buildAppBar()
{
    auto *bar = new ui::AppBar(QStringLiteral("Account"), colors::kPurple500, Qt::white);
    connect(bar, &ui::AppBar::backClicked, this, [this] { closeScreen(this); });
    // Opens the same form as the Edit button in the profile section. redraw() keeps this action
    // hidden until a profile is loaded, and showProfileMode() hides it while the form is open.
    m_editAction = bar->addAction(QStringLiteral("accountEditAction"), QStringLiteral("edit"), QStringLiteral("Edit Profile"));
    connect(m_editAction, &QToolButton::clicked, this, [this] { setEditing(true); });
    return bar;
}

QWidget *AccountScreen::buildLoadingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("accountLoading"));
    // The id selector keeps the gradient on this widget alone; a rule without it would cascade to
    // the label and the spinner inside.
    view->setStyleSheet(QStringLiteral("QWidget#accountLoading { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                       "stop:0 %1, stop:1 white); }")
                            .arg(cssColor(colors::kPurple50)));
    auto *col = new QVBoxLayout(view);
    col->addStretch();
    col->addWidget(new ui::BusyIndicator(nullptr, 36, 4, colors::kPurple500), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    col->addWidget(textLabel(QStringLiteral("Loading account..."), 15, 400, colors::kGrey700), 0, Qt::AlignHCenter);
    col->addStretch();
    return view;
}

QWidget *AccountScreen::buildErrorView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("accountError"));
    view->setStyleSheet(QStringLiteral("QWidget#accountError { background: white; }"));
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(32, 32, 32, 32);
    col->addStretch();
    col->addWidget(accountIcon(QStringLiteral("error_outline"), colors::kRed, 64), 0, Qt::AlignHCenter);
    col->addWidget(textLabel(QStringLiteral("Could not load your account"), 18, 700, colors::kInk), 0, Qt::AlignHCenter);
    // Starts empty; redraw() fills it from m_loadError each time it runs without a profile.
    m_errorText = textLabel(QString(), 14, 400, colors::kGrey600);
    m_errorText->setObjectName(QStringLiteral("accountErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    // Full width: a wrapped label centred by the layout gets one line's height.
    col->addWidget(m_errorText);
    auto *retry = filledButton(QStringLiteral("Retry"), QStringLiteral("refresh"), colors::kPurple500);
    retry->setObjectName(QStringLiteral("accountRetry"));
    // The old error has to go first: redraw() chooses the error view whenever m_loadError is set,
    // so clearing it brings the loading view back. loadUser() comes last because it may set a new
    // error, which clearing afterwards would wipe out.
    connect(retry, &QPushButton::clicked, this, [this] {
        m_loadError.clear();
        redraw();
        loadUser();
    });
    col->addSpacing(8);
    col->addWidget(retry, 0, Qt::AlignHCenter);
    col->addStretch();
    return view;
}

QWidget *AccountScreen::buildPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, so the header band spans the page and the
    // cards grow with the window.
    scroll->setWidgetResizable(true);
    // What cannot narrow further in a small window scrolls sideways inside
    // the page rather than being cut at its edge.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("accountContent"));
    content->setStyleSheet(QStringLiteral("QWidget#accountContent { background: %1; }").arg(cssColor(colors::kGrey100)));
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(0);
    page->addWidget(buildHeader());

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("accountColumn"));
    // Kept as a member because updateMargins() changes the side margins of this column with the
    // window width. The header sits outside it and so stays at full width.
    m_column = new QVBoxLayout(column);
    m_column->setSpacing(16);
    m_column->addWidget(buildAccountCard());
    m_column->addWidget(buildRemovalCard([this] { requestDataRemoval(); }));
    auto *version = textLabel(QStringLiteral("Version 1.0.0"), 12, 400, colors::kGrey600);
    version->setAlignment(Qt::AlignCenter);
    m_column->addWidget(version);
    page->addWidget(column);
    // Takes up the spare height in a tall window, so that the header and the cards keep their own
    // height at the top.
    page->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QWidget *AccountScreen::buildHeader()
{
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("accountHeader"));
    band->setStyleSheet(QStringLiteral("QFrame#accountHeader { background: %1; border-bottom-left-radius: 32px; "
                                       "border-bottom-right-radius: 32px; }")
                            .arg(cssColor(colors::kPurple500)));
    auto *col = new QVBoxLayout(band);
    col->setContentsMargins(16, 16, 16, 28);
    col->setSpacing(12);
    m_avatar = new QLabel;
    m_avatar->setObjectName(QStringLiteral("accountAvatar"));
    m_avatar->setTextFormat(Qt::PlainText);
    m_avatar->setAlignment(Qt::AlignCenter);
    // The fixed size and the radius in the style belong together: 48 is half of 96, which makes
    // the label a circle. Change one and the other has to follow. The same holds for the badge
    // below, 28 high with a radius of 14.
    m_avatar->setFixedSize(96, 96);
    m_avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 3px solid rgba(255,255,255,0.6); "
                                           "border-radius: 48px; color: white; font-size: 40px; font-weight: 700; }")
                                .arg(cssColor(colors::kPurple700)));
    col->addWidget(m_avatar, 0, Qt::AlignHCenter);

    auto *badge = new QFrame;
    badge->setObjectName(QStringLiteral("syncBadge"));
    badge->setFixedHeight(28);
    badge->setStyleSheet(QStringLiteral("QFrame#syncBadge { background: rgba(255,255,255,0.2); border-radius: 14px; }"));
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    // Only the size is set here. The colour and the radius of 4, half of the 8 pixels, come from
    // redraw(), because the colour depends on m_isSynced.
    m_badgeDot = new QLabel;
    m_badgeDot->setFixedSize(8, 8);
    row->addWidget(m_badgeDot);
    m_badgeText = textLabel(QString(), 13, 600, Qt::white);
    m_badgeText->setObjectName(QStringLiteral("syncBadgeText"));
    row->addWidget(m_badgeText);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    return band;
}

QWidget *AccountScreen::buildAccountCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("accountCard"));
    card->setStyleSheet(QStringLiteral("QFrame#accountCard { background: white; border-radius: 16px; }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(20);
    col->addWidget(buildProfileSection());
    col->addWidget(sectionDivider());
    col->addWidget(buildDeviceSection());
    // The section builder returns only its outer widget, so the label is found by its object name.
    // This works only after the section has been added, since adding it to the card's layout is
    // what makes it a descendant of the card.
    m_deviceIdLabel = card->findChild<QLabel *>(QStringLiteral("deviceIdValue"));
    col->addWidget(sectionDivider());
    col->addWidget(buildStatisticsSection());
    col->addWidget(sectionDivider());
    col->addWidget(buildQuickActions([this] { showRateAppMessage(); }, [this] { showAboutAppDialog(); }));
    return card;
}

// Puts the read-only rows and the edit form into one column, one below the other.
// showProfileMode() keeps just one of them visible, so the form appears where the rows were.
QWidget *AccountScreen::buildProfileSection()
{
    auto *section = new QWidget;
    QVBoxLayout *col = sectionColumn(section, {});
    auto *head = new QHBoxLayout;
    head->addWidget(sectionTitle(QStringLiteral("Profile Information")), 1);
    m_editButton = new QPushButton(ui::materialIcon(QStringLiteral("edit"), colors::kPurple500, 16), QStringLiteral("Edit"));
    m_editButton->setObjectName(QStringLiteral("profileEditButton"));
    m_editButton->setCursor(Qt::PointingHandCursor);
    m_editButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                                               "font-size: 13px; font-weight: 600; padding: 4px 8px; }")
                                    .arg(cssColor(colors::kPurple500)));
    connect(m_editButton, &QPushButton::clicked, this, [this] { setEditing(true); });
    head->addWidget(m_editButton);
    col->addLayout(head);
    // Left empty here; rebuildProfileRows() fills it once an account row has been loaded.
    m_profileRows = new QWidget;
    m_profileRows->setObjectName(QStringLiteral("profileRows"));
    auto *rows = new QVBoxLayout(m_profileRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    col->addWidget(m_profileRows);
    m_editForm = buildEditForm();
    col->addWidget(m_editForm);
    return section;
}

// The fields are created blank. applyUserToForm() fills them when a row is loaded and cancelEdit()
// puts the stored values back, so opening the form needs no filling of its own.
QWidget *AccountScreen::buildEditForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("profileEditForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_fullNameController = formField(QStringLiteral("person"), QStringLiteral("Enter your full name"),
                                     QStringLiteral("fullNameField"));
    m_usernameController = formField(QStringLiteral("alternate_email"), QStringLiteral("Enter your username"),
                                     QStringLiteral("usernameField"));
    m_emailController = formField(QStringLiteral("email"), QStringLiteral("Enter your email"), QStringLiteral("emailField"));
    // Only a hint to the input method about which characters to offer; saveProfile() sends the
    // text as it stands in the field.
    m_emailController->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    for (const auto &[label, edit] : {std::pair{"Full Name", m_fullNameController},
                                      std::pair{"Username", m_usernameController}, std::pair{"Email", m_emailController}}) {
        col->addWidget(textLabel(QString::fromUtf8(label), 13, 600, colors::kGrey700));
        col->addWidget(edit);
        col->addSpacing(6);
    }
    m_saveButton = filledButton(QStringLiteral("Save Changes"), QStringLiteral("save"), colors::kPurple500);
    m_saveButton->setObjectName(QStringLiteral("saveProfileButton"));
    // Enter in any of the fields saves, as in a form.
    m_saveButton->setDefault(true);
    // A layout on the button itself centres the spinner over its face. redraw() removes the
    // button's text and icon while saving, so the spinner does not overlap them.
    auto *spinnerRow = new QHBoxLayout(m_saveButton);
    m_saveSpinner = new ui::BusyIndicator(nullptr, 20, 2.5, Qt::white);
    m_saveSpinner->setObjectName(QStringLiteral("saveSpinner"));
    spinnerRow->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveProfile(); });
    col->addWidget(m_saveButton);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelEditButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setMinimumHeight(46);
    cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                                         "border-radius: 10px; font-size: 15px; font-weight: 600; }")
                              .arg(cssColor(colors::kPurple500)));
    connect(cancel, &QPushButton::clicked, this, &AccountScreen::cancelEdit);
    col->addWidget(cancel);
    return form;
}

void AccountScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMargins();
}

// Measures the top-level window, not this widget. The wide margin starts above 900: a window 901
// wide gets 24 on each side, one of exactly 900 gets 16.
void AccountScreen::updateMargins()
{
    const int margin = window()->width() > 900 ? 24 : 16;
    m_column->setContentsMargins(margin, 16, margin, 0);
}

void AccountScreen::rebuildProfileRows()
{
    // The cast relies on buildProfileSection() having installed a QVBoxLayout on this widget.
    auto *rows = static_cast<QVBoxLayout *>(m_profileRows->layout());
    // Deleted at once, so that nothing finds the old values meanwhile.
    while (QLayoutItem *item = rows->takeAt(0)) {
        // takeAt() only detaches the item and hands it over; the row widget would stay a child of
        // m_profileRows. Both therefore have to be deleted here, the widget first, as it is
        // reached through the item.
        delete item->widget();
        delete item;
    }
    const QString notSet = QStringLiteral("Not set");
    const auto username = field(m_profile, "username");
    const auto name = field(m_profile, "name");
    // A missing name falls back to the username and only then to "Not set": with no name and
    // username "ada", both this row and the next show "ada". applyUserToForm() and cancelEdit()
    // use the same fallback for the form's name field.
    rows->addWidget(buildInfoRow(colors::kPurple500, QStringLiteral("person"), QStringLiteral("Full Name"),
                                 name.value_or(username.value_or(notSet)), QStringLiteral("fullNameValue")));
    rows->addWidget(buildInfoRow(colors::kBlue, QStringLiteral("alternate_email"), QStringLiteral("Username"),
                                 username.value_or(notSet), QStringLiteral("usernameValue")));
    rows->addWidget(buildInfoRow(colors::kGreen, QStringLiteral("email"), QStringLiteral("Email"),
                                 field(m_profile, "email").value_or(notSet), QStringLiteral("emailValue")));
}

// Brings every widget in line with the state members and may be called at any time after
// construction. Code that changes one of those members has to call it afterwards, or the page
// keeps showing the old state.
void AccountScreen::redraw()
{
    // Without a profile there is only loading or failure to show, and the rest of the function
    // dereferences m_profile. An empty m_loadError means that loading is still going on.
    if (!m_profile) {
        m_editAction->setVisible(false);
        m_errorText->setText(m_loadError);
        m_views->setCurrentWidget(m_loadError.isEmpty() ? m_loadingView : m_errorView);
        return;
    }
    m_views->setCurrentWidget(m_page);
    m_avatar->setText(avatarLetter(*m_profile));
    const QColor dot = m_isSynced ? colors::kGreen : colors::kOrange;
    m_badgeDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(cssColor(dot)));
    m_badgeText->setText(m_isSynced ? QStringLiteral("Synced") : QStringLiteral("Offline Account"));
    // The rows are hidden while the form is open, so rebuilding them can wait. Saving or
    // cancelling clears m_isEditing before calling redraw(), which then builds them from the
    // current values.
    if (!m_isEditing)
        rebuildProfileRows();
    showProfileMode();
    // A disabled button gives its focus away down the page, and the scroll
    // area would follow it; the form's Cancel, right below, takes it.
    if (m_isSaving && m_saveButton->hasFocus())
        m_editForm->findChild<QPushButton *>(QStringLiteral("cancelEditButton"))->setFocus(Qt::OtherFocusReason);
    // Has to come after the focus has moved to Cancel above, since disabling the button is what
    // would send the focus elsewhere.
    m_saveButton->setEnabled(!m_isSaving);
    m_saveButton->setText(m_isSaving ? QString() : QStringLiteral("Save Changes"));
    m_saveButton->setIcon(m_isSaving ? QIcon() : ui::materialIcon(QStringLiteral("save"), Qt::white, 20));
    m_saveSpinner->setVisible(m_isSaving);
    m_deviceIdLabel->setText(m_deviceId);
    // The statistic labels have no members and are looked up by object name on each redraw. The
    // names must match those set when the section is built: findChild() returns null for an
    // unknown name, and the result is used unchecked.
    findChild<QLabel *>(QStringLiteral("statMemberSince"))->setText(m_stats.memberSince);
    findChild<QLabel *>(QStringLiteral("statTestsTaken"))->setText(QString::number(m_stats.testsTaken));
    findChild<QLabel *>(QStringLiteral("statAccuracy"))->setText(accuracyText(m_stats.accuracy));
    findChild<QLabel *>(QStringLiteral("statStreak"))->setText(streakText(m_stats.streakDays));
    updateMargins();
}

// Reads the single account row and shows it. A failed query or an empty table leads to the error
// view only while no profile is shown; a later reload that fails leaves the page and its values in
// place.
QCoro::Task<> AccountScreen::loadUser()
{
    // The coroutine can outlive the widget. The QPointer turns null when the screen is destroyed,
    // so it has to be tested after each wait and before any member is used.
    QPointer<AccountScreen> self(this);
    // The column names become the keys of m_profile, so a field shown or edited elsewhere in this
    // class has to be selected here under the same name.
    const QString sql = QStringLiteral("SELECT uuid, username, email, name, device_id, synced FROM users LIMIT 1");
    const auto rows = co_await db::AppDatabase::rawQuery(sql);
    if (!self)
        co_return;
    if (!rows) {
        logLine(QString::fromUtf8("Error loading user: ") + rows.error());
        // Once shown, the page stays; before that, the learner gets a way on.
        if (!m_profile) {
            m_loadError = QStringLiteral("The account on this device could not be read.");
            redraw();
        }
        co_return;
    }
    if (rows->isEmpty()) {
        if (!m_profile) {
            m_loadError = QStringLiteral("There is no account on this device yet. Restart the app while connected to "
                                         "the internet to set it up.");
            redraw();
        }
        co_return;
    }
    applyUserToForm(rows->first());
    redraw();
}

// Replaces the whole profile, so a column that is null in the new row does not keep its earlier
// value. Null columns are left out of the map, which makes field() report them as missing. The
// caller has to redraw() afterwards.
void AccountScreen::applyUserToForm(const db::Row &row)
{
    QVariantMap profile;
    for (const QString &column : row.columns()) {
        if (!row.value(column).isNull())
            profile.insert(column, row.value(column));
    }
    m_profile = profile;
    m_loadError.clear();
    m_usernameController->setText(field(m_profile, "username").value_or(QString()));
    m_emailController->setText(field(m_profile, "email").value_or(QString()));
    m_fullNameController->setText(field(m_profile, "name").value_or(field(m_profile, "username").value_or(QString())));
    m_deviceId = field(m_profile, "device_id").value_or(QStringLiteral("N/A"));
    // Exactly 1 counts as synced. A null column was left out above, so it reads as the default 0
    // and shows the account as offline.
    m_isSynced = profile.value(QStringLiteral("synced"), 0).toLongLong() == 1;
}

QCoro::Task<> AccountScreen::loadAccountStatistics()
{
    QPointer<AccountScreen> self(this);
    // The namespace is needed: inside the class the bare name would find this member function
    // instead of the one that computes the statistics.
    const results::AccountStatistics stats = co_await results::loadAccountStatistics();
    if (!self)
        co_return;
    m_stats = stats;
    redraw();
}

// Switches the mode without touching the texts of the fields; cancelEdit() is the one that
// restores them before leaving the form.
void AccountScreen::setEditing(bool editing)
{
    m_isEditing = editing;
    redraw();
}

void AccountScreen::showProfileMode()
{
    QWidget *shown = m_isEditing ? m_editForm : m_profileRows;
    QWidget *hidden = m_isEditing ? m_profileRows : m_editForm;
    // isHidden() reads the widget's own state, whereas isVisible() would also be false while a
    // parent is not shown. It is true only when the mode really changes, and it has to be read
    // before the next line shows the widget.
    const bool switching = shown->isHidden();
    shown->setVisible(true);
    m_editButton->setVisible(!m_isEditing);
    // Hiding the control that holds the focus (the Edit button, Save
    // Changes) hands the focus on down the page, and the scroll area jumps
    // to wherever it lands. Giving it first to what takes the section's
    // place keeps the page where the learner is looking.
    QWidget *focused = QApplication::focusWidget();
    const bool focusLeaves = focused && (focused == m_editButton || focused == m_editAction || hidden->isAncestorOf(focused));
    // A redraw that does not change the mode, such as the one that starts a save, leaves the focus
    // where it is.
    if (switching && focusLeaves)
        (m_isEditing ? static_cast<QWidget *>(m_fullNameController) : m_editButton)->setFocus(Qt::OtherFocusReason);
    m_editAction->setVisible(!m_isEditing);
    hidden->setVisible(false);
}

// Overwrites whatever was typed with the values in m_profile, using the same fallbacks as
// applyUserToForm(), and then closes the form.
void AccountScreen::cancelEdit()
{
    m_usernameController->setText(field(m_profile, "username").value_or(QString()));
    m_emailController->setText(field(m_profile, "email").value_or(QString()));
    m_fullNameController->setText(field(m_profile, "name").value_or(field(m_profile, "username").value_or(QString())));
    setEditing(false);
}

// Sends the form to the account service and shows the outcome. On success the form closes; on an
// error or a refusal it stays as it is, with the typed texts kept for another try.
QCoro::Task<> AccountScreen::saveProfile()
{
    // The m_isSaving test stops a second request while one is under way. No wait lies between this
    // test and setting the flag, so two calls cannot both get through.
    if (!m_profile || m_isSaving)
        co_return;
    QPointer<AccountScreen> self(this);
    // Copied before the wait, so that what goes into m_profile afterwards is what was sent, even
    // if the fields have changed in the meantime.
    const QString username = m_usernameController->text();
    const QString email = m_emailController->text();
    const QString fullName = m_fullNameController->text();
    m_isSaving = true;
    redraw();
    account::AuthService auth(account::apiBaseUrl());
    // Arguments are named first: g++ 12 mishandles temporaries built inside
    // a co_await expression.
    std::optional<QString> name;
    if (!fullName.isEmpty())
        name = fullName;
    // An empty name field is passed as no value, not as an empty text. In the same way, the
    // success branch below then leaves the name in m_profile as it was.
    const auto result = co_await auth.updateProfile(username, email, name);
    if (!self)
        co_return;
    // Reset before the outcome is examined, so that the redraw() in each branch enables the Save
    // button again.
    m_isSaving = false;
    if (!result) {
        redraw();
        showStatusSnackBar(QStringLiteral("Update error: ") + result.error(), true);
        co_return;
    }
    if (result->succeeded() || result->status == account::outcome::kSuccess) {
        // The sent values are put into m_profile at once, so the page shows them and the message
        // appears without waiting for the database. The loadUser() at the end then replaces them
        // with the stored row, including its synced state.
        m_isEditing = false;
        m_profile->insert(QStringLiteral("username"), username);
        m_profile->insert(QStringLiteral("email"), email);
        if (!fullName.isEmpty())
            m_profile->insert(QStringLiteral("name"), fullName);
        m_isSynced = true;
        redraw();
        showStatusSnackBar(result->message.value_or(QStringLiteral("Profile updated successfully!")));
        co_await loadUser();
        co_return;
    }
    redraw();
    if (result->status == account::outcome::kOffline)
        showStatusSnackBar(result->error.value_or(
                               QStringLiteral("You are offline. Please connect to the internet to update your profile.")),
                           true);
    else
        showStatusSnackBar(result->error.value_or(QStringLiteral("Update failed")), true);
}

// Asks for confirmation, then opens a WhatsApp chat with a prepared message. Nothing is deleted
// here; an answer other than Accepted ends it without a message.
QCoro::Task<> AccountScreen::requestDataRemoval()
{
    QPointer<AccountScreen> self(this);
    const int answer = co_await ui::showDialog(this, buildDataRemovalDialog(nullptr));
    if (!self || answer != ui::DialogCard::Accepted)
        co_return;

    // Everything that depends on the screen is gathered here, before the next wait. From here on
    // the coroutine works with local values and needs the screen again only for the snack bar.
    const QString message = dataRemovalMessage(field(m_profile, "email"), m_deviceId, field(m_profile, "username"));
    const QString phone = QString::fromUtf8(settings::kSupportPhoneDialled);
    const QUrl link(whatsAppChatLink(QString::fromUtf8(settings::kWhatsAppChatBaseUrl), phone, message));
    const QString failure = QStringLiteral("Could not open WhatsApp. Please message us at ") + phone;
    // Holding the shared pointer in the coroutine keeps the launcher alive across both waits.
    const std::shared_ptr<UrlLauncher> launcher = urlLauncher();
    const LaunchAnswer can = co_await launcher->canLaunch(link);
    QString error = can.error;
    // Three ways lead past this block to the failure message: the check reports an error, it
    // answers no without one, or the opening fails. Only those with an error text are logged. A
    // successful opening returns inside the block and shows nothing.
    if (error.isEmpty() && can.yes) {
        // The launcher's answer to the opening itself tells nothing more.
        const LaunchAnswer opened = co_await launcher->launch(link);
        error = opened.error;
        if (error.isEmpty())
            co_return;
    }
    if (!error.isEmpty())
        logLine(QStringLiteral("Error opening WhatsApp: ") + error);
    if (self)
        showStatusSnackBar(failure, true);
}

void AccountScreen::showAboutAppDialog()
{
    // Nothing depends on how this dialog is closed, so it is opened without waiting for an answer,
    // unlike the one in requestDataRemoval().
    ui::openDialog(this, buildAboutAppDialog(nullptr));
}

void AccountScreen::showRateAppMessage()
{
    showStatusSnackBar(QStringLiteral("Rate this app on the Play Store"));
}

// The one path for the screen's short messages. isError selects colour and icon together; it
// defaults to false, so a failure has to pass true or it appears in the success style.
void AccountScreen::showStatusSnackBar(const QString &message, bool isError)
{
    ui::showSnackBar(this, message, ui::SnackBarHost::kDefaultMs,
                     isError ? ui::SnackBarHost::kFailureColor : ui::SnackBarHost::kSuccessColor,
                     isError ? QStringLiteral("error") : QStringLiteral("check_circle"), 10);
}

} // namespace tavimo::shell
