/*
 * Builds the dashboard's practice card, study tip card and news panel, and opens the screens they
 * lead to. Small helpers make the labels, icon tiles and shadows that these have in common. The
 * cards set their own text once, while they are built. A tap hands a widget of the card or panel
 * to a navigation function, which opens the new screen over the one holding that widget: practice
 * by its route name, a post or the news list by a function that creates the page.
 */
#include "shell/home_cards.h"

#include "community/blog_list_screen.h"
#include "community/blog_post_screen.h"
#include "community/latest_posts_section.h"
#include "ui/material_icons.h"
#include "shell/shell_navigation.h"
#include "shell/shell_style.h"
#include "ui/flow_layout.h"
#include "ui/wrap_label.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavimo::shell {
namespace {

// Makes a wrapping label in the given style. Plain text is set because the study tip's words come
// from the data map: left to itself, a Qt label guesses the format and would draw a value holding
// tags as rich text.
QLabel *text(const QString &value, const QString &style)
{
    auto *label = new ui::WrapLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// Makes a square tile with an icon in its middle. The background goes into the style sheet as
// given, so a caller can pass a colour's name or an rgba() value, as the study tip's bulb does.
QLabel *iconTile(const QString &icon, int box, int iconSize, const QString &background, const QColor &color,
                 int radius)
{
    auto *tile = new QLabel;
    tile->setFixedSize(box, box);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ui::materialPixmap(icon, color, iconSize));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(background).arg(radius));
    return tile;
}

// A widget has one graphics effect at a time, and setGraphicsEffect() deletes the one before it,
// so a second call for the same widget replaces the first shadow. The widget owns the effect.
void addShadow(QWidget *widget, const QColor &color, int blur, int dy)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(color);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    widget->setGraphicsEffect(shadow);
}

} // namespace

CheckBulletRow::CheckBulletRow(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *check = new QLabel;
    check->setPixmap(ui::materialPixmap(QStringLiteral("check"), ui::colors::kGreen, 16));
    // Added without a stretch factor, so the check mark keeps its width while the label takes the
    // rest of the row.
    row->addWidget(check);
    // A bullet wider than a narrow card wraps its words.
    row->addWidget(text(label, QStringLiteral("font-size: 13px; color: %1;").arg(ui::colors::kGrey600.name())), 1);
}

CbtSimulatorCard::CbtSimulatorCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("cbtSimulatorCard"));
    // The object name in the selector limits the rule to the card itself. A QLabel is also a
    // QFrame, so a bare QFrame selector would give the white background and round corners to the
    // labels inside as well.
    setStyleSheet(QStringLiteral("QFrame#cbtSimulatorCard { background: white; border-radius: 20px; }"));
    addShadow(this, QColor(0, 0, 0, 28), 18, 4);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(10);

    auto *title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(iconTile(QStringLiteral("computer"), 40, 22, shade::kDeepPurpleLight.name(), ui::colors::kDeepPurple, 10));
    title->addWidget(text(QStringLiteral("CBT Simulator"),
                          QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name())),
                     1);
    layout->addLayout(title);

    layout->addWidget(text(QStringLiteral("Start a practice session"),
                           QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(ui::colors::kGrey900.name())));
    layout->addWidget(text(QStringLiteral("Pick your subjects, choose a class level, and start when ready."),
                           QStringLiteral("font-size: 13px; color: %1;").arg(ui::colors::kGrey600.name())));

    auto *bullets = new QWidget;
    bullets->setObjectName(QStringLiteral("cbtBullets"));
    // Bullets that do not fit beside each other move to the next line, so a narrow card grows
    // taller instead of cutting them off.
    auto *flow = new ui::FlowLayout(20, 10, bullets);
    for (const char *label : {"Multiple subjects", "Class-specific questions", "Customizable timer", "Instant explanations"})
        flow->addWidget(new CheckBulletRow(QString::fromUtf8(label)));
    layout->addWidget(bullets);
    layout->addSpacing(4);

    auto *start = new QPushButton(QStringLiteral("Start Practice"));
    start->setObjectName(QStringLiteral("startPracticeButton"));
    start->setIcon(ui::materialIcon(QStringLiteral("arrow_forward"), Qt::white, 18));
    start->setCursor(Qt::PointingHandCursor);
    // The hover colour is the same purple with its brightness divided by 1.15, which is what a
    // factor of 115 means to darker(); 100 would leave it unchanged.
    start->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; padding: 12px; "
                                        "font-size: 14px; font-weight: 600; } QPushButton:hover { background: %2; }")
                             .arg(ui::colors::kDeepPurple.name(), ui::colors::kDeepPurple.darker(115).name()));
    connect(start, &QPushButton::clicked, this, [this] { openPracticeSetup(this); });
    layout->addWidget(start);
}

void openPracticeSetup(const QWidget *from)
{
    pushRoute(from, QStringLiteral("/practice-setup"));
}

