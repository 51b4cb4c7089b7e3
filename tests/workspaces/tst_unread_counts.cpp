// The unread counts per workspace from the realtime frames about notifications.
#include "core/events/event_stream.h"
#include "screens/workspaces/unread_counts.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel;

using Counts = QMap<QString, int>;

namespace {
Counts counts(std::initializer_list<std::pair<const char *, int>> list)
{
    Counts out;
    for (const auto &[k, v] : list)
        out.insert(QString::fromLatin1(k), v);
    return out;
}
} // namespace

class TstUnreadCounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<Counts>("expected");
        // Before every row: ws-a has 5, ws-b has 1.
        const auto before = counts({{"ws-a", 5}, {"ws-b", 1}});
        QTest::newRow("created sets the frame's count")
            << "notificationCreated"
            << R"({"entry":{"id":"n1","accId":"ws-a"},"unread":6})"
            << counts({{"ws-a", 6}, {"ws-b", 1}});
        QTest::newRow("created for a new workspace adds it")
            << "notificationCreated"
            << R"({"entry":{"id":"n1","accId":"ws-c"},"unread":1})"
            << counts({{"ws-a", 5}, {"ws-b", 1}, {"ws-c", 1}});
        QTest::newRow("created without unread counts 0, key kept")
            << "notificationCreated"
            << R"({"entry":{"id":"n1","accId":"ws-a"}})" << counts({{"ws-a", 0}, {"ws-b", 1}});
        QTest::newRow("created with unread as text")
            << "notificationCreated"
            << R"({"entry":{"accId":"ws-b"},"unread":"12"})" << counts({{"ws-a", 5}, {"ws-b", 12}});
        QTest::newRow("created with a fraction truncates")
            << "notificationCreated"
            << R"({"entry":{"accId":"ws-b"},"unread":2.9})" << counts({{"ws-a", 5}, {"ws-b", 2}});
        QTest::newRow("created with unreadable unread counts 0")
            << "notificationCreated"
            << R"({"entry":{"accId":"ws-b"},"unread":"many"})"
            << counts({{"ws-a", 5}, {"ws-b", 0}});
        QTest::newRow("created without an entry object is ignored")
            << "notificationCreated"
            << R"({"entry":"n1","unread":9})" << before;
        QTest::newRow("created for no workspace is ignored")
            << "notificationCreated"
            << R"({"entry":{"id":"n1","accId":""},"unread":9})" << before;
        QTest::newRow("read sets the frame's count")
            << "notificationRead"
            << R"({"accId":"ws-a","ids":["n1","n2"],"actorId":"x","readAt":10,"unread":3})"
            << counts({{"ws-a", 3}, {"ws-b", 1}});
        QTest::newRow("read of all with a null actor")
            << "notificationRead"
            << R"({"accId":"ws-a","ids":[],"actorId":null,"all":true,"unread":0})"
            << counts({{"ws-a", 0}, {"ws-b", 1}});
        QTest::newRow("read with a numeric workspace id uses its text")
            << "notificationRead"
            << R"({"accId":42,"unread":4})" << counts({{"42", 4}, {"ws-a", 5}, {"ws-b", 1}});
        QTest::newRow("read with ids that are no list is dropped")
            << "notificationRead"
            << R"({"accId":"ws-a","ids":"n1","unread":0})" << before;
        QTest::newRow("read with an actor that is no text is dropped")
            << "notificationRead"
            << R"({"accId":"ws-a","actorId":7,"unread":0})" << before;
        QTest::newRow("read for no workspace is ignored") << "notificationRead"
                                                          << R"({"unread":0})" << before;
        QTest::newRow("cleared completely drops the workspace")
            << "notificationCleared"
            << R"({"accId":"ws-a","all":true,"unread":0})" << counts({{"ws-b", 1}});
        QTest::newRow("cleared with entries left keeps it at 0")
            << "notificationCleared"
            << R"({"accId":"ws-a","all":true,"entries":3,"unread":0})"
            << counts({{"ws-a", 0}, {"ws-b", 1}});
        QTest::newRow("cleared of one actor keeps it")
            << "notificationCleared"
            << R"({"accId":"ws-b","actorId":"x","unread":0})" << counts({{"ws-a", 5}, {"ws-b", 0}});
        QTest::newRow("other frames change nothing") << "updateActor"
                                                     << R"({"accId":"ws-a","unread":0})" << before;
    }

    void frames()
    {
        QFETCH(QString, type);
        QFETCH(QString, payload);
        QFETCH(Counts, expected);
        EventsController stream;
        UnreadCounts model(stream);
        model.setUnread("ws-a", 5);
        model.setUnread("ws-b", 1);
        QSignalSpy changed(&model, &UnreadCounts::changed);
        EventMsg event;
        event.type = eventMsgTypeOf(type);
        event.payload = Json::parse(payload.toStdString());
        model.applyFrame(event);
        QCOMPARE(model.state().unreadByAcc, expected);
        QCOMPARE(changed.count(), expected == counts({{"ws-a", 5}, {"ws-b", 1}}) ? 0 : 1);
    }

    // Frames written to the stream reach the model from the event loop.
    void followsTheStream()
    {
        EventsController stream;
        UnreadCounts model(stream);
        QSignalSpy changed(&model, &UnreadCounts::changed);
        stream.add(EventMsg::fromWsJson(Json::parse(
            R"({"type":"notificationCreated","payload":{"entry":{"accId":"ws-a"},"unread":2}})")));
        stream.add(EventMsg::fromWsJson(Json::parse(
            R"({"type":"notificationCreated","payload":{"entry":{"accId":"ws-b"},"unread":150}})")));
        QVERIFY(model.state().unreadByAcc.isEmpty()); // never inside the writer's call
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(model.state().countFor("ws-a"), 2);
        QCOMPARE(model.state().countFor("ws-c"), 0);
        QCOMPARE(model.state().total(), 152);
    }

    void setUnreadKeepRule()
    {
        EventsController stream;
        UnreadCounts model(stream);
        model.setUnread("ws-a", 0, false);
        QVERIFY(!model.state().unreadByAcc.contains("ws-a"));
        model.setUnread("ws-a", 0);
        QVERIFY(model.state().unreadByAcc.contains("ws-a"));
        model.setUnread("ws-a", 3, false);
        QCOMPARE(model.state().countFor("ws-a"), 3);
        model.setUnread("ws-a", 0, false);
        QVERIFY(model.state().unreadByAcc.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstUnreadCounts)
#include "tst_unread_counts.moc"
