/*
 * Builds the contact support page and opens its links in other applications. A tap on an option
 * starts one of three coroutines, which makes the URL from the settings and passes it to
 * openSupportLink. That one asks the launcher whether the link can be opened, launches it, and
 * shows a snack bar on the host if either step fails. The page may be closed while the launcher is
 * still answering, so the host is checked again before it is used.
 */
#include "shell/contact_support_screen.h"

#include "platform/app_settings.h"
#include "platform/logging.h"
#include "platform/url_launcher.h"
#include "shell/help_page.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/row_button.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::shell {

namespace {

// Accents of the telephone and e-mail options. The darker green sets the telephone apart from
// WhatsApp, which uses kGreen.
const QColor kGreen700{0x38, 0x8E, 0x3C};
const QColor kBlue700{0x19, 0x76, 0xD2};

// A wrapping label with its own style; without an `objectName` the name is left unset.
QLabel *wrapped(const QString &text, const QString &style, const QString &objectName = {})
{
    auto *label = new ui::WrapLabel(text);
    label->setStyleSheet(style);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// The learner tapped an option, so a link that cannot be opened is said
// rather than swallowed.
QCoro::Task<void> openSupportLink(QWidget *host, QUrl url, QString what)
{
    // Tracks the host across the waits below and turns null if it is destroyed meanwhile. `url`
    // and `what` are taken by value for the same reason: references could dangle once the
    // coroutine is suspended.
    QPointer<QWidget> guard(host);
    // Held in a local, so the launcher outlives both waits.
    const std::shared_ptr<UrlLauncher> launcher = urlLauncher();
    const LaunchAnswer can = co_await launcher->canLaunch(url);
    // A "yes" that comes with an error counts as a no. Both kinds of refusal skip the launch and
    // go straight to the snack bar, without a log line.
    if (can.yes && can.error.isEmpty()) {
        const LaunchAnswer opened = co_await launcher->launch(url);
        // No error means the link was handed over, and the learner needs no message.
        if (opened.error.isEmpty())
            co_return;
        // A failed launch is logged with its cause and then falls through to the same message as a
        // refusal.
        logLine(QStringLiteral("Error opening support link: ") + opened.error);
    }
    // Reached only when the link was not opened. A destroyed or hidden host gets no message.
    // `what` completes the sentence: "a phone app" gives "Could not open a phone app on this
    // computer".
    if (guard && guard->isVisible())
        ui::showSnackBar(guard, QStringLiteral("Could not open ") + what + QStringLiteral(" on this computer"));
}

// The coloured band at the top of the page, with icon, title and question centred. The id selector
// keeps the ground colour to the band itself.
QWidget *buildHeaderBand()
{
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("contactHeader"));
    band->setStyleSheet(QStringLiteral("#contactHeader { background: %1; }").arg(ui::colors::kPrimary.name()));
    auto *layout = new QVBoxLayout(band);
    layout->setContentsMargins(24, 28, 24, 32);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(ui::materialPixmap(QStringLiteral("headset_mic"), Qt::white, 48, 2.0));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = wrapped(QStringLiteral("Get in Touch"), QStringLiteral("font-size: 26px; font-weight: bold; color: white;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *sub = wrapped(QStringLiteral("How Can We Help?"),
                        QStringLiteral("font-size: 16px; color: %1;").arg(ui::rgba(Qt::white, 0.85)));
    sub->setAlignment(Qt::AlignCenter);
    layout->addWidget(sub);
    return band;
}

// `objectName` serves both as the name and as the style's selector: "contactCard" gives the rule
// "#contactCard { ... }". Renaming the card later would therefore strip its ground and border, and
// the name has to be usable as a style sheet id.
QFrame *whiteCard(const QString &objectName)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 16px; }")
                            .arg(objectName, ui::colors::kGrey300.name()));
    return card;
}

} // namespace

QWidget *buildContactOption(const QColor &color, const QString &icon, std::function<void()> onTap,
                            const QString &subtitle, const QString &title, const QString &value)
{
    // A button, so that the whole card shows the pressed highlight and takes
    // the tap.
    auto *card = new ui::RowButton;
    // Border, hover and pressed grounds are all derived from `color` at different opacities, the
    // pressed one stronger than the hover. The rules select by type, so the caller may name the
    // card afterwards.
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 12px; }"
                                       "QPushButton:hover { background: %2; }"
                                       "QPushButton:pressed { background: %3; }")
                            .arg(ui::rgba(color, 0.5), ui::rgba(color, 0.05), ui::rgba(color, 0.15)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    QLabel *tile = buildAccentTile(icon, color, 48, 26, true);
    // The tile, the texts and the chevron each let the mouse through; a child without this
    // attribute would keep the tap from the button.
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Top to bottom the card reads title, subtitle, value, although the parameters put `subtitle`
    // before `title`. Both are strings, so swapped arguments would still compile.
    const QList<QPair<QString, QString>> lines{
        {title, QStringLiteral("font-size: 16px; font-weight: bold; color: %1;").arg(color.name())},
        {subtitle, QStringLiteral("font-size: 13px; color: %1;").arg(ui::colors::kGrey600.name())},
        {value, QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(ui::colors::kGrey900.name())}};
    for (const auto &[text, style] : lines) {
        QLabel *label = wrapped(text, style);
        // Shows the text literally; by default a QLabel guesses, and could take text with tags in
        // it for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(ui::materialPixmap(QStringLiteral("chevron_right"), color, 24, 2.0));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    // The signal's checked flag is dropped because `onTap` takes no argument. It must hold a
    // callable.
    QObject::connect(card, &QPushButton::clicked, card, std::move(onTap));
    return card;
}

// Builds a tel: URL from the dialled form of the number, a separate setting from the one shown on
// the card, so a change of number has to be made in both.
QCoro::Task<void> callSupportPhone(QWidget *host)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(QString::fromUtf8(settings::kSupportPhoneDialled));
    co_await openSupportLink(host, url, QStringLiteral("a phone app"));
}

