/*
 * Builds the shell's header, side menu and cards from hand-made data, finds their children by
 * object name, clicks them, and reads back texts, signals or the screen on top of the navigator.
 * Tests of one widget alone never show it, while those that need navigation or a real layout put
 * it in Window, whose routes lead to plain labels named after the route. Object names and wording
 * are therefore pinned here, and renaming one in a view means renaming it in these tests too. The
 * side menu test also replaces the shared connectivity object and clears it again at its end.
 */
#include "community/blog_list_screen.h"
#include "community/discover_groups_page.h"
#include "practice/practice_setup_screen.h"
#include "questions/question_bank_screen.h"
#include "questions/study_materials_screen.h"
#include "results/results_history_screen.h"
#include "shell/groups_card.h"
#include "shell/home_cards.h"
#include "shell/navigation_header.h"
#include "shell/side_menu.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"

#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::shell;

namespace {

// A window whose navigator shows `screen` over nothing, with stand-in screens
// for the routes the views open by name.
struct Window {
    // Owns the navigator and its screens once setCentralWidget has run: that call reparents the
    // navigator, so destroying the window deletes it. Callers pass screens made with new and must
    // not delete them.
    QMainWindow window;
    ui::Navigator *nav = new ui::Navigator;
    Window(QWidget *screen, QStringList routes = {}, int width = 1280, int height = 800)
    {
        // The factories run long after the loop has ended, so each one captures its own copy of
        // the route text.
        ui::Navigator::Routes table;
        for (const QString &route : routes)
            table.insert(route, [route](const QVariant &) -> QWidget * {
                auto *page = new QLabel(route);
                // The route doubles as the object name, which is what lets topName() tell which
                // page was opened.
                page->setObjectName(route);
                return page;
            });
        // Routes go in before the screen is pushed, so a route is already known whenever that
        // screen asks for it.
        nav->setRoutes(table);
        nav->push(screen);
        window.setCentralWidget(nav);
        window.resize(width, height);
        window.show();
    }
    QString topName() const { return nav->top()->objectName(); }
};

// Tells a missing field from a null one: Undefined leaves the key out of the map, while
// QJsonValue::Null puts the key in with a null value. Both shapes have to be accepted by the card.
QJsonObject group(qint64 id, const QJsonValue &name, const QJsonValue &count = QJsonValue::Undefined)
{
    QJsonObject g{{"id", id}};
    if (!name.isUndefined())
        g.insert("name", name);
    if (!count.isUndefined())
        g.insert("participants_count", count);
    return g;
}

// Labels come first and push buttons after them, each in the order findChildren gives. A label
// with a "fullText" property is read through it, because its text() may hold a shortened form that
// depends on the width.
QStringList texts(const QWidget *root, const QString &objectName)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>(objectName))
        out << (l->property("fullText").isValid() ? l->property("fullText").toString() : l->text());
    for (const QPushButton *b : root->findChildren<QPushButton *>(objectName))
        out << b->text();
    return out;
}

} // namespace

