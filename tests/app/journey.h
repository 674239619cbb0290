#pragma once

// The real application window on a store and a backend of a learner's
// making, shared by the tests that walk its screens.

#include "account/device_identity.h"
#include "account/splash_screen.h"
#include "app/app_root.h"
#include "database/app_database.h"
#include "platform/url_launcher.h"
#include "questions/full_download.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace tavimo::test {

// The longest name the backend takes for a learner, a group or a subject.
inline constexpr int kLongestName = 255;

// The real window, from the start-up gate to the dashboard, against the fake
// backend.
struct Journey {
    test::TestEnv env;
    QTemporaryDir prefs;
    test::FakeBackend backend;
    std::shared_ptr<test::FakeConnectivity> net = std::make_shared<test::FakeConnectivity>();
    QPointer<app::AppRoot> root;
    QWidget *home = nullptr;

    // `filled`: the store and the backend as a learner's are after months of
    // use (see fill()); otherwise a first start.
    explicit Journey(QSize size = QSize(1366, 768), bool filled = false)
    {
        account::setPreferencesFile(prefs.filePath("preferences.ini"));
        if (!test::pointApiAt(prefs.path(), backend.baseUrl()))
            qFatal("the fake backend's address could not be set");
        const QJsonObject empty{{"success", true}, {"data", QJsonArray()}};
        for (const char *route : {"/v1/conversations", "/v1/groups/available", "/v1/notifications"})
            backend.on("GET", QString::fromLatin1(route), test::FakeBackend::json(200, empty));
        account::setConnectivity(net);
        if (filled)
            fill();
        // On a first start the gate starts offline and makes the local
        // account; the screens then find the connection back and ask the
        // fake backend. A filled store's account is there already, and the
        // window opens online.
        if (!filled)
            net->kinds = {"none"};
        account::SplashScreen::setTimeScale(0.05);
        root = new app::AppRoot;
        root->resize(size);
        root->show();
    }
    ~Journey()
    {
        delete root;
        account::SplashScreen::setTimeScale(1.0);
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
        setUrlLauncher(nullptr);
    }
    // Waits for the dashboard; false when it never came.
    bool reachHome()
    {
        if (!QTest::qWaitFor([this] { return root->navigator()->top()->objectName() == QLatin1String("homeScreen"); },
                             5000))
            return false;
        home = root->navigator()->top();
        net->kinds = {"wifi"};
        env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok"));
        return true;
    }
    // Presses the dashboard's control named `control` (a header button stands
    // in a holder with its badge) and answers the screen it opened.
    QWidget *open(const QString &control)
    {
        QWidget *holder = home->findChild<QWidget *>(control);
        if (!holder || !holder->isVisibleTo(home))
            return nullptr;
        auto *button = qobject_cast<QAbstractButton *>(holder);
        if (!button)
            button = holder->findChild<QAbstractButton *>();
        if (!button)
            return nullptr;
        button->click();
        if (!QTest::qWaitFor([this] { return root->navigator()->depth() == 2; }, 5000))
            return nullptr;
        return root->navigator()->top();
    }
    ui::SnackBarHost *snacks() const { return root->findChild<ui::SnackBarHost *>(); }

