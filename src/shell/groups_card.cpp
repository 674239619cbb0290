/*
 * Shows the study groups card: a support row with its chat button and, below it, a short list of
 * groups. The constructor builds the fixed parts once and keeps pointers to the badge, subtitle
 * and button that change later. setGroups() updates those and replaces the list as a whole, with a
 * spinner, group rows or a note that there are none. Whether a group is joined comes from marks
 * keyed by its id as text, with "support" as the key for the support row. Presses leave the card
 * as signals, and its look changes when setGroups() is called again.
 */
#include "shell/groups_card.h"

#include "ui/material_icons.h"
#include "ui/plain_text.h"
#include "shell/shell_style.h"
#include "ui/wrap_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace tavimo::shell {
namespace {

// The first character of a word, keeping a surrogate pair whole.
QString firstCharacter(const QString &word)
{
    if (word.isEmpty())
        return {};
    return word.at(0).isHighSurrogate() && word.size() > 1 ? word.left(2) : word.left(1);
}

QLabel *text(const QString &value, const QString &style)
{
    auto *label = new ui::WrapLabel(value);
    // Group names come in as data, so a name with tags in it is shown letter for letter and not
    // read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QPushButton *pill(const QString &label, const QString &background, const QString &foreground)
{
    auto *button = new QPushButton(label);
    button->setCursor(Qt::PointingHandCursor);
    // The radius of 13 is half the fixed height of 26, which makes the ends round.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 13px; padding: 0 8px; "
                                         "min-height: 26px; max-height: 26px; font-size: 12px; font-weight: 600; }")
                              .arg(background, foreground));
    return button;
}

} // namespace

