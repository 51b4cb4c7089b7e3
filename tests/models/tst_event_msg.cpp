// Realtime frames read as events.
#include "models/event_msg.h"

#include <QtTest>

using namespace zel;

// Table columns hold their values by metatype, so the enumeration is registered before addColumn
// and QFETCH use it.
Q_DECLARE_METATYPE(zel::EventMsgType)

class TstEventMsg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A word's position in the list is its expected enumeration value, so the words must stand in
    // the order EventMsgType declares them, counted from 0. For example, "updateActor" at index 1
    // must read as EventMsgType(1) and be named "updateActor" again.
    void everyTypeWord()
    {
        const QStringList names{"appPushTap",        "updateActor",        "viewActor",
                                "updateAccess",      "createAccess",       "deleteAccess",
                                "createReaction",    "updateReaction",     "deleteReaction",
                                "createAttachments", "sipAccept",          "sipReject",
                                "sipTranscription",  "readReaction",       "createRequestAccess",
                                "createEdge",        "deleteEdge",         "notificationCreated",
                                "notificationRead",  "notificationCleared"};
        // Pins the length, so a word dropped from or added to the list shows up before the loop
        // runs.
        QCOMPARE(names.size(), 20);
        for (int i = 0; i < names.size(); ++i) {
            const EventMsg e = EventMsg::fromWsJson(Json{{"type", names[i].toStdString()}});
            QCOMPARE(e.type, EventMsgType(i));
            QCOMPARE(eventMsgTypeName(e.type), names[i]);
        }
    }

    void frames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<EventMsgType>("type");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("notification");
        QTest::addColumn<bool>("notifySettings");
        QTest::newRow("update") << R"({"type": "updateActor", "payload": {"model": {"id": "a"}}})"
                                << EventMsgType::updateActor << R"({"model":{"id":"a"}})" << false
                                << false;
        // An unrecognised word is no error: the type becomes undefined and the payload is still
        // handed on.
        QTest::newRow("unknown keeps payload")
            << R"({"type": "somethingNew", "payload": {"x": 1}})" << EventMsgType::undefined
            << R"({"x":1})" << false << false;
        QTest::newRow("case matters")
            << R"({"type": "UpdateActor"})" << EventMsgType::undefined << "{}" << false << false;
        QTest::newRow("no type") << R"({"payload": {}})" << EventMsgType::undefined << "{}" << false
                                 << false;
        // Null counts as absent here, and an absent payload reads as an empty object, so the
        // expected dump is {} and not null.
        QTest::newRow("null payload") << R"({"type": "sipAccept", "payload": null})"
                                      << EventMsgType::sipAccept << "{}" << false << false;
        // The null notification leaves its optional empty, while notifySettings is read
        // independently of it and is set.
        QTest::newRow("null notification")
            << R"({"type": "createReaction", "notification": null, "notifySettings": {"mobPush": true}})"
            << EventMsgType::createReaction << "{}" << false << true;
        QTest::newRow("with notification")
            << R"({"type": "createRequestAccess", "payload": {}, "notification": {"title": "T"}})"
            << EventMsgType::createRequestAccess << "{}" << true << false;
    }
    // Runs once for each row of frames_data. The payload is compared as compact dump text, which
    // is why the expected column has no spaces: {"x": 1} in a frame comes back as {"x":1}.
    void frames()
    {
        QFETCH(QString, frame);
        QFETCH(EventMsgType, type);
        QFETCH(QString, payload);
        QFETCH(bool, notification);
        QFETCH(bool, notifySettings);
        const EventMsg e = EventMsg::fromWsJson(Json::parse(frame.toStdString()));
        QCOMPARE(e.type, type);
        QCOMPARE(QString::fromStdString(e.payload.dump()), payload);
        QCOMPARE(e.notification.has_value(), notification);
        QCOMPARE(e.notifySettings.has_value(), notifySettings);
    }

    void malformedFramesFail_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("payload list") << R"({"type": "updateActor", "payload": [1]})";
        QTest::newRow("payload text") << R"({"type": "updateActor", "payload": "x"})";
        QTest::newRow("type number") << R"({"type": 3})";
        // The word "x" names no known type, yet the frame still fails: an undefined type does not
        // excuse a notification of the wrong kind.
        QTest::newRow("notification text") << R"({"type": "x", "notification": "hi"})";
    }
    void malformedFramesFail()
    {
        QFETCH(QString, frame);
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 EventMsg::fromWsJson(Json::parse(frame.toStdString())));
    }
};

QTEST_GUILESS_MAIN(TstEventMsg)
#include "tst_event_msg.moc"
