/*
 * Shows what the local question store holds and runs the full download that fills it. Opening the
 * screen and pressing refresh follow the same chain: check the connection, read the store's
 * status, then perhaps start a download. The automatic start and the button both end in
 * runDownload(), which changes the log and the running flag through setDownloadState(). redraw()
 * derives the card and the progress dialog from the members, so state is set first and drawn
 * afterwards. The coroutines can outlive the widget, so after a wait they test a QPointer to it
 * before touching members.
 */
#include "questions/study_materials_screen.h"

#include "account/connectivity.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "questions/study_materials_dialogs.h"
#include "ui/app_bar.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_layer.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::questions {
namespace {

using namespace ui::colors;

// Stacks a number over its caption and hands the number's label back through `number`, so that
// redraw() can change it later. The caption's name derives from the number's: "subjectCount" gives
// "subjectCountLabel".
QWidget *figure(QLabel **number, const QString &caption, const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    *number = plainLabel(QStringLiteral("0"), name,
                        QStringLiteral("font-size: 28px; font-weight: 700; color: %1;").arg(kDeepPurple.name()), box);
    (*number)->setAlignment(Qt::AlignCenter);
    QLabel *label = plainLabel(caption, name + QStringLiteral("Label"),
                              QStringLiteral("font-size: 12px; color: %1;").arg(kGrey700.name()), box);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(*number);
    layout->addWidget(label);
    return box;
}

// A check that failed counts as offline, just like one that answered no. The value is read after
// ok() has held, so the order of the two tests matters.
bool isOnlineNow(const Result<bool> &checked)
{
    return checked.ok() && *checked;
}

} // namespace

QString formatSyncDate(const std::optional<QString> &text)
{
    // A stored text "Never" is answered like a missing value and does not go through the date
    // parser.
    if (!text || *text == QLatin1String("Never"))
        return QStringLiteral("Never");
    const QDateTime time = parseIsoTime(*text);
    if (!time.isValid())
        return *text;
    // The numbers go in without padding while the time keeps two digits, so 5 March 2024, 09:07
    // reads "5/3/2024 09:07".
    return QStringLiteral("%1/%2/%3 %4")
        .arg(time.date().day())
        .arg(time.date().month())
        .arg(time.date().year())
        .arg(time.time().toString(QStringLiteral("HH:mm")));
}

