/*
 * Checks the small text and colour helpers of the chat: avatar colours, initials, time labels,
 * instants and member counts. The helpers are plain functions, so a test hands in a value and
 * compares the answer. The time labels also depend on the clock in env and on the time zone of the
 * process, and both are fixed before the first test runs.
 */
#include "community/chat_format.h"
#include "community/discover_groups_chat_screen.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QtTest>

#include <time.h>

using namespace tavimo;
using namespace tavimo::community;

class TestChatFormat : public QObject {
    Q_OBJECT

    // Every row runs in a zone well away from UTC (+05:30), so that a UTC
    // text read in local time would show; set before the clock is made.
    struct AwayFromUtc {
        AwayFromUtc()
        {
            // Members are built in the order they are declared, so this struct has to stay above
            // env. tzset makes the C library read the new TZ.
            qputenv("TZ", "Asia/Kolkata");
            tzset();
        }
    } awayFromUtc;
    // Now is 2026-06-15 10:00 local time.
    test::TestEnv env;

    // Gives a text without a zone, to be read as local time. Negative seconds lie ahead of now:
    // local(-3 * 3600) is 13:00 of the same day.
    QString local(qint64 secondsAgo) const
    {
        return env.clock->time.addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }

private slots:
    void avatarColourIsTheSumOfCodeUnits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        // The number in a row's name is the sum of the code units: A 65 + d 100 + a 97 = 262.
        QTest::newRow("Ada: 262, indigo") << "Ada" << QColor(0x3F, 0x51, 0xB5);
        QTest::newRow("Unknown: 752, deep purple") << "Unknown" << QColor(0x67, 0x3A, 0xB7);
        QTest::newRow("Support Team: 1188, teal") << "Support Team" << QColor(0x00, 0x96, 0x88);
        QTest::newRow("AB: 131, orange") << "AB" << QColor(0xFF, 0x98, 0x00);
        QTest::newRow("Unnamed Group: 1269, pink") << "Unnamed Group" << QColor(0xE9, 0x1E, 0x63);
        QTest::newRow("empty: deep purple") << "" << QColor(0x67, 0x3A, 0xB7);
    }
    void avatarColourIsTheSumOfCodeUnits()
    {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QCOMPARE(chatAvatarColor(name), colour);
    }

    void initialsOfNamesAndGroups()
    {
        QCOMPARE(nameInitial("ada"), QString("A"));
        QCOMPARE(nameInitial(""), QString("?"));
        QCOMPARE(groupInitialLetter("physics"), QString("P"));
        QCOMPARE(groupInitialLetter(""), QString("G"));
    }

    void messageTimeLabels_data()
    {
        QTest::addColumn<QJsonValue>("time");
        QTest::addColumn<QString>("label");
        const QDateTime utcHourAgo = env.clock->time.toUTC().addSecs(-3600);
        QTest::newRow("none") << QJsonValue() << "";
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("unreadable") << QJsonValue("soon") << "";
        // Elapsed hours choose the label, not the calendar: 23 h ago was the day before at 11:00
        // and still shows a time, while 47 h ago, two dates back, is "Yesterday" and 48 h ago
        // gives the date.
        QTest::newRow("23 h ago, the day before") << QJsonValue(local(23 * 3600)) << "11:00";
        QTest::newRow("47 h ago") << QJsonValue(local(47 * 3600)) << "Yesterday";
        QTest::newRow("48 h ago") << QJsonValue(local(48 * 3600)) << "13/6";
        QTest::newRow("ahead of the clock") << QJsonValue(local(-3 * 3600)) << "13:00";
        QTest::newRow("date alone is midnight") << QJsonValue("2026-06-15") << "0:00";
        QTest::newRow("blank between date and time") << QJsonValue("2026-06-15 09:05") << "9:05";
        QTest::newRow("old UTC text") << QJsonValue("2024-03-07T09:05:00Z") << "7/3";
        // An hour before now is 03:30 UTC, so the label is 3:30; converted to local time it would
        // be 9:00.
        QTest::newRow("recent UTC text stays in UTC")
            << QJsonValue(utcHourAgo.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))) << utcHourAgo.toString("H:mm");
    }
    void messageTimeLabels()
    {
        QFETCH(QJsonValue, time);
        QFETCH(QString, label);
        QCOMPARE(formatMessageTime(time), label);
    }

    void instantsCompareAcrossZones()
    {
        // 09:30 at +05:00 is 04:30 UTC: earlier than 05:00 UTC, though its
        // text sorts later.
        QVERIFY(*messageInstantMs("2026-06-15T09:30:00+05:00") < *messageInstantMs("2026-06-15T05:00:00Z"));
        // A null time gives an empty optional, so a caller has to check the result before
        // dereferencing it.
        QVERIFY(!messageInstantMs(QJsonValue()));
    }

    void memberCountFromTheFirstKeyPresent_data()
    {
        QTest::addColumn<QJsonObject>("group");
        // Qt Test wants the exact column type in a row, hence the qint64 casts below.
        QTest::addColumn<qint64>("count");
        QTest::newRow("participants_count") << QJsonObject{{"participants_count", 12}, {"member_count", 3}} << qint64(12);
        // Presence decides, not usefulness: a null participants_count ends the search at 0
        // although two participants follow.
        QTest::newRow("null count decides") << QJsonObject{{"participants_count", QJsonValue::Null}, {"participants", QJsonArray{1, 2}}}
                                             << qint64(0);
        QTest::newRow("participants list") << QJsonObject{{"participants", QJsonArray{1, 2, 3}}} << qint64(3);
        QTest::newRow("participants not a list") << QJsonObject{{"participants", "many"}, {"members_count", 4}} << qint64(0);
        QTest::newRow("members_count") << QJsonObject{{"members_count", 4}} << qint64(4);
        QTest::newRow("member_count") << QJsonObject{{"member_count", 1}} << qint64(1);
        QTest::newRow("none") << QJsonObject{{"name", "x"}} << qint64(0);
    }
    void memberCountFromTheFirstKeyPresent()
    {
        QFETCH(QJsonObject, group);
        QFETCH(qint64, count);
        QCOMPARE(groupMemberCount(group), count);
    }

    void memberTexts()
    {
        QCOMPARE(memberCountText(1), QString("1 member"));
        QCOMPARE(memberCountText(0), QString("0 members"));
        QCOMPARE(memberCountText(12), QString("12 members"));
    }
};

// One test object, and so one clock, serves all the rows; a test that moved the clock would shift
// the labels of those after it.
QTEST_MAIN(TestChatFormat)
#include "tst_chat_format.moc"