// Takes the first characters of the first two parts between spaces: "Physics Study Circle" gives
// "PS", and "physics" gives "P". An empty part, as after a leading space, adds nothing, so a name
// of spaces alone ends with no initials and gets "?" like an empty name.
QString groupInitials(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    const QStringList parts = name.split(QLatin1Char(' '));
    QString initials = firstCharacter(parts.at(0));
    if (parts.size() > 1)
        initials += firstCharacter(parts.at(1));
    initials = initials.toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

GroupsCard::GroupsCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("groupsCard"));
    setStyleSheet(QStringLiteral("QFrame#groupsCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(ui::colors::kGrey300.name()));
    m_body = new QVBoxLayout(this);
    // The card, its rows and their pills are close-set, so that the
    // dashboard's two columns fit side by side in the 1008-wide window of a
    // 1024×768 screen, its right-hand column keeping the room its promotion
    // card's badge line needs on one line.
    m_body->setContentsMargins(10, 16, 10, 16);
    m_body->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto *icon = new QLabel;
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(ui::materialPixmap(QStringLiteral("group"), ui::colors::kBlue, 18));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(shade::kBlueLight.name()));
    heading->addWidget(icon);
    heading->addWidget(text(QStringLiteral("Study Groups"),
                            QStringLiteral("font-size: 16px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name())),
                       1);
    m_supportBadge = text(QStringLiteral("Support Available"),
                          QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 8px; "
                                         "font-size: 10px; font-weight: 600;")
                              .arg(rgba(ui::colors::kGreen, 0.15), shade::kGreenDark.name()));
    m_supportBadge->setObjectName(QStringLiteral("supportAvailableBadge"));
    heading->addWidget(m_supportBadge);
    m_body->addLayout(heading);

    auto *support = new QFrame;
    support->setObjectName(QStringLiteral("supportRow"));
    support->setStyleSheet(QStringLiteral("QFrame#supportRow { border-radius: 12px; background: qlineargradient(x1:0, y1:0, "
                                          "x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                               .arg(ui::colors::kDeepPurple.name(), shade::kViolet.name()));
    auto *supportRow = new QHBoxLayout(support);
    supportRow->setContentsMargins(6, 10, 6, 10);
    supportRow->setSpacing(6);
    auto *avatar = new QLabel;
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(ui::materialPixmap(QStringLiteral("support_agent"), Qt::white, 20));
    avatar->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.22); border-radius: 18px;"));
    supportRow->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(text(QStringLiteral("Support Team"),
                          QStringLiteral("background: transparent; color: white; font-size: 14px; font-weight: 600;")));
    // The subtitle, like the button's label below, starts empty; setGroups() fills in both.
    m_supportSubtitle = text(QString(), QStringLiteral("background: transparent; color: rgba(255,255,255,0.85); font-size: 12px;"));
    m_supportSubtitle->setObjectName(QStringLiteral("supportSubtitle"));
    names->addWidget(m_supportSubtitle);
    supportRow->addLayout(names, 1);
    m_supportButton = pill(QString(), QStringLiteral("white"), ui::colors::kDeepPurple.name());
    m_supportButton->setObjectName(QStringLiteral("supportChatButton"));
    connect(m_supportButton, &QPushButton::clicked, this, &GroupsCard::supportChatRequested);
    supportRow->addWidget(m_supportButton);
    m_body->addWidget(support);

    m_body->addWidget(text(QStringLiteral("Available Groups"),
                           QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(ui::colors::kGrey700.name())));
    // Comes last because setGroups() writes to the badge, subtitle and button made above. The card
    // shows the spinner until its owner passes the groups.
    setGroups({}, {}, true);
}

void GroupsCard::setGroups(const QList<GroupMap> &groups, const JoinedMarks &joined, bool loading)
{
    // A missing mark counts as not joined, so empty marks give the "Message" wording and no badge.
    // The button sends the same signal in both states.
    const bool supportJoined = joined.value(QStringLiteral("support"), false);
    m_supportBadge->setVisible(supportJoined);
    m_supportSubtitle->setText(supportJoined ? QStringLiteral("Get help anytime") : QStringLiteral("Talk to our support team"));
    m_supportButton->setText(supportJoined ? QStringLiteral("Chat") : QStringLiteral("Message"));

    if (m_list) {
        m_body->removeWidget(m_list);
        // removeWidget() takes the list out of the layout but leaves it a child of the card, so it
        // is hidden to keep it from showing over the new one. It is deleted later and not at once
        // because this call may come from a slot of a Join button in that same list, which is
        // still sending its signal.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("groupList"));
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    // Loading is tested first, so the spinner shows even if groups are passed along with it.
    if (loading) {
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("groupsSpinner"));
        // A range from 0 to 0 makes the bar a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 4);
        list->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (!groups.isEmpty()) {
        // mid() stops at the end of a shorter list, so fewer than kShownGroups groups need no
        // test.
        for (const GroupMap &group : groups.mid(0, kShownGroups)) {
            // The marks are keyed by text, so id 42 is looked up as "42". An id that is not a
            // whole number becomes 0 here.
            const QString id = QString::number(group.value(QStringLiteral("id")).toInteger());
            list->addWidget(buildGroupCard(group, joined.value(id, false)));
        }
    } else {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("noGroups"));
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 12, 0, 12);
        auto *icon = new QLabel;
        icon->setPixmap(ui::materialPixmap(QStringLiteral("group_off"), ui::colors::kGrey400, 48));
        column->addWidget(icon, 0, Qt::AlignCenter);
        column->addWidget(text(QStringLiteral("No groups available"),
                               QStringLiteral("font-size: 13px; color: %1;").arg(ui::colors::kGrey600.name())),
                          0, Qt::AlignCenter);
        list->addWidget(empty);
    }
    m_body->addWidget(m_list);
}

// Builds one row from the group's data and puts up with gaps in it: a name that is not a string
// becomes "Unnamed Group", and a member count that is not a whole number becomes 0. The joined
// state turns the border and the name green and decides what the button does.
QWidget *GroupsCard::buildGroupCard(const GroupMap &group, bool joined)
{
    const QJsonValue nameValue = group.value(QStringLiteral("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : QStringLiteral("Unnamed Group");
    // Without a whole-number id there is nothing to join.
    const std::optional<qint64> id = community::integerId(group.value(QStringLiteral("id")));
    const int members = group.value(QStringLiteral("participants_count")).toInt(0);
    const QColor colour = groupAvatarColor(name);

    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("groupRow%1").arg(id.value_or(0)));
    // The rule is tied to the row's own object name so that the border stays off the labels
    // inside. Rows without an id share the name groupRow0, which does no harm to the style because
    // it is set on each row separately.
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FAFAFA; border: 1px solid %2; border-radius: 10px; }")
                           .arg(row->objectName(), joined ? shade::kGreenLight.name() : ui::colors::kGrey300.name()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 8, 6, 8);
    layout->setSpacing(6);

    auto *avatar = text(groupInitials(name),
                        QStringLiteral("background: %1; color: %2; border-radius: 18px; font-weight: bold; font-size: 13px;")
                            .arg(rgba(colour, 0.1), colour.name()));
    avatar->setObjectName(QStringLiteral("groupAvatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    layout->addWidget(avatar);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *title = text(QString(), QStringLiteral("background: transparent; font-size: 14px; font-weight: 600; color: %1;")
                                      .arg(joined ? shade::kGreenDark.name() : ui::colors::kGrey900.name()));
    title->setObjectName(QStringLiteral("groupName"));
    title->setMinimumWidth(40);
    // With the Ignored policy the length of the name has no say in the row's width, so a long name
    // cannot push the button out. The minimum of 40 set above keeps a little of it in view.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setToolTip(ui::plainToolTip(name));
    // Keeps the whole name, since the label's own text is overwritten with the cut one.
    title->setProperty("fullText", name);
    names->addWidget(title);
    auto *membersRow = new QHBoxLayout;
    membersRow->setSpacing(4);
    auto *people = new QLabel;
    people->setPixmap(ui::materialPixmap(QStringLiteral("people"), ui::colors::kGrey600, 12));
    people->setStyleSheet(QStringLiteral("background: transparent;"));
    membersRow->addWidget(people);
    auto *count = text(memberCountText(members), QStringLiteral("background: transparent; font-size: 11px; color: %1;")
                                                     .arg(ui::colors::kGrey600.name()));
    count->setObjectName(QStringLiteral("groupMembers"));
    membersRow->addWidget(count);
    membersRow->addStretch();
    names->addLayout(membersRow);
    layout->addLayout(names, 1);

    QPushButton *action = joined ? pill(QStringLiteral("Joined"), ui::colors::kGreen.name(), QStringLiteral("white"))
                                 : pill(QStringLiteral("Join"), (id ? colour : ui::colors::kGrey400).name(), QStringLiteral("white"));
    action->setObjectName(QStringLiteral("groupActionButton"));
    // A joined group opens the chat even without an id, because that signal is not told which
    // group was pressed. Joining does need the id; the lambda holds its own copy, as the local one
    // is gone by the time of the click. With neither, the button stays grey and cannot be pressed.
    if (joined)
        connect(action, &QPushButton::clicked, this, &GroupsCard::groupChatRequested);
    else if (id)
        connect(action, &QPushButton::clicked, this, [this, groupId = *id] { emit joinRequested(groupId); });
    else
        action->setEnabled(false);
    layout->addWidget(action);

    // The name is cut with an ellipsis to the width the row leaves it.
    struct Elider : QObject {
        QLabel *label;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Cuts from the stored full name and not from the text on show, so the name grows back
            // when the row gets wider. Show is handled as well as Resize, so the text is fitted
            // when the label first appears.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                label->setText(label->fontMetrics().elidedText(label->property("fullText").toString(), Qt::ElideRight,
                                                               label->width()));
            // False lets the label handle the event itself.
            return false;
        }
    };
    auto *elider = new Elider;
    elider->label = title;
    // As a child of the label the elider is deleted with it, so its label pointer cannot outlive
    // the label.
    elider->setParent(title);
    title->installEventFilter(elider);
    title->setText(name);
    return row;
}

} // namespace tavimo::shell