// `data` is moved into m_data, so the body has to read m_data: the parameter is null by then.
// homeValue() falls back for the title and the description separately, and for both when there is
// no map. The labels take their text once, here, so a tip put into the map later does not reach a
// card already built.
StudyTipCard::StudyTipCard(HomeData data, QWidget *parent) : QFrame(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("studyTipCard"));
    setStyleSheet(QStringLiteral("QFrame#studyTipCard { border-radius: 20px; background: qlineargradient(x1:0, y1:0, "
                                 "x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                      .arg(ui::colors::kDeepPurple.name(), shade::kIndigo.name()));
    addShadow(this, QColor(0x67, 0x3A, 0xB7, 90), 24, 6);

    const QString title = homeValue(m_data, QStringLiteral("study_tip_title"), QString::fromUtf8(kDefaultTitle)).toString();
    const QString description =
        homeValue(m_data, QStringLiteral("study_tip_description"), QString::fromUtf8(kDefaultDescription)).toString();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 20, 16, 20);
    row->setSpacing(12);
    // A radius of 24 on a 48-pixel box makes a circle, and the translucent white lets the gradient
    // show through it.
    auto *bulb = iconTile(QStringLiteral("lightbulb"), 48, 26, QStringLiteral("rgba(255,255,255,0.18)"), Qt::white, 24);
    row->addWidget(bulb, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    // This label and the two below it have a transparent background, so that the card's gradient
    // runs on behind the text.
    column->addWidget(text(QString::fromUtf8("💡 STUDY TIP"),
                           QStringLiteral("background: transparent; font-size: 10px; font-weight: bold; "
                                          "letter-spacing: 1.5px; color: rgba(255,255,255,0.8);")));
    QLabel *titleLabel = text(title, QStringLiteral("background: transparent; font-size: 16px; font-weight: bold; color: white;"));
    titleLabel->setObjectName(QStringLiteral("studyTipTitle"));
    column->addWidget(titleLabel);
    QLabel *textLabel = text(description, QStringLiteral("background: transparent; font-size: 13px; color: white;"));
    textLabel->setObjectName(QStringLiteral("studyTipText"));
    column->addWidget(textLabel);
    row->addLayout(column, 1);
}

// Stacks the heading, a divider, the posts, another divider and the button. Only the scrolling
// posts have a stretch factor, so they take the height left over and the button stays at the
// bottom edge, however many posts there are. The panel's width is fixed, so a wider window gives
// it no extra room.
QWidget *buildNewsPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("newsPanel"));
    panel->setFixedWidth(kSideColumnWidth);
    panel->setStyleSheet(QStringLiteral("QFrame#newsPanel { background: white; border-left: 1px solid %1; }")
                             .arg(ui::colors::kGrey300.name()));
    auto *layout = new QVBoxLayout(panel);
    // The one pixel at the left keeps the heading, dividers and posts off the panel's border line.
    layout->setContentsMargins(1, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 14);
    header->setSpacing(10);
    header->addWidget(iconTile(QStringLiteral("newspaper"), 32, 18, shade::kDeepPurpleLight.name(), ui::colors::kDeepPurple, 8));
    header->addWidget(text(QStringLiteral("Latest Updates"),
                           QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(ui::colors::kGrey900.name())),
                      1);
    layout->addLayout(header);

    // Makes a new line at each call, since one widget cannot stand in two places of a layout.
    auto divider = [] {
        auto *line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(ui::colors::kGrey300.name()));
        return line;
    };
    layout->addWidget(divider());

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("newsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With sideways scrolling off, the posts have to fit the panel's fixed width; what cannot
    // shrink to it would be cut at the edge with no way to reach it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("newsContent"));
    content->setStyleSheet(QStringLiteral("QWidget#newsContent { background: white; }"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(12, 12, 12, 12);
    auto *posts = new community::LatestPostsSection;
    // The function that creates the page keeps its own copy of the post, because the signal only
    // lends a reference that may not outlive the emission. `posts` is also the connection's
    // context, so the connection ends with the section.
    QObject::connect(posts, &community::LatestPostsSection::postOpened, posts, [posts](const community::BlogPost &post) {
        pushPage(posts, QStringLiteral("Post page"), [post] { return new community::LatestPostDetailScreen(post); });
    });
    contentLayout->addWidget(posts);
    // Holds a short list of posts at the top of the scrolling area.
    contentLayout->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    layout->addWidget(divider());
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    auto *viewAll = new QPushButton(QStringLiteral("View All News"));
    viewAll->setObjectName(QStringLiteral("viewAllNewsButton"));
    viewAll->setIcon(ui::materialIcon(QStringLiteral("arrow_forward"), ui::colors::kDeepPurple, 16));
    viewAll->setCursor(Qt::PointingHandCursor);
    viewAll->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                                          "border-radius: 8px; padding: 9px; font-weight: 600; } "
                                          "QPushButton:hover { background: %2; }")
                               .arg(ui::colors::kDeepPurple.name(), shade::kDeepPurpleLight.name()));
    QObject::connect(viewAll, &QPushButton::clicked, viewAll, [viewAll] { openBlogFromNews(viewAll); });
    footer->addWidget(viewAll);
    layout->addLayout(footer);
    return panel;
}

void openBlogFromNews(const QWidget *from)
{
    pushPage(from, QStringLiteral("News"), [] { return new community::BlogScreen; });
}

} // namespace tavimo::shell
