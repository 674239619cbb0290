/*
 * Builds the divider, titles and sections of the account page from shared labels, icons and tiles.
 * The build functions return widgets without a parent, so the caller takes one over by adding it
 * to a layout or giving it a parent. The device and statistics sections start with a placeholder
 * or empty values, and the object names on those labels are the handles for setting the real ones
 * later. Clicks leave through the callbacks passed in; nothing here loads data or opens a link.
 */
#include "shell/account_sections.h"

#include "results/results_widgets.h"
#include "shell/account_widgets.h"
#include "ui/app_theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavimo::shell {

using results::cssColor;
using results::textLabel;
using results::tint;
namespace colors = ui::colors;

namespace {
// Border of the removal card, paler than the red of its icon and heading.
const QColor kLightRed{0xFF, 0xCD, 0xD2};
} // namespace

QWidget *sectionDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(colors::kGrey300)));
    return line;
}

QLabel *sectionTitle(const QString &text)
{
    return textLabel(text, 17, 700, colors::kInk);
}

// Installs the layout on `section` itself, so call it once per widget: Qt refuses a second layout
// on a widget that has one. An empty title adds no label, which also avoids a blank first row and
// its 12 px gap.
QVBoxLayout *sectionColumn(QWidget *section, const QString &title)
{
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    if (!title.isEmpty())
        col->addWidget(sectionTitle(title));
    return col;
}

QWidget *buildDeviceSection()
{
    auto *section = new QWidget;
    QVBoxLayout *col = sectionColumn(section, QStringLiteral("Device Information"));
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("deviceBox"));
    // The id selector keeps the rule to the box. QLabel derives from QFrame, so a bare QFrame rule
    // would also paint the labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#deviceBox { background: %1; border-radius: 12px; }").arg(cssColor(colors::kGrey100)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(accountIcon(QStringLiteral("phone_android"), colors::kBlue, 24));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(QStringLiteral("Device ID"), 12, 400, colors::kGrey600));
    // Reads "N/A" until a caller finds the label by its object name and sets the id.
    auto *deviceId = textLabel(QStringLiteral("N/A"), 13, 600, colors::kInk);
    deviceId->setObjectName(QStringLiteral("deviceIdValue"));
    // Has to come before the focus policy is set: for selectable text QLabel switches the policy
    // to click focus here, which would undo the strong focus chosen below.
    deviceId->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Reached by Tab as well, so that it can be selected and copied from the
    // keyboard; a label that is only selectable takes the keyboard on a click.
    deviceId->setFocusPolicy(Qt::StrongFocus);
    deviceId->setWordWrap(true);
    texts->addWidget(deviceId);
    // The stretch gives the spare width to the texts, so the badge stays at the right edge.
    row->addLayout(texts, 1);
    auto *active = results::pill(QStringLiteral("Active"), tint(colors::kGreen, 0.15), colors::kGreen);
    active->setObjectName(QStringLiteral("deviceActive"));
    row->addWidget(active);
    col->addWidget(box);
    return section;
}

// Lays the tiles out two by two, with row and column as the last two grid arguments. The values
// are created empty; the names passed last end up on the value labels, so renaming one breaks
// lookups by that name.
QWidget *buildStatisticsSection()
{
    auto *section = new QWidget;
    QVBoxLayout *col = sectionColumn(section, QStringLiteral("Your Statistics"));
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(buildStatTile(colors::kBlue, QStringLiteral("calendar_today"), QStringLiteral("Member Since"),
                                  QString(), QStringLiteral("statMemberSince")), 0, 0);
    grid->addWidget(buildStatTile(colors::kGreen, QStringLiteral("assignment_turned_in"), QStringLiteral("Tests Taken"),
                                  QString(), QStringLiteral("statTestsTaken")), 0, 1);
    grid->addWidget(buildStatTile(colors::kOrange, QStringLiteral("track_changes"), QStringLiteral("Accuracy"), QString(),
                                  QStringLiteral("statAccuracy")), 1, 0);
    grid->addWidget(buildStatTile(colors::kRed, QStringLiteral("local_fire_department"), QStringLiteral("Streak"),
                                  QString(), QStringLiteral("statStreak")), 1, 1);
    col->addLayout(grid);
    return section;
}

// Moves each callback into its tile, which calls it on a click without checking it, so both must
// hold a callable.
QWidget *buildQuickActions(std::function<void()> onRate, std::function<void()> onAbout)
{
    auto *section = new QWidget;
    QVBoxLayout *col = sectionColumn(section, QStringLiteral("Quick Actions"));
    auto *rate = buildActionTile(colors::kOrange, QStringLiteral("star"), QStringLiteral("Rate Our App"),
                                 std::move(onRate), QStringLiteral("Let us know how we're doing"));
    rate->setObjectName(QStringLiteral("rateAppTile"));
    col->addWidget(rate);
    auto *about = buildActionTile(colors::kPurple500, QStringLiteral("info"), QStringLiteral("About Our App"),
                                  std::move(onAbout), QStringLiteral("Version and developer info"));
    about->setObjectName(QStringLiteral("aboutAppTile"));
    col->addWidget(about);
    return section;
}

QWidget *buildRemovalCard(std::function<void()> onRequest)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("removalCard"));
    // Limited by id as well; otherwise the labels, being QFrames, would each get the border.
    card->setStyleSheet(QStringLiteral("QFrame#removalCard { background: white; border: 1px solid %1; border-radius: 16px; }")
                            .arg(cssColor(kLightRed)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(accountIcon(QStringLiteral("warning"), colors::kRed, 24));
    head->addWidget(textLabel(QStringLiteral("Data Removal"), 17, 700, colors::kRed), 1);
    col->addLayout(head);
    auto *text = textLabel(QStringLiteral("Want your account and data removed from our servers? Send us a WhatsApp "
                                          "message and our team will handle it."),
                           14, 400, colors::kGrey700);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *request = filledButton(QStringLiteral("Request Removal via WhatsApp"), QStringLiteral("chat"), kWhatsAppGreen);
    request->setObjectName(QStringLiteral("requestRemovalButton"));
    // The lambda owns the callback and the button is the connection's context, so both go when the
    // button is destroyed. `onRequest` is called unchecked and must not be empty.
    QObject::connect(request, &QPushButton::clicked, request, [onRequest = std::move(onRequest)] { onRequest(); });
    col->addWidget(request);
    return card;
}

} // namespace tavimo::shell
