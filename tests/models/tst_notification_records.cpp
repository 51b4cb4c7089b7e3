// The notification centre's entries, pages and counts, and a workspace's
// notification settings with their timed mutes.
#include "models/zel_notification.h"
#include "models/zel_notification_entry.h"
#include "models/zel_notification_settings.h"

#include <QtTest>

#include <limits>

using namespace zel;

namespace {
// Takes a QString because the table columns are QStrings; the JSON parser is given UTF-8 standard
// strings.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}
} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name without it and runs the
// latter once per row. Slots without such a partner run once and build their input inline. The
// records are plain values made by fromJson or filled by hand, so the slots share no state and may
// run in any order.
class TstNotificationRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void centreRules_data()
    {
        QTest::addColumn<QString>("json");
        // The sentinel lets an absent optional fit a plain integer column; centreRules() maps an
        // empty readAt to the same -1.
        QTest::addColumn<qint64>("readAt"); // -1: unread
        QTest::addColumn<qint64>("ownerId");
        QTest::addColumn<QString>("accId");
        QTest::addColumn<QString>("title");
        // A read time of 0 means unread, so it must not come out as a time of 0.
        QTest::newRow("read 0") << R"({"readAt": 0})" << qint64(-1) << qint64(0) << "page"
                                << "";
        QTest::newRow("read text") << R"({"readAt": "1700"})" << qint64(1700) << qint64(0) << "page"
                                   << "";
        QTest::newRow("read null")
            << R"({"readAt": null, "title": null})" << qint64(-1) << qint64(0) << "page"
            << "";
        // Numbers are turned into text for accId and title, so 5 becomes "5" and 12 becomes "12".
        QTest::newRow("numeric acc")
            << R"({"accId": 5, "title": 12})" << qint64(-1) << qint64(0) << "5"
            << "12";
        // An empty accId is treated like a missing one and gives way to the fallback passed to
        // fromJson, here "page".
        QTest::newRow("empty acc") << R"({"accId": ""})" << qint64(-1) << qint64(0) << "page"
                                   << "";
        // A fractional number is cut towards zero, 3.9 to 3, and not rounded.
        QTest::newRow("owner double") << R"({"ownerId": 3.9})" << qint64(-1) << qint64(3) << "page"
                                      << "";
        QTest::newRow("owner text") << R"({"ownerId": "7"})" << qint64(-1) << qint64(7) << "page"
                                    << "";
        // A boolean is not taken as a number: true gives the default 0, not 1.
        QTest::newRow("owner bool") << R"({"ownerId": true})" << qint64(-1) << qint64(0) << "page"
                                    << "";
        // Text counts only when the whole of it is a number. The leading 7 of "7a" is not
        // salvaged, so the result is 0.
        QTest::newRow("owner junk") << R"({"ownerId": "7a"})" << qint64(-1) << qint64(0) << "page"
                                    << "";
    }
    void centreRules()
    {
        QFETCH(QString, json);
        QFETCH(qint64, readAt);
        QFETCH(qint64, ownerId);
        QFETCH(QString, accId);
        QFETCH(QString, title);
        // The second argument is the workspace id an entry gets when it carries none of its own;
        // pages use it the same way for their entries.
        const auto e = ZelNotificationEntry::fromJson(parse(json), QStringLiteral("page"));
        QCOMPARE(e.readAt.value_or(-1), readAt);
        QCOMPARE(e.ownerId, ownerId);
        QCOMPARE(e.accId, accId);
        QCOMPARE(e.title, title);
    }

    // markRead returns a changed copy and leaves the entry it is called on as it was. It sets the
    // time only when none is present: 50 is stored on the unread entry, but the entry read at 10
    // keeps 10.
    void markRead()
    {
        const auto unread = ZelNotificationEntry::fromJson(parse(R"({"id": "n1"})"));
        QCOMPARE(unread.markRead(50).readAt, std::optional<qint64>(50));
        const auto read = ZelNotificationEntry::fromJson(parse(R"({"readAt": 10})"));
        QCOMPARE(read.markRead(50).readAt, std::optional<qint64>(10));
        QVERIFY(ZelNotificationEntry::fromJson(parse(R"({"chatType": "p2p"})")).isChat());
        // This entry has no chatType, and without one it is not a chat.
        QVERIFY(!unread.isChat());
    }

    void pages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("absent list") << R"({"unread": 3.9})" << 0 << qint64(3);
        QTest::newRow("null list") << R"({"list": null, "unread": "7"})" << 0 << qint64(7);
        // The 1 between the two objects is dropped without failing the page, leaving 2 entries.
        // The unread count of true reads as 0, by the same rule as an owner id.
        QTest::newRow("skips non-objects")
            << R"({"list": [{"id": "a"}, 1, {"id": "b"}], "unread": true})" << 2 << qint64(0);
    }
    void pages()
    {
        QFETCH(QString, json);
        QFETCH(int, entries);
        QFETCH(qint64, unread);
        const auto page = ZelNotificationPage::fromJson(parse(json), QStringLiteral("ws-1"));
        QCOMPARE(page.entries.size(), entries);
        QCOMPARE(page.unread, unread);
        // The entries carry no accId, so the id given to the page must have been passed down to
        // them. In the rows without entries this loop checks nothing.
        for (const auto &e : page.entries)
            QCOMPARE(e.accId, QStringLiteral("ws-1"));
    }

    // A container of the wrong kind is an error, unlike a bad element inside a list, which is
    // skipped. Null is allowed for list and byAcc, as pages_data and unreadByWorkspace show.
    void listAndByAccMustBeArrays()
    {
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelNotificationPage::fromJson(parse(R"({"list": {}})"), {}));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelNotificationUnread::fromJson(parse(R"({"byAcc": "x"})")));
        QVERIFY_THROWS_EXCEPTION(
            ModelTypeError, ZelNotificationSettings::fromJson(parse(R"({"channelSettings": []})")));
    }

    void unreadByWorkspace()
    {
        // Elements without a usable accId and the bare 3 are skipped. The numeric id 9 becomes "9"
        // with its text count 6. Workspace "a" appears twice, and the later count, 1.5 cut to 1,
        // replaces the earlier 2, so two workspaces remain.
        const auto u = ZelNotificationUnread::fromJson(parse(R"({"total": "x", "byAcc": [
            {"accId": "a", "unread": 2}, {"unread": 4}, {"accId": "", "unread": 5}, 3,
            {"accId": 9, "unread": "6"}, {"accId": "a", "unread": 1.5}]})"));
        QCOMPARE(u.byAcc.size(), 2);
        QCOMPARE(u.value(QStringLiteral("a")), 1);
        QCOMPARE(u.value(QStringLiteral("9")), 6);
        // The reply's order stays (it orders the other workspaces of the centre).
        const auto ordered = ZelNotificationUnread::fromJson(parse(R"({"byAcc": [
            {"accId": "z", "unread": 1}, {"accId": "b", "unread": 2}, {"accId": "m", "unread": 3},
            {"accId": "b", "unread": 4}]})"));
        QCOMPARE(ordered.byAcc.size(), 3);
        QCOMPARE(ordered.byAcc[0].first, QStringLiteral("z"));
        // A repeated workspace keeps the place of its earlier mention but takes the later count:
        // "b" stays second and goes from 2 to 4.
        QCOMPARE(ordered.byAcc[1], std::make_pair(QStringLiteral("b"), qint64(4)));
        QCOMPARE(ordered.byAcc[2].first, QStringLiteral("m"));
        QVERIFY(ZelNotificationUnread::fromJson(parse(R"({"byAcc": null})")).byAcc.isEmpty());
        QCOMPARE(ZelNotificationCounts::fromJson(parse(R"({"unread": "4", "entries": 2})")).unread,
                 4);
    }

    void settingsReading()
    {
        const auto s = ZelNotificationSettings::fromJson(parse(R"({
            "notificationSettings": {"globalChats": [{"createdAt": 100, "snooze": 0}, 5],
                                     "globalCalls": "none", "unknownKind": []},
            "channelSettings": {"data": {"email": true, "mobPush": "true"}}})"));
        // Only globalChats yields a mute. The text under globalCalls and the unknown kind are
        // passed over without an error, and so is the stray 5 in the list of mutes.
        QCOMPARE(s.mutes.size(), 1);
        QCOMPARE(s.mutes.value(NotificationKind::globalChats).size(), 1);
        // A snooze of 0 means no end, so the mute still holds although it was created at second
        // 100. A default NotificationMute, without until, stands for that.
        QCOMPARE(s.muteOf(NotificationKind::globalChats, QDateTime::currentDateTime()),
                 std::optional<NotificationMute>(NotificationMute{}));
        QVERIFY(!s.muteOf(NotificationKind::globalCalls, QDateTime::currentDateTime()));
        // The channel data names what is switched off, so email: true turns email off. The text
        // "true" for mobPush is not a boolean and leaves that channel on.
        QVERIFY(!s.isChannelOn(NotificationChannel::email));
        QVERIFY(s.isChannelOn(NotificationChannel::mobPush));

        const auto none = ZelNotificationSettings::fromJson(Json::object());
        QVERIFY(none.channelsOff.isEmpty() && none.mutes.isEmpty());
    }

    // A stored mute whose end overflows, or lies past what a date holds, is a
    // mute without end, as a mute without snooze is.
    void overlongMuteHasNoEnd_data()
    {
        QTest::addColumn<qint64>("createdAt");
        QTest::addColumn<qint64>("snooze");
        const qint64 max = std::numeric_limits<qint64>::max();
        // Snooze is in minutes, so the largest value already overflows when it is multiplied by
        // 60.
        QTest::newRow("longest snooze") << qint64(1767268800) << max;
        // Here the product still fits 64 bits, and it is adding the start time that overflows.
        QTest::newRow("end overflows") << qint64(1767268800) << max / 60;
        QTest::newRow("latest start") << max << qint64(1);
        // The end in seconds fits, about 9223373804123520, but a thousand times that exceeds 64
        // bits, and QDateTime counts in milliseconds.
        QTest::newRow("end past the last date") << qint64(1767268800) << max / 1000 / 60;
    }
    void overlongMuteHasNoEnd()
    {
        QFETCH(qint64, createdAt);
        QFETCH(qint64, snooze);
        ZelNotificationSettings s;
        s.mutes.insert(NotificationKind::globalChats, {{createdAt, snooze}});
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1767268800);
        QCOMPARE(s.muteOf(NotificationKind::globalChats, now),
                 std::optional<NotificationMute>(NotificationMute{}));
    }

    void effectiveMute()
    {
        const qint64 now = 1767268800; // seconds
        const QDateTime nowTime = QDateTime::fromSecsSinceEpoch(now);
        // Stores the given mutes, as pairs of creation second and snooze minutes, under the one
        // kind that the checks below ask for.
        auto settingsOf = [](QList<ZelStoredMute> mutes) {
            ZelNotificationSettings s;
            s.mutes.insert(NotificationKind::globalEvents, mutes);
            return s;
        };
        // Ten minutes, created twenty minutes ago: over.
        QVERIFY(!settingsOf({{now - 20 * 60, 10}}).muteOf(NotificationKind::globalEvents, nowTime));
        // An end equal to now still counts.
        QCOMPARE(settingsOf({{now - 600, 10}})
                     .muteOf(NotificationKind::globalEvents, nowTime)
                     ->until->toSecsSinceEpoch(),
                 now);
        // The latest end wins.
        const auto two = settingsOf({{now, 60}, {now, 120}, {now - 3600, 30}});
        // The three mutes end at now + 3600, now + 7200 and now - 1800. The last is over, and of
        // the other two the later end is returned.
        const auto mute = two.muteOf(NotificationKind::globalEvents, nowTime);
        QCOMPARE(mute->until->toSecsSinceEpoch(), now + 120 * 60);
        // The end is given in local time, whatever unit or zone the stored seconds suggest.
        QCOMPARE(mute->until->timeSpec(), Qt::LocalTime);
        // withMute of absent removes them all, and channel switches are idempotent.
        const auto cleared = two.withMute(NotificationKind::globalEvents, std::nullopt);
        QVERIFY(!cleared.muteOf(NotificationKind::globalEvents, nowTime));
        // withMute worked on a copy, so the settings it was called on still hold their three
        // mutes, the expired one included.
        QCOMPARE(two.mutes.value(NotificationKind::globalEvents).size(), 3);
        const auto off = cleared.withChannel(NotificationChannel::email, false)
                             .withChannel(NotificationChannel::email, false);
        QCOMPARE(off.channelsOff.size(), 1);
        QVERIFY(off.withChannel(NotificationChannel::email, true).channelsOff.isEmpty());
    }

    void notificationAndHints()
    {
        const auto n = ZelNotification::fromJson(
            parse(R"({"title": "T", "body": "B", "data": {"b": 1, "a": 2.0}})"));
        QCOMPARE(n.title, QStringLiteral("T"));
        // Key order and number form survive: "b" stays before "a", and 2.0 is not shortened to 2.
        QCOMPARE(QString::fromStdString(n.data.dump()), QStringLiteral(R"({"b":1,"a":2.0})"));
        QVERIFY(ZelNotification::fromJson(Json::object()).data.is_object());
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelNotification::fromJson(parse(R"({"title": 1})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelNotification::fromJson(parse(R"({"data": []})")));
        QVERIFY(ZelNotifySettings::fromJson(parse(R"({"mobPush": true, "sound": true})")).mobPush);
        // Only a JSON true switches the hint on; the number 1 does not.
        QVERIFY(!ZelNotifySettings::fromJson(parse(R"({"mobPush": 1})")).mobPush);
    }
};

QTEST_GUILESS_MAIN(TstNotificationRecords)
#include "tst_notification_records.moc"