class TestShellViews : public QObject {
    Q_OBJECT

private slots:
    void groupInitialsFollowTheWords_data()
    {
        // The first letters of at most two words count, in capitals, and blanks around words are
        // skipped: "jamb maths squad" gives "JM" and " chemistry" gives "C". A name without any
        // word gives "?" rather than an empty avatar.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "Physics Club" << "PC";
        QTest::newRow("third word ignored") << "jamb maths squad" << "JM";
        QTest::newRow("one word") << "biology" << "B";
        QTest::newRow("unnamed") << "Unnamed Group" << "UG";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("leading blank") << " chemistry" << "C";
        QTest::newRow("only blanks") << "  " << "?";
    }
    void groupInitialsFollowTheWords()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(groupInitials(name), initials);
    }

    void groupAvatarColourIsFixedPerName()
    {
        // Fixed values: the same in every run and on every machine.
        QCOMPARE(groupAvatarColor(""), QColor(103, 58, 183));
        QCOMPARE(groupAvatarColor("a"), QColor(33, 150, 243));       // 97 % 8 = 1
        QCOMPARE(groupAvatarColor("Physics Club"), groupAvatarColor(QStringLiteral("Physics Club")));
        // Collects the distinct colours of eight names. More than two are required, so a function
        // that gave nearly every name the same colour would not pass, while chance collisions are
        // still allowed.
        QSet<QRgb> seen;
        for (const char *name : {"Physics Club", "Biology", "JAMB 2026", "Chemistry Lab", "Maths", "English", "Arts", "Geo"})
            seen.insert(groupAvatarColor(name).rgb());
        QVERIFY(seen.size() > 2);
    }

    void groupsCardShowsFirstThreeWithMarks()
    {
        GroupsCard card;
        // Backend ids may pass the 32-bit range; the join must carry them whole.
        QList<GroupMap> groups{group(4000000001, "Physics Club", 12), group(2, QJsonValue::Null, 1), group(3, "biology"),
                               group(4, "Fourth"), group(5, "Fifth")};
        // The second argument marks joined groups by their id written as text. Group 5 is marked
        // as well but lies beyond the three rows shown, so its mark must not appear anywhere.
        card.setGroups(groups, {{"2", true}, {"5", true}}, false);
        QCOMPARE(texts(&card, "groupName"), (QStringList{"Physics Club", "Unnamed Group", "biology"}));
        // The second group has the singular form for a count of 1, and the third has no
        // participants_count at all, which reads as 0.
        QCOMPARE(texts(&card, "groupMembers"), (QStringList{"12 members", "1 member", "0 members"}));
        QCOMPARE(texts(&card, "groupAvatar"), (QStringList{"PC", "UG", "B"}));
        QCOMPARE(texts(&card, "groupActionButton"), (QStringList{"Join", "Joined", "Join"}));
        QCOMPARE(texts(&card, "supportChatButton"), QStringList{"Message"});
        QCOMPARE(texts(&card, "supportSubtitle"), QStringList{"Talk to our support team"});
        // isHidden() asks whether the badge itself was hidden. isVisible() would be false for
        // every child here, since the card is never shown.
        QVERIFY(card.findChild<QLabel *>("supportAvailableBadge")->isHidden());

        QList<qint64> joins;
        int chats = 0;
        connect(&card, &GroupsCard::joinRequested, this, [&](qint64 id) { joins << id; });
        connect(&card, &GroupsCard::groupChatRequested, this, [&] { ++chats; });
        const auto buttons = card.findChildren<QPushButton *>("groupActionButton");
        // The first button belongs to a group not yet joined and must ask to join, while the
        // second belongs to a joined group and must ask for its chat instead.
        buttons[0]->click();
        buttons[1]->click();
        // 4000000001 is above 2147483647, the largest signed 32-bit value. Passed through an int
        // on the way it would arrive as -294967295.
        QCOMPARE(joins, QList<qint64>{4000000001});
        QCOMPARE(chats, 1);
    }

    void groupsCardCannotJoinAGroupWithoutAWholeNumberId()
    {
        GroupsCard card;
        // Three ids that are no whole number: the text "102", none at all, and 2.5. None may be
        // converted or rounded, since the join would then name another group.
        card.setGroups({GroupMap{{"id", "102"}, {"name", "Text id"}}, GroupMap{{"name", "No id"}},
                        GroupMap{{"id", 2.5}, {"name", "Fraction"}}},
                       {}, false);
        QList<qint64> joins;
        connect(&card, &GroupsCard::joinRequested, this, [&](qint64 id) { joins << id; });
        for (QPushButton *join : card.findChildren<QPushButton *>("groupActionButton")) {
            QCOMPARE(join->text(), QString("Join"));
            QVERIFY(!join->isEnabled());
            // click() on a disabled button does nothing, so the empty list below shows that no
            // other path emits the signal either.
            join->click();
        }
        QVERIFY(joins.isEmpty());
    }

    void groupsCardLoadingEmptyAndSupport()
    {
        GroupsCard card;
        // A card that has not been given groups yet counts as loading, which is different from one
        // given an empty list.
        QVERIFY(card.findChild<QWidget *>("groupsSpinner"));
        card.setGroups({}, {{"support", true}}, false);
        // No event loop runs between the calls of this test, so widgets handed to deleteLater()
        // would still be found as children. Delivering the deferred deletes here removes them
        // before the spinner is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!card.findChild<QWidget *>("groupsSpinner"));
        QVERIFY(card.findChild<QWidget *>("noGroups"));
        QCOMPARE(texts(&card, "supportChatButton"), QStringList{"Chat"});
        QCOMPARE(texts(&card, "supportSubtitle"), QStringList{"Get help anytime"});
        QVERIFY(!card.findChild<QLabel *>("supportAvailableBadge")->isHidden());
    }

    // Rows run along the edges of the badge: nothing for zero or less, the plain number up to 99,
    // and "99+" from 100 on. The invalid QVariant stands for a map without the key.
    void badgeCounts_data()
    {
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("missing") << QVariant() << "";
        QTest::newRow("zero") << QVariant(0) << "";
        QTest::newRow("negative") << QVariant(-3) << "";
        QTest::newRow("five") << QVariant(5) << "5";
        QTest::newRow("99") << QVariant(99) << "99";
        QTest::newRow("100") << QVariant(100) << "99+";
        QTest::newRow("2000") << QVariant(2000) << "99+";
    }
    void badgeCounts()
    {
        QFETCH(QVariant, count);
        QFETCH(QString, badge);
        HomeData data = makeHomeData();
        // The missing row must leave the key out altogether, since inserting an invalid value
        // would test a different case.
        if (count.isValid())
            data->insert("notification_count", count);
        NavigationHeader header(data);
        auto *button = header.findChild<QWidget *>("headerNotificationsButton");
        QVERIFY(button);
        auto *label = button->findChild<QLabel *>("badge");
        // Without a badge there is no label to find, and the null QString used then compares equal
        // to the empty text of the row.
        QCOMPARE(label ? label->text() : QString(), badge);
        QVERIFY(!header.findChild<QWidget *>("headerChatsButton")->findChild<QLabel *>("badge"));
    }

    void headerChipFollowsSignInAndKeepsItsMap()
    {
        HomeData data = makeHomeData();
        NavigationHeader header(data);
        QVERIFY(header.findChild<QWidget *>("headerGreetingChip")->isHidden());
        QCOMPARE(header.height(), 70);

        // The same map changed in place does not reload the header.
        data->insert("is_authenticated", true);
        data->insert("username", "Ada");
        // HomeData is shared by pointer, so this passes the very map the header already has, now
        // with other contents.
        header.setHomeData(data);
        QVERIFY(!header.authenticated());
        // Another map does; only the boolean true counts as signed in.
        HomeData other = makeHomeData();
        other->insert("is_authenticated", true);
        other->insert("username", "Ada");
        header.setHomeData(other);
        QVERIFY(header.authenticated());
        QCOMPARE(header.findChild<ui::ElidedLabel *>("headerGreetingName")->text(), QString("Ada"));
        HomeData textual = makeHomeData();
        textual->insert("is_authenticated", "true");
        header.setHomeData(textual);
        QVERIFY(!header.authenticated());
    }

    void headerButtonsOpenTheirRoutes()
    {
        auto *header = new NavigationHeader(makeHomeData());
        Window w(header, {"/notifications", "/chat", "/account", "/home"});
        for (const auto &[button, route] :
             std::initializer_list<std::pair<const char *, const char *>>{{"headerNotificationsButton", "/notifications"},
                                                                        {"headerChatsButton", "/chat"},
                                                                        {"headerAccountButton", "/account"}}) {
            header->findChild<QWidget *>(button)->findChild<QToolButton *>()->click();
            QCOMPARE(w.topName(), QString(route));
            // Going back puts the header on top again, ready for the next button.
            w.nav->pop();
        }
        // The logo goes last because it replaces the stack instead of adding to it: the depth
        // stays 1 with "/home" on top, so the header is no longer a screen to click on.
        header->findChild<QToolButton *>("headerLogo")->click();
        QCOMPARE(w.nav->depth(), 1);
        QCOMPARE(w.topName(), QString("/home"));
    }

    void sideMenuOpensPagesAndHomeNothing()
    {
        // Locals are destroyed in reverse order, so the environment and the log capture declared
        // here outlive the window and the screens in it.
        test::TestEnv env;
        test::LogCapture log;
        QWidget *menu = buildSidebar();
        Window w(menu, {"/practice-setup", "/results", "/faq", "/contact-support", "/how-it-works", "/account"});
        menu->findChild<QPushButton *>("sidebarHome")->click();
        QCOMPARE(w.nav->depth(), 1);
        for (const auto &[entry, route] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"sidebarAccount", "/account"}, {"sidebarFaq", "/faq"}, {"sidebarSupport", "/contact-support"},
                 {"sidebarHowItWorks", "/how-it-works"}}) {
            menu->findChild<QPushButton *>(entry)->click();
            QCOMPARE(w.topName(), QString(route));
            w.nav->pop();
        }
        // The results history is built here, not through its route.
        menu->findChild<QPushButton *>("sidebarResults")->click();
        // "/results" and "/practice-setup" are in the route table too, but they lead to labels.
        // The cast gives null for a label, so these checks fail if the menu goes through the
        // route.
        QVERIFY(qobject_cast<results::ResultsHistoryScreen *>(w.nav->top()));
        w.nav->pop();
        menu->findChild<QPushButton *>("sidebarCbtSimulator")->click();
        QVERIFY(qobject_cast<practice::PracticeSetupScreen *>(w.nav->top()));
        w.nav->pop();
        menu->findChild<QPushButton *>("sidebarPastQuestions")->click();
        QVERIFY(qobject_cast<questions::QuestionBankScreen *>(w.nav->top()));
        w.nav->pop();
        // Offline, the blog list and the study groups ask no backend.
        auto net = std::make_shared<test::FakeConnectivity>();
        net->kinds = {QStringLiteral("none")};
        // Set before the clicks, so that the screens find no network from the moment they are
        // built.
        account::setConnectivity(net);
        menu->findChild<QPushButton *>("sidebarStudyMaterials")->click();
        QVERIFY(qobject_cast<questions::StudyMaterialsScreen *>(w.nav->top()));
        w.nav->pop();
        menu->findChild<QPushButton *>("sidebarStudyGroups")->click();
        QVERIFY(qobject_cast<community::DiscoverGroups *>(w.nav->top()));
        // The screen learns that it is offline only once the event loop runs, hence a check that
        // keeps trying.
        QTRY_VERIFY(qobject_cast<community::DiscoverGroups *>(w.nav->top())->isOffline());
        w.nav->pop();
        menu->findChild<QPushButton *>("sidebarNews")->click();
        QVERIFY(qobject_cast<community::BlogScreen *>(w.nav->top()));
        QTRY_VERIFY(qobject_cast<community::BlogScreen *>(w.nav->top())->isOffline());
        w.nav->pop();
        // The connectivity is shared beyond this test, so the fake is taken out before later tests
        // build their screens.
        account::setConnectivity(nullptr);
        QStringList labels;
        for (const QPushButton *b : menu->findChildren<QPushButton *>())
            labels << b->text();
        QCOMPARE(labels, (QStringList{"Home", "News", "CBT Simulator", "Past Questions", "CBT Practice Results",
                                      "Study Groups", "Study Materials", "Account", "FAQ", "Support", "How It Works"}));
        QCOMPARE(menu->width(), 260);
    }

    void cardsDefaultsAndStartPractice()
    {
        StudyTipCard tip(makeHomeData());
        QCOMPARE(tip.findChild<QLabel *>("studyTipTitle")->text(), QString("Active Recall Works Best"));
        QCOMPARE(tip.findChild<QLabel *>("studyTipText")->text(),
                 QString("Test yourself instead of just reading notes. This improves long-term retention by 50%."));
        HomeData custom = makeHomeData();
        custom->insert("study_tip_title", "Sleep well");
        // The key is present but holds no value. The description must then fall back to its
        // default while the title beside it keeps the custom text, so each field falls back by
        // itself.
        custom->insert("study_tip_description", QVariant());
        StudyTipCard tip2(custom);
        QCOMPARE(tip2.findChild<QLabel *>("studyTipTitle")->text(), QString("Sleep well"));
        QVERIFY(tip2.findChild<QLabel *>("studyTipText")->text().startsWith("Test yourself"));

        auto *card = new CbtSimulatorCard;
        Window w(card, {"/practice-setup"}, 400, 600);
        card->findChild<QPushButton *>("startPracticeButton")->click();
        QCOMPARE(w.topName(), QString("/practice-setup"));
    }

    void bulletsWrapInANarrowCard()
    {
        auto *card = new CbtSimulatorCard;
        Window w(card, {}, 320, 700);
        // Gives the layout time to settle, since the positions and widths below mean nothing
        // before it has run.
        QTest::qWait(20);
        const auto bullets = card->findChildren<CheckBulletRow *>();
        QCOMPARE(bullets.size(), 4);
        // A lower position for the last bullet shows that the rows broke onto further lines at a
        // width of 320.
        QVERIFY(bullets.last()->y() > bullets.first()->y());
        auto *start = card->findChild<QPushButton *>("startPracticeButton");
        QVERIFY(start->width() > card->width() - 60);
    }
};

QTEST_MAIN(TestShellViews)
#include "tst_shell_views.moc"
