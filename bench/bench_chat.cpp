// The chat with long lists: 5,000 conversations and one conversation of
// 10,000 messages, one of them 1 MB, against the fake backend. Prints how
// long a conversation takes to its first painted bubble, and the longest
// stretch the window thread is held by a search keystroke and by a send
// (its pending bubble and its stored answer). The fake backend answers from
// a thread of its own, as a remote server would, so that the figures are the
// application's own work and not the server's.
// Run: QT_QPA_PLATFORM=offscreen bench_chat
#include "community/chat_list_screen.h"
#include "community/chat_window.h"
#include "community/community_world.h"
#include "database/app_database.h"
#include "ui/keyboard_convention.h"
#include "ui/lazy_column.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <cstdio>

using namespace tavimo;
using namespace tavimo::test;

namespace {

constexpr int kConversations = 5000;
constexpr int kMessages = 10000;
constexpr int kHugeMessage = 5000;

// The longest time the window thread spent on one event (an input, a
// timer, a network answer, a paint) before it could look at the next.
class MeteredApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // The fake server's thread delivers its own events through here too.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        m_longest = qMax(m_longest, clock.nsecsElapsed() / 1e6);
        return handled;
    }
    void restart() { m_longest = 0; }
    double longest() const { return m_longest; }

private:
    int m_depth = 0;
    double m_longest = 0;
};

QJsonArray conversations()
{
    const QStringList words{"Maths", "Physics", "Chemistry", "Biology", "English", "Economics", "Government", "Literature"};
    QJsonArray list;
    for (int i = 1; i <= kConversations; ++i) {
        list << QJsonObject{{"id", i},
                            {"name", QStringLiteral("%1 group %2").arg(words.at(i % words.size())).arg(i)},
                            {"is_group", i % 2 == 0},
                            {"last_message", QStringLiteral("See the %1 homework for week %2").arg(words.at(i * 7 % words.size())).arg(i % 52)},
                            {"last_message_time", "2026-06-14T09:05:00Z"},
                            {"unread_count", i % 3},
                            {"participants", QJsonArray{QJsonObject{{"is_online", i % 5 == 0}}}}};
    }
    return list;
}

QJsonArray messages()
{
    QJsonArray list;
    const QDateTime start(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kMessages; ++i) {
        const QString text = i == kHugeMessage
            ? QStringLiteral("word ").repeated((1 << 20) / 5)
            : QStringLiteral("Message %1: shall we go over question %2 of the past paper again?").arg(i).arg(i % 60);
        list << QJsonObject{{"id", 100000 + i},
                            {"sender_id", i % 3 == 0 ? 5 : 9},
                            {"sender_name", "Ada"},
                            {"message", text},
                            {"type", "text"},
                            {"created_at", start.addSecs(i * 60).toString(Qt::ISODate)},
                            {"is_read", i % 100 != 1}};
    }
    return list;
}

void settle(int ms = 50)
{
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits for `done`, at most 30 s.
template <typename Check>
bool waitFor(Check done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// Notes the first paint of any bubble after it is armed.
class BubblePaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("messageBubble")) {
            armed = false;
            ms = clock.nsecsElapsed() / 1e6;
        }
        return false;
    }
    void arm()
    {
        armed = true;
        ms = -1;
        clock.start();
    }
    bool armed = false;
    double ms = -1;
    QElapsedTimer clock;
};

// The fake backend on a thread of its own; the thread ends with this.
struct ServerThread {
    QThread thread;
    FakeBackend *backend = new FakeBackend;
    void start()
    {
        backend->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, backend, &QObject::deleteLater);
        thread.start();
    }
    ~ServerThread()
    {
        thread.quit();
        thread.wait();
    }
};

} // namespace

