/*
 * Builds the dashboard's left column: a title that stays put, above a scroll area that holds the
 * rows. buildSidebar describes most rows as an Entry; its local `add` makes a button of it through
 * buildSidebarItem and has the click call pushPageOrRoute, which chooses between the page's
 * builder and the named route. Everything goes into one vertical layout, so the order of the calls
 * is the order on screen.
 */
#include "shell/side_menu.h"

#include "community/blog_list_screen.h"
#include "community/discover_groups_page.h"
#include "practice/practice_setup_screen.h"
#include "questions/question_bank_screen.h"
#include "questions/study_materials_screen.h"
#include "results/results_history_screen.h"
#include "shell/shell_navigation.h"
#include "shell/shell_style.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavimo::shell {
namespace {

// The title becomes part of the object name ("ACCOUNT" gives "sidebarSectionACCOUNT"), so two
// sections with the same title would share one name.
QLabel *sectionTitle(const QString &title)
{
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("sidebarSection") + title);
    label->setContentsMargins(20, 0, 20, 0);
    label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; letter-spacing: 1.2px; color: %1;")
                             .arg(ui::colors::kGrey600.name()));
    return label;
}

// The line is 1 pixel high in a box of 32, which leaves about 15 pixels free above and below it.
QWidget *divider()
{
    auto *box = new QWidget;
    box->setFixedHeight(32);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 0, 20, 0);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ui::colors::kGrey300.name()));
    layout->addWidget(line);
    return box;
}

// Screens of the menu; an empty builder means the page is not part of the
// application yet, and the route of the same screen, if any, stands in.
struct Entry {
    const char *icon; // a Material icon name
    // UTF-8 text; it is also what the log names when the click finds no page to open.
    const char *label;
    const char *objectName;
    const char *route; // the named route that builds the same screen, or ""
    PageBuilder build;
};

} // namespace

// The look is settled once, here: icon, colours and weight are worked out from `selected`, and the
// style sheet does not refer to the property, so changing the property later does not restyle the
// row.
QPushButton *buildSidebarItem(const QString &icon, const QString &label, std::function<void()> onTap, bool selected)
{
    auto *item = new QPushButton(label);
    item->setCheckable(false);
    item->setCursor(Qt::PointingHandCursor);
    item->setIconSize(QSize(20, 20));
    item->setIcon(ui::materialIcon(icon, selected ? ui::colors::kDeepPurple : ui::colors::kGrey700, 20));
    item->setProperty("selected", selected);
    item->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; margin: 2px 12px; "
                                       "border-radius: 10px; font-size: 14px; background: %1; color: %2; font-weight: %3; } "
                                       "QPushButton:hover { background: %4; }")
                            .arg(selected ? shade::kDeepPurpleLight.name() : QStringLiteral("transparent"),
                                 selected ? ui::colors::kDeepPurple.name() : ui::colors::kGrey900.name(),
                                 selected ? QStringLiteral("600") : QStringLiteral("500"),
                                 selected ? shade::kDeepPurpleLight.name() : ui::colors::kGrey100.name()));
    // An empty handler is not connected, since calling it on a click would throw. The button is
    // also the connection's context, so the handler goes when the button does.
    if (onTap)
        QObject::connect(item, &QPushButton::clicked, item, std::move(onTap));
    return item;
}

// The column is returned without a parent; it belongs to the caller until a layout or a parent
// widget takes it.
QWidget *buildSidebar()
{
    auto *menu = new QFrame;
    menu->setObjectName(QStringLiteral("sidebar"));
    menu->setFixedWidth(kSideColumnWidth);
    menu->setStyleSheet(QStringLiteral("QFrame#sidebar { background: white; }"));
    auto *outer = new QVBoxLayout(menu);
    outer->setContentsMargins(0, 20, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(sectionTitle(QStringLiteral("MENU")));
    outer->addSpacing(12);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    // The content follows the width of the viewport, so the rows fill the column; with the
    // horizontal bar off, anything wider is cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sidebarContent"));
    // The selector names this one widget; a bare background rule would pass down to the rows as
    // well.
    content->setStyleSheet(QStringLiteral("QWidget#sidebarContent { background: white; }"));
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 12);
    list->setSpacing(0);

    // Becomes null once the column is destroyed, so a click handler never hands on a dangling
    // widget.
    QPointer<QWidget> anchor(menu);
    // `list` can be captured by reference because `add` is used only while this function runs. The
    // click handler lives on after it and therefore keeps its own copies of the label, the route
    // and the builder.
    auto add = [&list, anchor](const Entry &entry) {
        const QString label = QString::fromUtf8(entry.label);
        const QString route = QString::fromUtf8(entry.route);
        PageBuilder build = entry.build;
        QPushButton *item = buildSidebarItem(QString::fromUtf8(entry.icon), label, [anchor, label, route, build] {
            if (anchor)
                pushPageOrRoute(anchor, label, build, route);
        });
        item->setObjectName(QString::fromUtf8(entry.objectName));
        list->addWidget(item);
    };

    // Home is where the menu stands, so it is always the selected entry.
    QPushButton *home = buildSidebarItem(QStringLiteral("outlined/home"), QStringLiteral("Home"), {}, true);
    home->setObjectName(QStringLiteral("sidebarHome"));
    // Added without `add`, because it has no handler: a click on it opens nothing.
    list->addWidget(home);
    add({"article", "News", "sidebarNews", "", [] { return new community::BlogScreen; }});
    // Where a builder is given, the route is not consulted: this row builds PracticeSetupScreen
    // itself although it also names "/practice-setup".
    add({"computer", "CBT Simulator", "sidebarCbtSimulator", "/practice-setup",
         [] { return new practice::PracticeSetupScreen; }});
    add({"book", "Past Questions", "sidebarPastQuestions", "", [] { return new questions::QuestionBankScreen; }});
    add({"assignment_turned_in", "CBT Practice Results", "sidebarResults", "/results",
         [] { return new results::ResultsHistoryScreen; }});
    add({"group", "Study Groups", "sidebarStudyGroups", "", [] { return new community::DiscoverGroups; }});
    list->addWidget(divider());
    list->addWidget(sectionTitle(QStringLiteral("ACCOUNT")));
    list->addSpacing(8);
    add({"download", "Study Materials", "sidebarStudyMaterials", "", [] { return new questions::StudyMaterialsScreen; }});
    // No builder here, so the click pushes "/account" if the navigator has that route; otherwise
    // "Account" is logged as not available.
    add({"person", "Account", "sidebarAccount", "/account", {}});
    list->addWidget(divider());
    list->addWidget(sectionTitle(QStringLiteral("SUPPORT")));
    list->addSpacing(8);
    add({"help_outline", "FAQ", "sidebarFaq", "/faq", {}});
    add({"headset_mic", "Support", "sidebarSupport", "/contact-support", {}});
    add({"outlined/info", "How It Works", "sidebarHowItWorks", "/how-it-works", {}});
    // Takes up the spare height, so that in a tall window the rows stay together at the top.
    list->addStretch();

    // The scroll area takes ownership of the content. Qt wants the content's layout in place
    // before this call.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return menu;
}

} // namespace tavimo::shell