StudyMaterialsScreen::StudyMaterialsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("studyMaterialsScreen"));
    // A plain QWidget subclass does not paint the background of its style sheet unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one object, so the background does not spread to the child widgets.
    setStyleSheet(QStringLiteral("#studyMaterialsScreen { background: %1; }").arg(kGrey100.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("studyMaterialsScroll"));
    // Lets the content take the viewport's width, in which the fixed-width card is then centred.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("studyMaterialsContent"));
    content->setStyleSheet(QStringLiteral("#studyMaterialsContent { background: %1; }").arg(kGrey100.name()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(buildCard(), 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Needs the labels and the button that buildCard() creates, so it must come after them. It
    // shows the empty state until the store has been read.
    redraw();
    // A constructor cannot await. A QCoro task starts at once and runs on when its returned object
    // is dropped.
    loadScreenData();
}

QWidget *StudyMaterialsScreen::buildAppBar()
{
    auto *bar = new ui::AppBar(QStringLiteral("Study Materials"), Qt::white, kGrey900, ui::AppBar::Back::Shown, this);
    // The navigator is looked up at the click, not when the bar is built; without one the click
    // does nothing.
    connect(bar, &ui::AppBar::backClicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    QToolButton *refresh = bar->addAction(QStringLiteral("refreshAction"), QStringLiteral("refresh"), QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { refreshAll(); });
    return bar;
}

QWidget *StudyMaterialsScreen::buildCard()
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("studyMaterialsCard"));
    card->setFixedWidth(560);
    card->setStyleSheet(QStringLiteral("#studyMaterialsCard { background: white; border-radius: 12px; "
                                       "border: 1px solid %1; }")
                            .arg(kGrey300.name()));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(plainLabel(QStringLiteral("Study Materials"), QStringLiteral("cardTitle"),
                                  QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(kGrey900.name()),
                                  card),
                        1);
    // Text and colours stay empty here because redraw() sets both from the store's status.
    m_badge = plainLabel(QString(), QStringLiteral("statusBadge"), QString(), card);
    // plainLabel() wraps words, and a wrapped badge could break in two beside the stretching
    // title.
    m_badge->setWordWrap(false);
    titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);

    m_error = plainLabel(QString(), QStringLiteral("statusError"),
                        QStringLiteral("font-size: 13px; color: %1;").arg(kRed.name()), card);
    layout->addWidget(m_error);

    m_figures = new QFrame(card);
    m_figures->setObjectName(QStringLiteral("statusFigures"));
    m_figures->setStyleSheet(QStringLiteral("#statusFigures { background: %1; border-radius: 10px; border: none; }")
                                 .arg(ui::rgba(kDeepPurple, 0.06)));
    auto *figuresLayout = new QVBoxLayout(m_figures);
    figuresLayout->setContentsMargins(16, 14, 16, 12);
    auto *numbers = new QHBoxLayout;
    // Equal stretch factors give both figures half of the row, whatever the length of their
    // numbers.
    numbers->addWidget(figure(&m_subjects, QStringLiteral("Subjects"), QStringLiteral("subjectCount"), m_figures), 1);
    numbers->addWidget(figure(&m_questions, QStringLiteral("Questions"), QStringLiteral("questionCount"), m_figures), 1);
    figuresLayout->addLayout(numbers);
    m_lastUpdated = plainLabel(QString(), QStringLiteral("lastUpdated"),
                              QStringLiteral("font-size: 11px; font-style: italic; color: %1;").arg(kGrey600.name()),
                              m_figures);
    m_lastUpdated->setAlignment(Qt::AlignCenter);
    figuresLayout->addWidget(m_lastUpdated);
    layout->addWidget(m_figures);

    m_button = new QPushButton(card);
    m_button->setObjectName(QStringLiteral("downloadButton"));
    m_button->setMinimumHeight(48);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIconSize(QSize(20, 20));
    // This layout lies over the button's own face: the stretch behind the spinner holds it at the
    // left edge, while the button goes on drawing its text itself.
    auto *buttonLayout = new QHBoxLayout(m_button);
    buttonLayout->setContentsMargins(16, 0, 16, 0);
    m_buttonSpinner = new ui::BusyIndicator(m_button, 18, 2, Qt::white);
    m_buttonSpinner->setObjectName(QStringLiteral("downloadButtonSpinner"));
    buttonLayout->addWidget(m_buttonSpinner, 0, Qt::AlignVCenter);
    buttonLayout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, [this] { confirmAndDownload(); });
    layout->addWidget(m_button);

    m_hint = plainLabel(QStringLiteral("Download all subjects and questions for offline study"),
                       QStringLiteral("downloadHint"),
                       QStringLiteral("font-size: 12px; color: %1;").arg(kGrey600.name()), card);
    m_hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_hint);
    return card;
}

// Rewrites the changing parts of the card from the members instead of tracking what changed, so a
// caller sets its members and then calls this once.
void StudyMaterialsScreen::redraw()
{
    const bool hasData = m_syncStatus.hasData();
    const bool unreadable = !m_statusError.isEmpty();
    const QColor badgeColour = hasData ? kGreen : kOrange;
    m_badge->setText(hasData ? QStringLiteral("Downloaded") : QStringLiteral("Not Downloaded"));
    // Neither badge text can be vouched for when the store could not be read, so the error line
    // shows instead.
    m_badge->setVisible(!unreadable);
    m_badge->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1; background: %2; "
                                          "border-radius: 10px; padding: 3px 10px;")
                               .arg(badgeColour.name(), ui::rgba(badgeColour, 0.12)));
    m_error->setVisible(unreadable);
    m_error->setText(QStringLiteral("The stored study materials could not be read: ") + m_statusError);

    m_figures->setVisible(hasData);
    m_subjects->setText(QString::number(m_syncStatus.subjects));
    m_questions->setText(QString::number(m_syncStatus.questions));
    m_lastUpdated->setVisible(m_syncStatus.lastSync.has_value());
    m_lastUpdated->setText(QStringLiteral("Last updated: ") + formatSyncDate(m_syncStatus.lastSync));

    const QColor colour = hasData ? kOrange : kDeepPurple;
    // A running download takes precedence over what the store holds, for the text as well as for
    // the icon below.
    if (m_isDownloading)
        m_button->setText(QStringLiteral("Downloading..."));
    else
        m_button->setText(hasData ? QStringLiteral("Check for Updates") : QStringLiteral("Download Study Materials"));
    // The icon makes way for the spinner, which is shown at the same moment.
    m_button->setIcon(m_isDownloading ? QIcon()
                                      : ui::materialIcon(hasData ? QStringLiteral("update") : QStringLiteral("download"),
                                                         Qt::white, 20));
    m_buttonSpinner->setVisible(m_isDownloading);
    m_button->setEnabled(!m_isDownloading);
    // The disabled rule repeats the button's colour at 0.6 opacity, so a running download keeps
    // the orange or purple it started with, only paler.
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                           "border-radius: 10px; font-size: 15px; font-weight: 600; }"
                                           "QPushButton:disabled { background: %2; color: white; }")
                                .arg(colour.name(), ui::rgba(colour, 0.6)));
    m_hint->setVisible(!hasData);
    // The pointer is null before the first download and again once the dialog has been deleted;
    // the card is kept up to date either way.
    if (m_dialog)
        m_dialog->showState(m_downloadLog, m_isDownloading);
}

