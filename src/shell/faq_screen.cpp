/*
 * Builds the help page and the tiles that open and close on it. FaqScreen puts an app bar on top,
 * fills a column with a heading and tiles for each section of faqSections(), and ends it with a
 * footer card that leads to contact support. A tile keeps its open state in the visibility of its
 * answer widget, without a separate flag. A click toggles the tile; eventFilter() sees the mouse
 * press before that click and notes it, so the click handler can tell a key from the mouse and
 * call revealAnswer() for the key.
 */
#include "shell/faq_screen.h"

#include "shell/faq_content.h"
#include "shell/help_page.h"
#include "shell/shell_navigation.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/row_button.h"
#include "ui/side_column_host.h"
#include "ui/wrap_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tavimo::shell {

namespace {

constexpr int kWideWindow = 1400;

QLabel *wrapped(const QString &text, const QString &style)
{
    auto *label = new ui::WrapLabel(text);
    label->setStyleSheet(style);
    return label;
}

QWidget *buildFooterCard(QWidget *page)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("faqFooter"));
    // The rule names #faqFooter because a rule without a selector would pass down to the labels in
    // the card and give them the border too.
    card->setStyleSheet(QStringLiteral("#faqFooter { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(ui::colors::kPurple50.name(), ui::colors::kPurple100.name()));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(ui::materialPixmap(QStringLiteral("headset_mic"), ui::colors::kPrimary, 40, 2.0));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = wrapped(QStringLiteral("Still Have Questions?"),
                          QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name()));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *text = wrapped(QStringLiteral("Can't find what you're looking for? Our support team is ready to help."),
                         QStringLiteral("font-size: 14px; color: %1;").arg(ui::colors::kGrey600.name()));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *contact = new QPushButton(QStringLiteral("Contact Support"));
    contact->setObjectName(QStringLiteral("contactSupportButton"));
    contact->setIcon(ui::materialIcon(QStringLiteral("support_agent"), Qt::white, 20));
    contact->setIconSize(QSize(20, 20));
    contact->setCursor(Qt::PointingHandCursor);
    contact->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; "
                                          "padding: 12px 24px; font-size: 15px; font-weight: 600; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(ui::colors::kPrimary.name(), ui::colors::kPurple900.name()));
    // The page is the context object as well as the start of the route, so the connection ends
    // with the page and the lambda cannot run with a dead pointer.
    QObject::connect(contact, &QPushButton::clicked, page, [page] { openContactSupport(page); });
    layout->addWidget(contact, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

FaqItemTile::FaqItemTile(const QString &question, const QString &answer, const QColor &accent, QWidget *parent)
    : QFrame(parent), m_accent(accent)
{
    setObjectName(QStringLiteral("faqItem"));
    setStyleSheet(QStringLiteral("#faqItem { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(ui::colors::kGrey300.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The whole question row is the button, so a click anywhere on it opens
    // or closes the answer.
    m_header = new ui::RowButton;
    m_header->setObjectName(QStringLiteral("faqQuestion"));
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setFlat(true);
    m_header->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                           "QPushButton:hover { background: %1; border-radius: 12px; }")
                                .arg(ui::colors::kGrey100.name()));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *help = new QLabel;
    help->setPixmap(ui::materialPixmap(QStringLiteral("outlined/help_outline"), accent, 20, 2.0));
    // Mouse events pass through the icon, and likewise through the text and the arrow below, to
    // the row button that holds them.
    help->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(help, 0, Qt::AlignTop);
    auto *label = wrapped(question, QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(ui::colors::kGrey900.name()));
    label->setObjectName(QStringLiteral("faqQuestionText"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    m_arrow = new QLabel;
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_arrow, 0, Qt::AlignTop);
    layout->addWidget(m_header);

    m_answer = new QWidget;
    m_answer->setObjectName(QStringLiteral("faqAnswer"));
    auto *answerLayout = new QVBoxLayout(m_answer);
    // The left margin of 48 lines the answer up with the question text: 16 of row margin, 20 for
    // the icon and 12 of spacing.
    answerLayout->setContentsMargins(48, 0, 16, 16);
    answerLayout->setSpacing(10);
    auto *bar = new QFrame;
    bar->setFixedSize(40, 3);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(accent.name()));
    answerLayout->addWidget(bar);
    auto *answerText = wrapped(answer, QStringLiteral("font-size: 14px; color: %1;").arg(ui::colors::kGrey700.name()));
    answerText->setObjectName(QStringLiteral("faqAnswerText"));
    answerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answerLayout->addWidget(answerText);
    layout->addWidget(m_answer);

    m_header->installEventFilter(this);
    // Handles mouse and keyboard alike. When the tile has just opened, std::exchange reads the
    // mouse flag and clears it in one step, so a key, which leaves the flag false, goes on to
    // revealAnswer(). When the tile has just closed, the flag is not read here, and the timer set
    // on the mouse release clears it.
    connect(m_header, &QPushButton::clicked, this, [this] {
        setExpanded(!isExpanded());
        if (isExpanded() && !std::exchange(m_pressedByMouse, false))
            revealAnswer();
    });
    // Comes last because it needs both m_answer and m_arrow; it hides the answer and gives the
    // arrow its first picture.
    setExpanded(false);
}

void FaqItemTile::revealAnswer()
{
    // Once the page has made room for the answer: all of it in view if it
    // fits, and in any case its question, so the learner sees what opened.
    QTimer::singleShot(0, this, [this] {
        // Climbs the parents to the nearest scroll area. Without one there is nothing to scroll,
        // and the tile may also have been closed again before the timer fired.
        QScrollArea *area = nullptr;
        for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        if (!area || !isExpanded())
            return;
        // Handles the layout requests still waiting, so that the scroll area measures the answer
        // at its new place and size and not at the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        constexpr int kMargin = 12;
        // The order matters: the question comes second, so if both do not fit, the second call
        // wins and the question is the one in view.
        area->ensureWidgetVisible(m_answer, 0, kMargin);
        area->ensureWidgetVisible(m_header, 0, kMargin);
    });
}

bool FaqItemTile::eventFilter(QObject *watched, QEvent *event)
{
    // The flag is set on the press, since the click comes with the release. It is cleared through
    // a zero timer because this filter runs before the button handles the release: clearing it at
    // once would make the mouse click look like a key. A double click's second press arrives as
    // its own event type and needs the flag too.
    if (watched == m_header && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_pressedByMouse = true;
    // A press let go beside the question clicks nothing: the next key's
    // press is a key's again.
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, [this] { m_pressedByMouse = false; });
    // The base class returns false, so the button still gets the event and can click.
    return QFrame::eventFilter(watched, event);
}

bool FaqItemTile::isExpanded() const
{
    // isHidden() tells whether the answer itself was hidden. isVisible() would also be false for
    // an open answer while the page is not on screen.
    return !m_answer->isHidden();
}

void FaqItemTile::setExpanded(bool expanded)
{
    m_answer->setVisible(expanded);
    m_arrow->setPixmap(ui::materialPixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          expanded ? m_accent : ui::colors::kGrey600, 24, 2.0));
}