    // A learner's store after months of use, made before the window opens:
    // a bank downloaded from the backend whose subjects carry the longest
    // names it takes, the account under the longest user name, and a few
    // dozen sessions over several subjects, one of them still running; then
    // the backend's side: joined groups, unread notifications, news.
    void fill()
    {
        net->kinds = {"wifi"};
        env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok"));
        QJsonArray subjects;
        QJsonArray questions;
        for (int s = 1; s <= kSubjects; ++s) {
            subjects << QJsonObject{{"id", s}, {"uuid", QStringLiteral("s-%1").arg(s)}, {"name", subjectName(s)},
                                    {"code", QStringLiteral("S%1").arg(s)}, {"sort_order", s}};
            for (int q = 0; q < kQuestionsPerSubject; ++q) {
                const int id = s * 100 + q;
                questions << QJsonObject{{"id", id}, {"uuid", QStringLiteral("q-%1").arg(id)}, {"subject_id", s},
                                         {"class_level", "ss3"}, {"exam_category", "waec"}, {"exam_year", 2015 + q % 8},
                                         {"question_text", QStringLiteral("Which of these statements about item %1 is true?").arg(id)},
                                         {"option_a", "The first"}, {"option_b", "The second"}, {"option_c", "The third"},
                                         {"option_d", "The fourth"}, {"correct_option", "B"},
                                         {"explanation", "Because the second holds for every case given."}};
            }
        }
        const QJsonObject bank{{"success", true},
                               {"data", QJsonObject{{"subjects", subjects}, {"questions", questions}}},
                               {"stats", QJsonObject{{"subjects", subjects.size()}, {"questions", questions.size()}}}};
        backend.on("POST", "/v1/sync/download-full", test::FakeBackend::json(200, bank));
        const questions::DownloadResult downloaded = test::await(questions::downloadFullDatabase());
        if (!downloaded.success)
            qFatal("the bank could not be downloaded: %s", qPrintable(downloaded.message));

        const auto device = test::await(account::getDeviceId());
        if (!device)
            qFatal("no device id: %s", qPrintable(device.error()));
        run(QStringLiteral("INSERT INTO users (username, name, email, device_id, is_online, synced) VALUES (?, ?, ?, ?, 0, 1)"),
            {longName(QStringLiteral("learner0ccc"), false), longName(QStringLiteral("Learner"), true),
             QStringLiteral("learner@example.com"), *device});
        // A few dozen sessions, each over one subject, rotating over them,
        // right answers varying; the last one still running.
        for (int n = 0; n < kSessions; ++n) {
            const int subject = n % kSubjects + 1;
            const bool running = n == kSessions - 1;
            const int setup = 1000 + n;
            run(QStringLiteral("INSERT INTO practice_setups (id, class_level, exam_category, num_questions, hours, minutes) "
                               "VALUES (?, 'ss3', 'waec', 10, 0, 30)"),
                {setup});
            run(QStringLiteral("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, ?)"), {setup, subject});
            const int session = 2000 + n;
            run(QStringLiteral("INSERT INTO practice_sessions (id, setup_id, started_at, submitted_at, score, total_questions, status) "
                               "VALUES (?, ?, ?, ?, ?, 10, ?)"),
                {session, setup, QStringLiteral("2026-%1-%2T09:00:00").arg(1 + n / 6, 2, 10, QLatin1Char('0')).arg(1 + n % 28, 2, 10, QLatin1Char('0')),
                 running ? QVariant() : QVariant(QStringLiteral("2026-06-01T10:00:00")), running ? QVariant() : QVariant((n * 7) % 11),
                 running ? QStringLiteral("in_progress") : QStringLiteral("completed")});
            const int answered = running ? 4 : 10;
            for (int q = 0; q < answered; ++q) {
                const bool right = (q * 3 + n * subject) % 10 < 3 + subject;
                run(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                                   "VALUES (?, ?, ?, ?)"),
                    {session, subject * 100 + q, right ? QStringLiteral("B") : QStringLiteral("A"), right ? 1 : 0});
            }
        }

