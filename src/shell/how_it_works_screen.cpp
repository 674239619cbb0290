/*
 * Builds a scrolling help page of three numbered step cards under an app bar. The constructor
 * stacks the bar over a column, fills that column with a heading, the cards from buildStepCard()
 * and a back button, then hands it to a side column host. Each card is a plain widget tree made
 * once from its arguments: nothing is kept in fields or updated later.
 */
#include "shell/how_it_works_screen.h"

#include "shell/help_page.h"
#include "ui/app_theme.h"
#include "ui/side_column_host.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavimo::shell {

namespace {

const QColor kGreen700{0x38, 0x8E, 0x3C};
const QColor kAmber700{0xFF, 0xA0, 0x00};

// Sides in pixels of the square icon tile and of the round number badge laid over its corner.
constexpr int kTile = 56;
constexpr int kBadge = 26;

} // namespace

// Returns a card without a parent, so the caller has to place it in a layout. The four text
// arguments share one type and can be swapped without an error: description, icon name, number,
// then title.
QWidget *buildStepCard(const QColor &accent, const QString &description, const QString &icon, const QString &number,
                       const QString &title)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("stepCard"));
    // The selector limits the border and white fill to the card; bare declarations would also
    // reach the labels inside it.
    card->setStyleSheet(QStringLiteral("#stepCard { background: white; border: 1px solid %1; border-radius: 16px; }")
                            .arg(ui::colors::kGrey300.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);

    // The badge hangs over the tile's lower right corner, so the tile sits in
    // a box large enough to hold both: nothing of the badge is clipped.
    constexpr int overhang = kBadge / 3;
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("stepIconHolder"));
    // With a tile of 56 and a badge of 26, the overhang is 26 / 3 = 8 and the box is 64 square.
    // The badge then starts at 56 + 8 - 26 = 38 and ends flush with the box's edge.
    holder->setFixedSize(kTile + overhang, kTile + overhang);
    QLabel *tile = buildAccentTile(icon, accent, kTile, 30);
    // Tile and badge sit in no layout, so each is parented to the box and moved by hand.
    tile->setParent(holder);
    tile->move(0, 0);
    auto *badge = new QLabel(number, holder);
    badge->setObjectName(QStringLiteral("stepNumber"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(kBadge, kBadge);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border: 2px solid white; border-radius: %2px; "
                                        "font-size: 13px; font-weight: bold;")
                             .arg(accent.name())
                             .arg(kBadge / 2));
    badge->move(kTile + overhang - kBadge, kTile + overhang - kBadge);
    badge->raise();
    row->addWidget(holder, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *heading = new ui::WrapLabel(title);
    heading->setObjectName(QStringLiteral("stepTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(accent.name()));
    texts->addWidget(heading);
    auto *body = new ui::WrapLabel(description);
    body->setObjectName(QStringLiteral("stepDescription"));
    body->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(ui::colors::kGrey700.name()));
    texts->addWidget(body);
    // Takes up spare height, so short texts stay at the top, level with the tile.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return card;
}

HowItWorksScreen::HowItWorksScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("howItWorksScreen"));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#howItWorksScreen, #pageBody { background: %1; }").arg(ui::colors::kGrey100.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHelpAppBar(this, QStringLiteral("How It Works")));

    auto *column = new HelpPageColumn(1400, 40, 24);
    column->addHeader(QStringLiteral("How Quillora CBT Prep App Works"),
                      QStringLiteral("Three simple steps take you from installing the app to being ready for your exam."));
    // Cards appear in the order they are added, and the number is plain text, so a step that is
    // inserted or moved needs the others renumbered by hand.
    column->content()->addWidget(buildStepCard(
        ui::colors::kDeepPurple,
        QStringLiteral("Your account is created automatically the moment you install the app. Open it and start practising "
                       "right away — no sign-up forms."),
        QStringLiteral("person_add"), QStringLiteral("1"), QStringLiteral("Create Account")));
    column->content()->addWidget(buildStepCard(
        kGreen700,
        QStringLiteral("Select one or more subjects, then choose your target — JAMB, WAEC, NECO, Junior Certificate, or a "
                       "specific class (JSS 1–3). The app pulls the right questions automatically."),
        QStringLiteral("book"), QStringLiteral("2"), QStringLiteral("Pick Subjects & Exam Level")));
    column->content()->addWidget(buildStepCard(
        kAmber700,
        QStringLiteral("Answer in exam mode (timed) or practice mode (untimed). Every session is saved so you can review "
                       "answers, spot weak subjects, and track your progress over time."),
        QStringLiteral("timer"), QStringLiteral("3"), QStringLiteral("Practice & Track")));
    column->content()->addSpacing(8);
    column->content()->addWidget(buildHelpBackButton(this));

    // The stretch of 1 gives the page all the height left under the app bar.
    layout->addWidget(new ui::SideColumnHost(column, 0), 1);
}

} // namespace tavimo::shell
