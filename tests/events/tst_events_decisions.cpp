/*
 * Checks the functions that decide what a realtime event or a notification tap means, each from
 * its arguments alone, with no stream, service or session. Most tests come in pairs: a _data
 * function fills a table of cases, and the function it is named after runs once for each row.
 * Payloads are written as JSON text and parsed in the test, so that missing, null and wrongly
 * typed values can be told apart.
 */
#include "core/events/events_decisions.h"

#include <QTest>

using namespace zel;
using Query = QMap<QString, QString>;

// Lets QTest carry the enums in its data columns, which store values by their registered type.
Q_DECLARE_METATYPE(zel::SmartListType)
Q_DECLARE_METATYPE(zel::EventMsgType)

class TestEventsDecisions : public QObject
{
    Q_OBJECT

    static Json parse(const char *text) { return Json::parse(text); }

private Q_SLOTS:
    void nonActorAccess_data()
    {
        QTest::addColumn<EventMsgType>("type");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("ignored");
        // The three access types share the same five payloads. Only a text objType that names
        // something other than an actor makes the event ignored; when it is missing, empty or a
        // number, the event is still treated as one about an actor.
        for (auto type :
             {EventMsgType::createAccess, EventMsgType::updateAccess, EventMsgType::deleteAccess}) {
            const QString name = eventMsgTypeName(type);
            QTest::addRow("%s form", qPrintable(name)) << type << R"({"objType":"form"})" << true;
            QTest::addRow("%s actor", qPrintable(name))
                << type << R"({"objType":"actor"})" << false;
            QTest::addRow("%s none", qPrintable(name)) << type << R"({})" << false;
            QTest::addRow("%s empty", qPrintable(name)) << type << R"({"objType":""})" << false;
            QTest::addRow("%s not text", qPrintable(name)) << type << R"({"objType":3})" << false;
        }
        // The same payload that is ignored for an access event counts here, because the type is
        // not one of the three.
        QTest::newRow("other type")
            << EventMsgType::updateActor << R"({"objType":"form"})" << false;
    }
    void nonActorAccess()
    {
        QFETCH(EventMsgType, type);
        QFETCH(QString, payload);
        QFETCH(bool, ignored);
        EventMsg event;
        event.type = type;
        event.payload = Json::parse(payload.toStdString());
        QCOMPARE(isNonActorAccessEvent(event), ignored);
    }