// Gathers both facts that maybeAutoDownload() decides on, m_isOffline and the store's status,
// before calling it. Turning the order round would decide on old values.
QCoro::Task<void> StudyMaterialsScreen::loadScreenData()
{
    // Lives in the coroutine's own frame, so it can still be asked after the screen has been
    // destroyed, when `this` can no longer be used.
    QPointer<StudyMaterialsScreen> self(this);
    const auto online = co_await account::isConnected();
    if (!self)
        co_return;
    m_isOffline = !isOnlineNow(online);
    redraw();
    co_await refreshSyncStatus();
    if (!self)
        co_return;
    maybeAutoDownload();
}

// Being the same chain as on opening, a refresh can also start the automatic download when the
// store is found empty.
QCoro::Task<void> StudyMaterialsScreen::refreshAll()
{
    co_await loadScreenData();
}

// Reads the store's status and draws it. A failed read leaves a default status and an error text,
// and the next successful read clears that text again, so the two members always describe the same
// read.
QCoro::Task<void> StudyMaterialsScreen::refreshSyncStatus()
{
    QPointer<StudyMaterialsScreen> self(this);
    const auto status = co_await getLocalSyncStatus();
    if (!self)
        co_return;
    m_syncStatus = status ? *status : LocalSyncStatus{};
    m_statusError = status ? QString() : status.error();
    redraw();
}

void StudyMaterialsScreen::maybeAutoDownload()
{
    // An unreadable store may well hold the learner's questions: it is never
    // replaced without the learner asking.
    if (!m_statusError.isEmpty() || m_syncStatus.hasData())
        return;
    QPointer<StudyMaterialsScreen> self(this);
    // The timer is bound to the screen and dies with it. runDownload() looks at the flag again
    // when the 800 ms are over, so a download begun by the button in the meantime and still
    // running is not doubled.
    if (!m_isDownloading && !m_isOffline) {
        logLine(QStringLiteral("Auto-download triggered: No study materials stored on this device"));
        QTimer::singleShot(kAutoDownloadDelayMs, this, [this] { startDownload(); });
        return;
    }
    if (m_isOffline) {
        logLine(QStringLiteral("Auto-download skipped: Device is offline"));
        // A delay of zero puts the hint off to the next turn of the event loop, after this call
        // has returned.
        QTimer::singleShot(0, this, [this] {
            ui::showSnackBar(this, QStringLiteral("Connect to the internet to download study materials"),
                             kOfflineHintMs, kOrange);
        });
    }
}

// The button's path to a download. It asks for the connection anew, because m_isOffline dates from
// the last load, and asks the learner before anything stored is replaced.
QCoro::Task<void> StudyMaterialsScreen::confirmAndDownload()
{
    if (m_isDownloading)
        co_return;
    QPointer<StudyMaterialsScreen> self(this);
    const auto online = co_await account::isConnected();
    if (!self)
        co_return;
    if (!isOnlineNow(online)) {
        ui::showSnackBar(this, QStringLiteral("You need internet connection to download study materials"),
                         ui::SnackBarHost::kDefaultMs, kOrange);
        co_return;
    }
    // An unreadable store is treated as a filled one and needs a yes; a readable, empty store goes
    // straight to the download.
    if (m_syncStatus.hasData() || !m_statusError.isEmpty()) {
        const QString current = m_statusError.isEmpty()
            ? QStringLiteral("Current: %1 subjects, %2 questions").arg(m_syncStatus.subjects).arg(m_syncStatus.questions)
            : QStringLiteral("Current: the stored materials could not be read");
        // A click beside it closes it without an answer, which counts as no.
        const int answer = co_await ui::showDialog(this, new ReplaceDataDialog(current, nullptr));
        // The screen may have been destroyed while the question stood open, so `self` is tested
        // before the answer.
        if (self && answer == ui::DialogCard::Accepted)
            co_await startDownload();
        co_return;
    }
    co_await startDownload();
}

