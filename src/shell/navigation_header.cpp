/*
 * Lays out the dashboard's top bar and keeps it in step with the home data. The constructor builds
 * the fixed widgets, then loadHeaderState() reads sign-in, count and name out of m_data into
 * fields, and redraw() carries those fields to the widgets. setHomeData() runs the same path again
 * for new data. The logo has its own path: showLogo() puts up a local picture at once and may
 * start a download, whose result replaces it only if the header still exists and still wants that
 * address.
 */
#include "shell/navigation_header.h"

#include "account/http_client.h"

#include "shell/home_preferences.h"
#include "shell/shell_navigation.h"
#include "shell/shell_style.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace tavimo::shell {
namespace {

// The chip's name narrows to this before the actions start to scroll.
constexpr int kChipNameMinWidth = 48;

// Scales to a height of 28 and keeps the proportions, so the width depends on the picture.
QPixmap assetLogo()
{
    const QPixmap logo(QStringLiteral(":/assets/images/logo.png"));
    if (!logo.isNull())
        return logo.scaledToHeight(28, Qt::SmoothTransformation);
    // Drawn stand-in when the image is not among the assets.
    return ui::materialPixmap(QStringLiteral("school"), ui::colors::kDeepPurple, 28);
}

// 99 still shows as "99", while 100 turns into "99+". The caller asks only for counts above 0.
QString badgeText(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace

// Returns a box without a parent that holds the button and, for a positive count, the badge. The
// count is fixed at build time, so showing another one means building a new box. An object name
// set by the caller lands on the box; the button inside stays "iconButton".
QWidget *buildBadgedIconButton(int count, const QString &icon, std::function<void()> action)
{
    auto *box = new QWidget;
    box->setMinimumSize(36, 36);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("iconButton"));
    button->setIcon(ui::materialIcon(icon, ui::colors::kDeepPurple, 20));
    button->setIconSize(QSize(20, 20));
    button->setMinimumSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; padding: 8px; } "
                                         "QToolButton:hover { background: %1; }")
                              .arg(shade::kDeepPurpleLight.name()));
    // An empty std::function would throw when called, so a button without an action gets no
    // connection.
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    layout->addWidget(button);
    if (count > 0) {
        auto *badge = new QLabel(badgeText(count), box);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumSize(16, 16);
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border: 1.5px solid white; border-radius: 8px; "
                                            "font-size: 9px; font-weight: bold; padding: 0 3px;")
                                 .arg(ui::colors::kRed.name()));
        // The badge is in no layout, so it has to be sized here before its width is used to place
        // it. Longer text makes it wider than its minimum of 16.
        badge->adjustSize();
        // In a box 36 wide, a badge 16 wide goes to x = 36 - 4 - 16 = 16, y = 4.
        badge->raise();
        // Keeps the badge 4 from the top and right edges as the box resizes.
        auto place = [box, badge] { badge->move(box->width() - 4 - badge->width(), 4); };
        struct Placer : QObject {
            std::function<void()> place;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                    place();
                // The event is only observed; returning true would keep it from the box itself.
                return false;
            }
        };
        auto *placer = new Placer;
        // Placer and badge are both children of the box, so the raw pointers captured in place do
        // not outlive their widgets.
        placer->setParent(box);
        placer->place = place;
        box->installEventFilter(placer);
        place();
    }
    return box;
}

// The widget pointers without initialisers are all set here before loadHeaderState() runs as the
// last step, because redraw() uses them unchecked.
NavigationHeader::NavigationHeader(HomeData data, QWidget *parent) : QFrame(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("navigationHeader"));
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("QFrame#navigationHeader { background: white; border-bottom: 1px solid #ECECEC; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 30));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(12);

    m_logo = new QToolButton;
    m_logo->setObjectName(QStringLiteral("headerLogo"));
    m_logo->setCursor(Qt::PointingHandCursor);
    m_logo->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 10px; padding: 6px 10px; }")
                              .arg(shade::kDeepPurpleLight.name()));
    connect(m_logo, &QToolButton::clicked, this, [this] { replaceWithRoute(this, QStringLiteral("/home")); });
    row->addWidget(m_logo, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The actions scroll sideways when the window is too narrow for them.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("headerActionsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row of actions fill the view when there is room; it scrolls only once the view is
    // narrower than the row's minimum width.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->horizontalScrollBar()->setFixedHeight(4);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("headerActions"));
    m_actions->setStyleSheet(QStringLiteral("QWidget#headerActions { background: white; }"));
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);

    m_chip = new QFrame;
    m_chip->setObjectName(QStringLiteral("headerGreetingChip"));
    m_chip->setStyleSheet(QStringLiteral("QFrame#headerGreetingChip { background: %1; border-radius: 20px; }")
                              .arg(shade::kDeepPurpleLight.name()));
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(12, 6, 14, 6);
    chipRow->setSpacing(6);
    auto *wave = new QLabel;
    wave->setPixmap(ui::materialPixmap(QStringLiteral("waving_hand"), ui::colors::kDeepPurple, 16));
    chipRow->addWidget(wave);
    // A long name ends in an ellipsis rather than pushing the buttons away.
    m_chipName = new ui::ElidedLabel(QString(), 1);
    m_chipName->setObjectName(QStringLiteral("headerGreetingName"));
    m_chipName->setMinimumWidth(kChipNameMinWidth);
    QFont chipFont = m_chipName->font();
    chipFont.setWeight(QFont::DemiBold);
    m_chipName->setFont(chipFont);
    m_chipName->setTextColor(ui::colors::kDeepPurple);
    chipRow->addWidget(m_chipName);
    actions->addWidget(m_chip);
    actions->addSpacing(8);
    // Stays hidden until redraw() sets its visibility from the sign-in state.
    m_chip->hide();

    // The notifications button is rebuilt with its badge; the other two never carry one.
    m_notifications = new QWidget;
    actions->addWidget(m_notifications);
    QWidget *chats = buildBadgedIconButton(0, QStringLiteral("chat_bubble"), [this] { pushRoute(this, QStringLiteral("/chat")); });
    chats->setObjectName(QStringLiteral("headerChatsButton"));
    actions->addWidget(chats);
    QWidget *account = buildBadgedIconButton(0, QStringLiteral("person"), [this] { pushRoute(this, QStringLiteral("/account")); });
    account->setObjectName(QStringLiteral("headerAccountButton"));
    actions->addWidget(account);
    scroll->setWidget(m_actions);
    scroll->setMaximumHeight(kHeight);
    row->addWidget(scroll, 0, Qt::AlignVCenter);

    loadHeaderState();
}