    void shouldAdd_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<qint64>("form");
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<SmartListType>("list");
        QTest::addColumn<bool>("added");
        QTest::newRow("event to events")
            << "w1" << qint64(7) << "" << SmartListType::events << true;
        QTest::newRow("event to chats") << "w1" << qint64(7) << "" << SmartListType::chats << false;
        QTest::newRow("p2p to chats") << "w1" << qint64(7) << "p2p" << SmartListType::chats << true;
        QTest::newRow("group to chats")
            << "w1" << qint64(7) << "group" << SmartListType::chats << true;
        QTest::newRow("p2p to events")
            << "w1" << qint64(7) << "p2p" << SmartListType::events << false;
        QTest::newRow("group to events")
            << "w1" << qint64(7) << "group" << SmartListType::events << false;
        // Only "p2p" and "group" make an actor a chat. Any other text, such as "channel", leaves
        // it an event.
        QTest::newRow("other chat type is an event")
            << "w1" << qint64(7) << "channel" << SmartListType::events << true;
        QTest::newRow("other workspace")
            << "w2" << qint64(7) << "" << SmartListType::events << false;
        QTest::newRow("other form") << "w1" << qint64(8) << "" << SmartListType::events << false;
        // Lists of reactions and attachments do not hold actors, so they refuse one even when its
        // workspace and form match.
        QTest::newRow("reactions list")
            << "w1" << qint64(7) << "" << SmartListType::reactions << false;
        QTest::newRow("attachments list")
            << "w1" << qint64(7) << "p2p" << SmartListType::attachments << false;
    }
    void shouldAdd()
    {
        QFETCH(QString, workspace);
        QFETCH(qint64, form);
        QFETCH(QString, chatType);
        QFETCH(SmartListType, list);
        QFETCH(bool, added);
        // The session side is fixed at form 7 and workspace w1, so rows with form 8 or workspace
        // w2 differ from it in just that one value.
        QCOMPARE(shouldAddActorToRealtimeList({workspace, form, chatType}, 7, list, "w1"), added);
    }

    void tapTarget_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("hasTarget");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("accId");
        QTest::addColumn<Query>("query");
        QTest::newRow("open chat")
            << R"({"actorId":"a1","accId":"w1","action":"openChat"})" << true << "/chat"
            << "w1" << Query{};
        QTest::newRow("open chat ignores tab")
            << R"({"actorId":"a1","action":"openChat","tab":"x"})" << true << "/chat"
            << "" << Query{};
        QTest::newRow("open actor with tab")
            << R"({"actorId":"a1","action":"openActor","tab":"chat"})" << true << "/event"
            << "" << Query{{"tab", "chat"}};
        // The value is trimmed on the way: " files " becomes "files".
        QTest::newRow("tabId when no tab")
            << R"({"actorId":"a1","action":"openActor","tabId":" files "})" << true << "/event"
            << "" << Query{{"tab", "files"}};
        QTest::newRow("tab wins over tabId")
            << R"({"actorId":"a1","action":"openActor","tab":"t","tabId":"u"})" << true << "/event"
            << "" << Query{{"tab", "t"}};
        QTest::newRow("open actor without tab")
            << R"({"actorId":"a1","action":"openActor"})" << true << "/event"
            << "" << Query{};
        // The action's own name becomes the tab, with no tab in the payload.
        QTest::newRow("access request")
            << R"({"actorId":"a1","accId":"w","action":"createRequestAccess"})" << true << "/event"
            << "w" << Query{{"tab", "createRequestAccess"}};
        // Ids sent as numbers are turned into text, so accId 7 is expected as "7".
        QTest::newRow("numeric ids")
            << R"({"actorId":42,"accId":7,"action":"openChat"})" << true << "/chat"
            << "7" << Query{};
        QTest::newRow("no actor") << R"({"accId":"w1","action":"openChat"})" << false << ""
                                  << "" << Query{};
        // The id is trimmed before it is tested, so blanks alone count as no id and the tap leads
        // nowhere.
        QTest::newRow("blank actor") << R"({"actorId":"  ","action":"openChat"})" << false << ""
                                     << "" << Query{};
        QTest::newRow("null actor") << R"({"actorId":null,"action":"openChat"})" << false << ""
                                    << "" << Query{};
        QTest::newRow("other action") << R"({"actorId":"a1","action":"openMeeting"})" << false << ""
                                      << "" << Query{};
        QTest::newRow("no action") << R"({"actorId":"a1"})" << false << ""
                                   << "" << Query{};
    }
    void tapTarget()
    {
        QFETCH(QString, payload);
        QFETCH(bool, hasTarget);
        QFETCH(QString, route);
        QFETCH(QString, accId);
        QFETCH(Query, query);
        const auto target = pushTapTarget(Json::parse(payload.toStdString()));
        QCOMPARE(bool(target), hasTarget);
        // Rows without a target end here; their route, workspace and query columns only fill the
        // table.
        if (!target)
            return;
        // The table has no column for the actor id, so it is checked only for being trimmed and
        // not empty.
        QCOMPARE(target->actorId, target->actorId.trimmed());
        QVERIFY(!target->actorId.isEmpty());
        QCOMPARE(target->route, route);
        QCOMPARE(target->accId, accId);
        QCOMPARE(target->query, query);
    }

    void edgeTouches_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("touches");
        // An empty id touches nothing, even where the payload holds an equal empty value.
        QTest::newRow("empty id") << R"({"a":""})"
                                  << "" << false;
        QTest::newRow("text payload") << R"("a1")"
                                      << "a1" << true;
        QTest::newRow("other text payload") << R"("a2")"
                                            << "a1" << false;
        QTest::newRow("top level value") << R"({"source":"a1"})"
                                         << "a1" << true;
        // Only values are compared. An id used as a key does not count.
        QTest::newRow("key is not a value") << R"({"a1":"x"})"
                                            << "a1" << false;
        QTest::newRow("in a list") << R"({"edges":["x","a1"]})"
                                   << "a1" << true;
        QTest::newRow("number is not text") << R"({"id":1})"
                                            << "1" << false;
        // The search goes four containers deep. Here "a1" sits inside the fourth object and is
        // found; one more object around it, as in the next row, puts it out of reach. A payload
        // that is itself text needs no descent.
        QTest::newRow("level four") << R"({"a":{"b":{"c":{"d":"a1"}}}})"
                                    << "a1" << true;
        QTest::newRow("level five") << R"({"a":{"b":{"c":{"d":{"e":"a1"}}}}})"
                                    << "a1" << false;
        // Lists use up the same depth as objects: four brackets around "a1" are within the limit,
        // five are not.
        QTest::newRow("lists count as levels") << R"([[[["a1"]]]])"
                                               << "a1" << true;
        QTest::newRow("five list levels") << R"([[[[["a1"]]]]])"
                                          << "a1" << false;
        // Values are compared whole, so "a1" is not found in "a10".
        QTest::newRow("substring") << R"({"a":"a10"})"
                                   << "a1" << false;
        QTest::newRow("null payload") << R"(null)"
                                      << "a1" << false;
    }
    void edgeTouches()
    {
        QFETCH(QString, payload);
        QFETCH(QString, id);
        QFETCH(bool, touches);
        QCOMPARE(edgeEventTouches(Json::parse(payload.toStdString()), id), touches);
    }

    void idOfValues()
    {
        // A missing value and a JSON null both give an empty id, so callers need only one check
        // for "no id".
        QCOMPARE(idOf(nullptr), QString());
        const Json values = parse(R"({"t":"  x ","n":12,"z":null,"b":true})");
        QCOMPARE(idOf(jr::find(values, "t")), QStringLiteral("x"));
        // Numbers are converted here, unlike in edgeEventTouches, where the number 1 does not
        // match the id "1".
        QCOMPARE(idOf(jr::find(values, "n")), QStringLiteral("12"));
        QCOMPARE(idOf(jr::find(values, "z")), QString());
        QCOMPARE(idOf(jr::find(values, "b")), QStringLiteral("true"));
    }
};

QTEST_GUILESS_MAIN(TestEventsDecisions)
#include "tst_events_decisions.moc"