// Opens a new dialog for the run that begins. One left from an earlier run, say with the log of a
// failure, is dismissed first, so that m_dialog stands for the latest run.
void StudyMaterialsScreen::showDownloadDialog()
{
    if (m_dialog)
        m_dialog->reject();
    m_dialog = new DownloadProgressDialog(nullptr);
    m_dialog->showState(m_downloadLog, m_isDownloading);
    ui::openDialog(this, m_dialog);
}

// Changes log and flag together and draws them at once, so the button and the dialog agree on
// whether a download runs.
void StudyMaterialsScreen::setDownloadState(const QStringList &lines, bool downloading)
{
    m_downloadLog = lines;
    m_isDownloading = downloading;
    redraw();
}

// Asks nothing and checks no connection, unlike confirmAndDownload(); it does nothing while a
// download is running.
QCoro::Task<void> StudyMaterialsScreen::startDownload()
{
    co_await runDownload(false);
}

QCoro::Task<void> StudyMaterialsScreen::startFreshDownload()
{
    co_await runDownload(true);
}

// One download from start to outcome. The flag goes up before the first wait, so a second call
// meanwhile returns at once, and both success and failure take it down again.
QCoro::Task<void> StudyMaterialsScreen::runDownload(bool fresh)
{
    if (m_isDownloading)
        co_return;
    setDownloadState(fresh ? QStringList{QStringLiteral("Clearing previous data...")} : QStringList{}, true);
    showDownloadDialog();
    QPointer<StudyMaterialsScreen> self(this);
    if (fresh)
        co_await clearDownloadedImages();
    // The download goes on when the screen is closed; only its display ends.
    // The log waits for the outcome: the dialog's moving bar says it runs.
    const DownloadResult result = co_await downloadFullDatabase();
    if (!self)
        co_return;
    const QString retry = fresh ? QStringLiteral("You can retry anytime using the download button below.")
                                : QStringLiteral("Please try again using the download button");
    // Continues the log as it stands, so a fresh download keeps its "Clearing previous data..."
    // line above the outcome.
    QStringList lines = m_downloadLog;
    if (!result.success) {
        // The + binds tighter than <<, so two lines are added: the failure with its message, then
        // the advice to retry.
        setDownloadState(lines << QStringLiteral("Download failed: ") + result.message << retry, false);
        co_return;
    }
    lines << QStringLiteral("Database downloaded successfully!") << QStringLiteral("Subjects: %1").arg(result.subjects)
          << QStringLiteral("Questions: %1").arg(result.questions);
    const PictureCounts &pictures = result.pictures;
    lines << QStringLiteral("Pictures: %1 downloaded, %2 already stored, %3 failed")
                 .arg(pictures.fetched)
                 .arg(pictures.existing)
                 .arg(pictures.failed);
    // Missing pictures do not turn the download into a failure: 120 downloaded, 30 stored and 2
    // failed still reports success, followed by a line about the 2.
    if (pictures.failed == 0) {
        lines << QStringLiteral("All study materials are ready!");
    } else {
        lines << QStringLiteral("%1 pictures could not be downloaded. You can retry anytime using the download "
                                "button below.")
                     .arg(pictures.failed);
    }
    // The flag is lowered before the store is read again, so button and dialog are free at once
    // and the figures follow when the read answers.
    setDownloadState(lines, false);
    co_await refreshSyncStatus();
    if (!self)
        co_return;
    // Only a complete download closes by itself; missing pictures stay in view.
    if (pictures.failed > 0)
        co_return;
    // Remembers this run's dialog across the wait. If another download starts within the two
    // seconds, m_dialog points to a newer dialog, and the comparison below keeps this run from
    // closing it.
    QPointer<DownloadProgressDialog> dialog = m_dialog;
    co_await QCoro::sleepFor(std::chrono::milliseconds(kCloseAfterSuccessMs));
    if (self && dialog && dialog == m_dialog)
        dialog->accept();
}

} // namespace tavimo::questions