void NavigationHeader::setHomeData(HomeData data)
{
    if (data == m_data)
        return;
    // Stored before the reload, since loadHeaderState() reads its values from m_data.
    m_data = std::move(data);
    loadHeaderState();
}

// The flag counts only when it is stored as a real bool: a text "true" or a number 1 is ignored,
// though toBool() would convert it. Without the flag, the access preference decides. Only the
// field changes here; the chip follows at the next redraw().
void NavigationHeader::checkSignedIn()
{
    const bool flagged = homeValue(m_data, QStringLiteral("is_authenticated")).typeId() == QMetaType::Bool
                         && homeValue(m_data, QStringLiteral("is_authenticated")).toBool();
    m_authenticated = flagged || hasAccessPreference();
}

void NavigationHeader::loadHeaderState()
{
    // One redraw for the whole state: each rebuilds the notifications button.
    checkSignedIn();
    // toInt() gives 0 for a value that is not a number, which means no badge.
    m_notificationCount = homeValue(m_data, QStringLiteral("notification_count"), 0).toInt();
    m_username = homeValue(m_data, QStringLiteral("username"), QStringLiteral("User")).toString();
    redraw();
}

void NavigationHeader::redraw()
{
    showLogo();
    m_chip->setVisible(m_authenticated);
    m_chipName->setText(m_username);

    auto *actions = static_cast<QHBoxLayout *>(m_actions->layout());
    // The chip is item 0, the spacing 1 and the notifications button 2. The new button goes in at
    // 2, which pushes the old one to 3, and removing that leaves chats and account where they
    // were.
    const int at = actions->indexOf(m_notifications);
    QWidget *notifications =
        buildBadgedIconButton(m_notificationCount, QStringLiteral("notifications"), [this] { pushRoute(this, QStringLiteral("/notifications")); });
    notifications->setObjectName(QStringLiteral("headerNotificationsButton"));
    actions->insertWidget(at, notifications);
    actions->removeWidget(m_notifications);
    delete m_notifications;
    // The old button is already deleted, so the field must point to the new one before the next
    // redraw() looks it up.
    m_notifications = notifications;
    m_actions->adjustSize();
}

// Runs on each redraw(), so an unchanged address returns early and starts no second download, even
// after a failed one. The icon check lets the first call through when there is no address, as
// m_logoUrl is empty then too. A logo_url that is not a string counts as no address.
void NavigationHeader::showLogo()
{
    const QVariant url = homeValue(m_data, QStringLiteral("logo_url"));
    const QString address = url.typeId() == QMetaType::QString ? url.toString() : QString();
    if (address == m_logoUrl && !m_logo->icon().isNull())
        return;
    // Recorded before the download starts, because loadNetworkLogo() compares its own address with
    // this field when the reply arrives.
    m_logoUrl = address;
    // The asset logo stands while a network logo loads, and stays if it fails.
    const QPixmap asset = assetLogo();
    m_logo->setIcon(QIcon(asset));
    m_logo->setIconSize(asset.deviceIndependentSize().toSize());
    if (address.isEmpty())
        return;
    // The task is not awaited: it starts at once and runs on after this method returns.
    loadNetworkLogo(address);
}

// The address is taken by value so that the coroutine keeps its own copy while suspended; a
// reference could dangle by the time the reply comes.
QCoro::Task<void> NavigationHeader::loadNetworkLogo(QString address)
{
    // Through the one helper, as every transfer: a total deadline, and a
    // size cap that ends the transfer at once, whatever the server sends.
    account::HttpRequest request;
    request.url = QUrl(address);
    request.timeout = std::chrono::milliseconds(kLogoTimeoutMs);
    request.maxBodyBytes = kMaxLogoBytes;
    // The header can be destroyed during the wait, and the pointer then turns null.
    QPointer<NavigationHeader> self(this);
    const account::HttpResponse response = co_await account::sendHttp(request);
    QPixmap image;
    // The null check must come first, as a later condition reads through self. If the address
    // changed from A to B during the wait, A's late reply fails the comparison and is dropped.
    // Data that does not decode as an image also ends here, leaving the local logo in place.
    if (!self || !response.answered() || response.status != 200 || address != self->m_logoUrl
        || !image.loadFromData(response.body))
        co_return;
    // Brought to the same height as the local logo: a picture of 200 by 100 becomes 56 by 28.
    image = image.scaledToHeight(28, Qt::SmoothTransformation);
    self->m_logo->setIcon(QIcon(image));
    self->m_logo->setIconSize(image.size());
}

} // namespace tavimo::shell