QWidget *buildFaqSectionHeader(const QColor &accent, const QString &icon, const QString &title)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("faqSectionHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 16, 0, 4);
    row->setSpacing(12);
    row->addWidget(buildAccentTile(icon, accent, 40, 22));
    auto *label = wrapped(title, QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(accent.name()));
    label->setObjectName(QStringLiteral("faqSectionTitle"));
    row->addWidget(label, 1);
    return header;
}

FaqItemTile *buildFaqItem(const QString &question, const QString &answer, const QColor &accent)
{
    return new FaqItemTile(question, answer, accent);
}

void openContactSupport(const QWidget *from)
{
    pushRoute(from, QStringLiteral("/contact-support"));
}

FaqScreen::FaqScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("faqScreen"));
    // A plain QWidget subclass does not paint the background from its style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#faqScreen, #pageBody { background: %1; }").arg(ui::colors::kGrey100.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHelpAppBar(this, QStringLiteral("Frequently Asked Questions")));

    auto *column = new HelpPageColumn(kWideWindow, 40, 24);
    column->addHeader(QStringLiteral("Help Center"),
                      QStringLiteral("Answers to the most common questions about Quillora CBT Prep App."));
    for (const FaqSection &section : faqSections()) {
        column->content()->addWidget(buildFaqSectionHeader(section.accent, section.icon, section.title));
        // Tiles know nothing of each other, so opening one leaves the rest as they are.
        for (const FaqItem &item : section.items)
            column->content()->addWidget(buildFaqItem(item.question, item.answer, section.accent));
    }
    column->content()->addSpacing(16);
    column->content()->addWidget(buildFooterCard(this));
    column->content()->addSpacing(8);
    column->content()->addWidget(buildHelpBackButton(this));

    layout->addWidget(new ui::SideColumnHost(column, 0), 1);
}

} // namespace tavimo::shell