        const auto ok = [](const QJsonValue &data) { return test::FakeBackend::json(200, QJsonObject{{"success", true}, {"data", data}}); };
        QJsonArray groups;
        QJsonArray conversations{QJsonObject{{"id", 90}, {"name", "Support Team"}, {"is_group", false},
                                             {"last_message", "How can we help?"}, {"unread_count", 1}}};
        for (int g = 1; g <= 5; ++g) {
            const QString name = longName(QStringLiteral("Group %1 ").arg(g), g != 2);
            groups << QJsonObject{{"id", g}, {"name", name}, {"description", longName(QStringLiteral("About "), true)},
                                  {"participants_count", 100 * g + 7}};
            if (g <= 2)
                conversations << QJsonObject{{"id", g}, {"name", name}, {"is_group", true}, {"last_message", longName(QStringLiteral("Said "), true)},
                                             {"last_message_time", "2026-06-14T09:05:00"}, {"unread_count", 120}};
        }
        backend.on("GET", "/v1/groups/available", ok(groups));
        backend.on("GET", "/v1/conversations", ok(conversations));
        QJsonArray notes;
        for (int i = 1; i <= 12; ++i)
            notes << QJsonObject{{"id", i}, {"title", longName(QStringLiteral("Reminder %1 ").arg(i), i % 2)},
                                 {"message", longName(QStringLiteral("Keep going "), true)}, {"type", "practice"}, {"isRead", i > 8}};
        backend.on("GET", "/v1/notifications", ok(notes));
        QJsonArray posts;
        for (int i = 1; i <= 6; ++i)
            posts << QJsonObject{{"id", i}, {"title", longName(QStringLiteral("Post %1 ").arg(i), i % 2)},
                                 {"excerpt", longName(QStringLiteral("Excerpt "), true)}, {"category", "study_tips"},
                                 {"published_at", "2026-06-15T08:00:00"}};
        backend.on("GET", "/v1/blog/posts", test::FakeBackend::json(200, QJsonObject{{"data", posts}, {"current_page", 1}, {"last_page", 1}}));
        backend.on("GET", "/v1/blog/categories", test::FakeBackend::json(200, QJsonArray{"study_tips", "exam_news"}));
    }

    static constexpr int kSubjects = 6;
    static constexpr int kQuestionsPerSubject = 12;
    static constexpr int kSessions = 36;

    // The longest name the backend takes: `start` and then words, or one
    // unbroken word, up to kLongestName characters.
    static QString longName(const QString &start, bool words)
    {
        QString name = start;
        const QString filler = words ? QStringLiteral("Comprehensive revision and practice ") : QStringLiteral("abcdefghij");
        while (name.size() < kLongestName)
            name += filler;
        return name.left(kLongestName).trimmed();
    }
    static QString subjectName(int s)
    {
        return longName(QStringLiteral("Subject %1 ").arg(s), s != 3);
    }
    // Three JSS 1 questions of the first subject, enough for a short session.
    static bool addJss1Questions()
    {
        return bool(test::await(db::AppDatabase::rawExecute(
            "INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, question_text, option_a, "
            "option_b, option_c, option_d, correct_option) "
            "SELECT 'journey-' || n.k, s.id, 'jss1', 'junior_certificate', 'Which of these is ' || n.k || '?', 'a', 'b', "
            "'c', 'd', 'B' FROM (SELECT id FROM subjects ORDER BY sort_order, id LIMIT 1) s, "
            "(SELECT 1 AS k UNION SELECT 2 UNION SELECT 3) n")));
    }
    static void run(const QString &sql, const QVariantList &params = {})
    {
        if (!test::await(db::AppDatabase::rawExecute(sql, params)))
            qFatal("could not fill the store: %s", qPrintable(sql));
    }
    // Something on every screen that loads from the backend: news, a
    // conversation, a study group and an unread notification.
    void withContent()
    {
        const auto ok = [](const QJsonValue &data) { return test::FakeBackend::json(200, QJsonObject{{"success", true}, {"data", data}}); };
        QJsonArray posts;
        for (int i = 1; i <= 3; ++i)
            posts << QJsonObject{{"id", i},
                                 {"title", QStringLiteral("How to prepare for the examination, part %1").arg(i)},
                                 {"excerpt", "A short plan for the last weeks before the examination."},
                                 {"category", "study_tips"},
                                 {"published_at", "2026-06-15T08:00:00"}};
        backend.on("GET", "/v1/blog/posts", test::FakeBackend::json(200, QJsonObject{{"data", posts}, {"current_page", 1}, {"last_page", 1}}));
        backend.on("GET", "/v1/blog/categories", test::FakeBackend::json(200, QJsonArray{"study_tips", "exam_news"}));
        const QJsonObject group{{"id", 3}, {"name", "Mathematics study group"}, {"description", "Past questions, worked through together"},
                                {"participants_count", 12}};
        backend.on("GET", "/v1/groups/available", ok(QJsonArray{group}));
        backend.on("GET", "/v1/conversations", ok(QJsonArray{QJsonObject{{"id", 3}, {"name", "Mathematics study group"}, {"is_group", true},
                                                                         {"last_message", "See you at four"},
                                                                         {"last_message_time", "2026-06-14T09:05:00"},
                                                                         {"unread_count", 2}}}));
        backend.on("GET", "/v1/notifications", ok(QJsonArray{QJsonObject{{"id", 1}, {"title", "Practice reminder"}, {"message", "Keep your streak going today."},
                                                                         {"type", "practice"}, {"isRead", false}}}));
    }
};

} // namespace tavimo::test