int main(int argc, char **argv)
{
    MeteredApp app(argc, argv);
    CommunityWorld world;
    if (!await(db::AppDatabase::rawExecute("INSERT INTO users (id, username, device_id, synced) VALUES (5, 'tolu', 'DEV-1', 1)"))) {
        std::fprintf(stderr, "cannot write the local account\n");
        return 1;
    }
    ServerThread server;
    server.backend->on("GET", "/v1/conversations", FakeBackend::json(200, ok(conversations())));
    server.backend->on("GET", "/v1/conversations/1/messages", FakeBackend::json(200, ok(messages())));
    for (int i = 1; i < kMessages; i += 100)
        server.backend->on("PUT", QStringLiteral("/v1/messages/%1/read").arg(100000 + i), FakeBackend::json(200, QJsonObject{{"success", true}}));
    server.backend->on("POST", "/v1/conversations/1/messages",
                       FakeBackend::json(201, ok(QJsonObject{{"id", 900000},
                                                             {"sender_id", 5},
                                                             {"message", "See you at four"},
                                                             {"type", "text"},
                                                             {"created_at", "2026-06-20T08:00:00Z"}})));
    const QString baseUrl = server.backend->baseUrl();
    server.start();
    if (!world.pointApiAt(baseUrl)) {
        std::fprintf(stderr, "cannot point the application at the fake backend\n");
        return 1;
    }

    // The application always runs with the keyboard's convention (its theme
    // installs it), so its cost is part of every figure here.
    ui::KeyboardConvention::install();
    ChatWindow win;
    MeteredApp &meter = app;
    BubblePaint paint;
    app.installEventFilter(&paint);
    auto *chat = win.open<community::ChatScreen>();
    if (!waitFor([&] { return chat->conversations().size() == kConversations && chat->currentUserId() == 5; })) {
        std::fprintf(stderr, "the conversations did not load\n");
        return 1;
    }
    settle(200);

    // Search keystrokes: a few letters and their erasure.
    auto *search = chat->findChild<QLineEdit *>(QStringLiteral("chatSearchField"));
    search->setFocus();
    double keystroke = 0;
    const QList<int> keys{Qt::Key_G, Qt::Key_R, Qt::Key_O, Qt::Key_U, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace,
                          Qt::Key_Backspace, Qt::Key_P, Qt::Key_Backspace};
    for (int key : keys) {
        settle(30);
        meter.restart();
        QTest::keyClick(search, Qt::Key(key));
        settle(60);
        keystroke = qMax(keystroke, meter.longest());
    }
    search->clear();
    settle(100);

    // Opening the long conversation, to its first painted bubble.
    QAbstractButton *tile = nullptr;
    for (QAbstractButton *candidate : chat->findChildren<QAbstractButton *>(QStringLiteral("conversationTile")))
        if (candidate->isVisible() && candidate->property("conversationName").toString().endsWith(QLatin1String(" 1")))
            tile = candidate;
    if (!tile) {
        std::fprintf(stderr, "no tile for the long conversation\n");
        return 1;
    }
    paint.arm();
    tile->click();
    if (!waitFor([&] { return !paint.armed; })) {
        std::fprintf(stderr, "the conversation did not paint\n");
        return 1;
    }
    const double open = paint.ms;
    settle(500);

    // A send: the pending bubble, then the stored answer.
    auto *input = chat->findChild<QLineEdit *>(QStringLiteral("messageInput"));
    input->setText(QStringLiteral("See you at four"));
    settle(30);
    meter.restart();
    QTest::keyClick(input, Qt::Key_Return);
    if (!waitFor([&] { return !chat->messages().isEmpty() && chat->messages().last().value("id") == QJsonValue(900000); })) {
        std::fprintf(stderr, "the send was not stored\n");
        return 1;
    }
    settle(60);
    const double send = meter.longest();

    // Not a goal of its own: scrolling to the 1 MB message.
    auto *column = chat->findChild<ui::LazyColumn *>(QStringLiteral("messageListContent"));
    meter.restart();
    column->scrollToItem(kHugeMessage);
    settle(60);
    const double huge = meter.longest();

    std::printf("conversation of %d messages to its first painted bubble: %.1f ms (goal 100)\n", kMessages, open);
    std::printf("longest hold of a search keystroke over %d conversations: %.1f ms (goal 16)\n", kConversations, keystroke);
    std::printf("longest hold of a send, pending and stored: %.1f ms (goal 16)\n", send);
    std::printf("scrolling to the 1 MB message: %.1f ms\n", huge);
    return 0;
}