// Builds a mailto: URL with the address alone, so the message opens without a subject or text from
// here. The card shows the same setting.
QCoro::Task<void> emailSupport(QWidget *host)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromUtf8(settings::kSupportEmail));
    co_await openSupportLink(host, url, QStringLiteral("an email app"));
}

// The setting is already a complete URL, so it is parsed as it stands, with no message added.
QCoro::Task<void> openSupportWhatsApp(QWidget *host)
{
    co_await openSupportLink(host, QUrl(QString::fromUtf8(settings::kSupportWhatsAppUrl)), QStringLiteral("WhatsApp"));
}

// Stacks the app bar over a column that holds the header band, the contact card, the response card
// and the back button.
ContactSupportScreen::ContactSupportScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contactSupportScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The sheet
    // set next also reaches a descendant named "pageBody".
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#contactSupportScreen, #pageBody { background: %1; }").arg(ui::colors::kGrey100.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(community::buildAppBar(this, QStringLiteral("Contact Support"), ui::colors::kPrimary, Qt::white));

    auto *column = new HelpPageColumn(900, 24, 20);
    // The band goes into the column's full-width part, the cards into its content part.
    column->fullWidth()->addWidget(buildHeaderBand());

    QFrame *contact = whiteCard(QStringLiteral("contactCard"));
    auto *contactLayout = new QVBoxLayout(contact);
    contactLayout->setContentsMargins(20, 20, 20, 20);
    contactLayout->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    auto *agent = new QLabel;
    agent->setPixmap(ui::materialPixmap(QStringLiteral("support_agent"), ui::colors::kPrimary, 28, 2.0));
    heading->addWidget(agent);
    heading->addWidget(wrapped(QStringLiteral("Reach Us Directly"),
                               QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name())),
                       1);
    contactLayout->addLayout(heading);
    contactLayout->addWidget(wrapped(QStringLiteral("Choose your preferred way to contact us. We're here to help!"),
                                     QStringLiteral("font-size: 14px; color: %1;").arg(ui::colors::kGrey600.name())));
    // The returned task is dropped on purpose here and in the two options below: a QCoro coroutine
    // starts at once and runs on without its task object. Capturing `this` is sound because the
    // button is a descendant of the screen, and the coroutine guards the pointer itself after
    // that.
    QWidget *whatsApp = buildContactOption(
        ui::colors::kGreen, QStringLiteral("chat"), [this] { openSupportWhatsApp(this); },
        QStringLiteral("Chat with us instantly on WhatsApp"), QStringLiteral("WhatsApp"), QStringLiteral("Tap to open WhatsApp"));
    whatsApp->setObjectName(QStringLiteral("contactWhatsApp"));
    QWidget *email = buildContactOption(kBlue700, QStringLiteral("mail_outline"), [this] { emailSupport(this); },
                                        QStringLiteral("Send us an email"), QStringLiteral("Email"),
                                        QString::fromUtf8(settings::kSupportEmail));
    email->setObjectName(QStringLiteral("contactEmail"));
    // Shows the readable form of the number, while a tap dials the other setting.
    QWidget *phone = buildContactOption(kGreen700, QStringLiteral("outlined/phone"), [this] { callSupportPhone(this); },
                                        QStringLiteral("Call us directly"), QStringLiteral("Phone"),
                                        QString::fromUtf8(settings::kSupportPhone));
    phone->setObjectName(QStringLiteral("contactPhone"));
    for (QWidget *option : {whatsApp, email, phone})
        contactLayout->addWidget(option);
    column->content()->addWidget(contact);

    QFrame *response = whiteCard(QStringLiteral("responseCard"));
    auto *responseRow = new QHBoxLayout(response);
    responseRow->setContentsMargins(20, 16, 20, 16);
    responseRow->setSpacing(14);
    auto *clock = new QLabel;
    clock->setPixmap(ui::materialPixmap(QStringLiteral("access_time"), ui::colors::kPrimary, 28, 2.0));
    responseRow->addWidget(clock);
    auto *responseTexts = new QVBoxLayout;
    responseTexts->setSpacing(2);
    responseTexts->addWidget(wrapped(QStringLiteral("Response Time"),
                                     QStringLiteral("font-size: 16px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name())));
    responseTexts->addWidget(wrapped(QStringLiteral("We typically respond within 2 hours during business hours"),
                                     QStringLiteral("font-size: 14px; color: %1;").arg(ui::colors::kGrey600.name())));
    responseRow->addLayout(responseTexts, 1);
    column->content()->addWidget(response);
    column->content()->addWidget(buildHelpBackButton(this));

    // The column has had no parent so far and is handed to the host here. The stretch gives the
    // host all the height below the app bar.
    layout->addWidget(new ui::SideColumnHost(column, 1200), 1);
}

} // namespace tavimo::shell
