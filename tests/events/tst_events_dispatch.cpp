/*
 * Checks what Events does with the messages of its stream: which calls reach the actors list,
 * which notifications are shown and which actor is opened. The tests write JSON frames; deliver()
 * parses them, adds them to an EventsController and runs the event loop until they have passed
 * through. A fake list and a few callbacks note the outcome as text or requests, which the tests
 * compare with what they expect. init() builds a new stream and a new Events before each test
 * function and data row, so recorded results do not carry over.
 */
#include "core/analytics/zel_analytics.h"
#include "core/events/events.h"
#include "fake_actor_list.h"
#include "support/stderr_capture.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zelvaro_sdk/analytics/fake_analytics_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace zel;

Q_DECLARE_METATYPE(zel::SmartListType)

namespace {

// The frame has to be valid JSON, as the text is parsed here, before the message enters the
// stream. The fields inside may still have the wrong type, which
// malformedEventDoesNotStopLaterOnes() makes use of.
EventMsg eventOf(const QString &frame)
{
    return EventMsg::fromWsJson(Json::parse(frame.toStdString()));
}

} // namespace

class TestEventsDispatch : public QObject
{
    Q_OBJECT
    std::unique_ptr<EventsController> m_stream;
    // Built on *m_stream, so it is declared after the stream and destroyed before it, the same
    // order cleanup() follows.
    std::unique_ptr<Events> m_events;
    std::unique_ptr<FakeActorList> m_list;
    EventsSession m_session;
    // One line per notification in the form key|identity|title|body, for example
    // "a1|r1|T|[b]B[/b]".
    QStringList m_shown;
    QList<Events::OpenRequest> m_opened;
    QStringList m_uncaught;

    // The fixture owns the list and Events gets a plain pointer to it, so a test can destroy the
    // list while Events still exists by resetting m_list.
    void useList(SmartListType type, QSet<QString> actors)
    {
        m_list = std::make_unique<FakeActorList>(type, std::move(actors));
        m_events->setActorsController(m_list.get());
    }

    // Writes frames to the stream and lets it deliver them.
    void deliver(const QStringList &frames)
    {
        bool done = false;
        for (const QString &frame : frames)
            m_stream->add(eventOf(frame));
        // QTRY_VERIFY below runs the event loop until this listener has been called. The listener
        // writes to the local done by reference, so the wait has to stay in this function.
        auto marker = m_stream->listen([&](const EventMsg &) { done = true; });
        EventMsg last;
        // An empty message added after the frames gives the marker something to receive, even when
        // frames is empty.
        m_stream->add(last);
        QTRY_VERIFY(done);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        // The message of an exception_ptr can be read only by rethrowing it. The handler is
        // installed once for the whole run, while init() clears the list it fills, so a test sees
        // its own errors.
        setUncaughtHandler([this](const std::exception_ptr &error, const QString &source) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                m_uncaught.append(source + ": " + QString::fromUtf8(e.what()));
            }
        });
    }

    void init()
    {
        m_stream = std::make_unique<EventsController>();
        m_events = std::make_unique<Events>(*m_stream);
        // The frames in this file are written against these values: user 42, accId "w1" and formId
        // 7 are the session's own, while user 5 and accId "w2" belong to somebody else.
        m_session = EventsSession{42, "w1", 7};
        m_shown.clear();
        m_opened.clear();
        m_uncaught.clear();
        // Returns a copy of m_session as it is at the time of the call, so a test may replace the
        // session after init(), as nobodySignedInAddsNothing() does.
        m_events->setSessionReader([this] { return m_session; });
        // The lambda is a coroutine and takes its parameters by value, so its frame owns them
        // however long it lives. References could dangle if the task outlived the caller's
        // arguments.
        m_events->setNotificationShower(
            [this](QString key, QString identity, ZelNotification n) -> QCoro::Task<> {
                m_shown.append(key + '|' + identity + '|' + n.title + '|' + n.body);
                co_return;
            });
        m_events->setActorOpener([this](Events::OpenRequest request) -> QCoro::Task<> {
            m_opened.append(request);
            co_return;
        });
    }

    void cleanup()
    {
        // Events goes first because it was given both the list and the stream.
        m_events.reset();
        m_list.reset();
        m_stream.reset();
    }

    // Each row is one frame and the exact calls it must cause on the list. listChanges() lists
    // "a1" and "a2", so "n1", "c1" and "zz" in the rows are unlisted ids.
    void listChanges_data()
    {
        QTest::addColumn<SmartListType>("listType");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("calls");
        const auto events = SmartListType::events;
        const auto chats = SmartListType::chats;
        const QString me = R"("access":[{"userId":42,"name":"me"}])";
        const QString other = R"("access":[{"userId":5,"name":"x"}])";

        QTest::newRow("update listed actor")
            << events << R"({"type":"updateActor","payload":{"model":{"id":"a1","accId":"w1"}}})"
            << QStringList{"update a1"};
        QTest::newRow("view listed actor")
            << events << R"({"type":"viewActor","payload":{"model":{"id":"a1"}}})"
            << QStringList{"update a1"};
        // "privs" stands beside "model" in the payload, yet the list must receive it as part of
        // the model.
        QTest::newRow("privileges copied into the model")
            << events
            << R"({"type":"updateActor","payload":{"model":{"id":"a1"},"privs":{"view":true}}})"
            << QStringList{R"(update a1 privs={"view":true})"};
        QTest::newRow("access update of a form is ignored")
            << events
            << R"({"type":"updateAccess","payload":{"objType":"form","model":{"id":"a1"}}})"
            << QStringList{};
        QTest::newRow("access update of an actor")
            << events
            << R"({"type":"updateAccess","payload":{"objType":"actor","model":{"id":"a1"}}})"
            << QStringList{"update a1"};
        QTest::newRow("access created without objType")
            << events << R"({"type":"createAccess","payload":{"model":{"id":"a1"}}})"
            << QStringList{"update a1"};
        // The row has what an unlisted event needs to be added: accId "w1", formId 7 and user 42
        // in "access". The rows after it change one of these, or the list type, to show that the
        // actor is then left out.
        QTest::newRow("new event of the events form joins events")
            << events
            << R"({"type":"updateActor","payload":{"model":{"id":"n1","accId":"w1","formId":7,)" +
                   me + "}}}"
            << QStringList{"add n1"};
        QTest::newRow("new event without the user")
            << events
            << R"({"type":"updateActor","payload":{"model":{"id":"n1","accId":"w1","formId":7,)" +
                   other + "}}}"
            << QStringList{};
        QTest::newRow("new event never joins chats")
            << chats
            << R"({"type":"updateActor","payload":{"model":{"id":"n1","accId":"w1","formId":7,)" +
                   me + "}}}"
            << QStringList{};
        QTest::newRow("new chat joins chats")
            << chats
            << R"({"type":"updateActor","payload":{"model":{"id":"c1","accId":"w1","formId":7,"data":{"chatType":"group"},)" +
                   me + "}}}"
            << QStringList{"add c1"};
        QTest::newRow("another workspace's actor")
            << events
            << R"({"type":"updateActor","payload":{"model":{"id":"n1","accId":"w2","formId":7,)" +
                   me + "}}}"
            << QStringList{};
        // "access" holds who is left after the removal. Here that is user 5 alone, so user 42 has
        // lost the actor and it leaves the list; in the next row user 42 is still there and the
        // actor stays.
        QTest::newRow("access removed from the user")
            << events << R"({"type":"deleteAccess","payload":{"model":{"id":"a1",)" + other + "}}}"
            << QStringList{"remove a1"};
        QTest::newRow("access removed from someone else")
            << events << R"({"type":"deleteAccess","payload":{"model":{"id":"a1",)" + me + "}}}"
            << QStringList{"access a1"};
        QTest::newRow("access removal of an unlisted actor")
            << events << R"({"type":"deleteAccess","payload":{"model":{"id":"zz"}}})"
            << QStringList{};
        QTest::newRow("new entry of a listed root")
            << events
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}}})"
            << QStringList{"entry a1 r1"};
        // Without a rootActorId of its own the entry is matched through treeInfo, with the same
        // result as the row above.
        QTest::newRow("new entry, root in treeInfo")
            << events
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","treeInfo":{"rootActorId":"a1"}}}})"
            << QStringList{"entry a1 r1"};
        QTest::newRow("new entry of an unlisted root")
            << events
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"zz"}}})"
            << QStringList{};
        QTest::newRow("edited entry")
            << events
            << R"({"type":"updateReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}}})"
            << QStringList{"edit a1 r1"};
        QTest::newRow("deleted entry")
            << events
            << R"({"type":"deleteReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}}})"
            << QStringList{"delete a1 r1"};
        QTest::newRow("read by another user")
            << events
            << R"({"type":"readReaction","payload":{"userId":5,"model":{"rootActorId":"a1"}}})"
            << QStringList{"read a1"};
        // The session's user is 42 too, so their own reading causes no call, while that of user 5
        // in the row above gives "read a1".
        QTest::newRow("read by the user")
            << events
            << R"({"type":"readReaction","payload":{"userId":42,"model":{"rootActorId":"a1"}}})"
            << QStringList{};
        // The frames name the listed "a1" both as id and as rootActorId, so it is the type that
        // makes them ignored and not an unknown actor.
        for (const char *type : {"createAttachments", "sipAccept", "sipReject", "sipTranscription",
                                 "createEdge", "deleteEdge", "notificationCreated",
                                 "notificationRead", "notificationCleared", "somethingNew"}) {
            QTest::addRow("ignored %s", type)
                << events
                << QStringLiteral(
                       R"({"type":"%1","payload":{"model":{"id":"a1","rootActorId":"a1"}}})")
                       .arg(type)
                << QStringList{};
        }
    }
    void listChanges()
    {
        QFETCH(SmartListType, listType);
        QFETCH(QString, frame);
        QFETCH(QStringList, calls);
        useList(listType, {"a1", "a2"});
        deliver({frame});
        QCOMPARE(m_list->calls, calls);
        // An exception inside the dispatch would also leave the calls empty, so rows that expect
        // none need this check to tell an ignored event from a failed one.
        QVERIFY2(m_uncaught.isEmpty(), qPrintable(m_uncaught.join('\n')));
    }

    void nobodySignedInAddsNothing()
    {
        m_session = EventsSession{};
        useList(SmartListType::events, {"a1"});
        // The first frame would be added for user 42. The second updates a listed actor, which
        // works without a user and proves that the frames were handled.
        deliver(
            {R"({"type":"updateActor","payload":{"model":{"id":"n1","accId":"w1","formId":7,"access":[{"userId":42}]}}})",
             R"({"type":"updateActor","payload":{"model":{"id":"a1"}}})"});
        QCOMPARE(m_list->calls, QStringList{"update a1"});
    }

    void destroyedListIsNone()
    {
        useList(SmartListType::events, {"a1"});
        // Events is not told about this; actorsController() has to notice by itself that the list
        // is gone, and later frames must not raise an error.
        m_list.reset();
        QCOMPARE(m_events->actorsController(), nullptr);
        deliver(
            {R"({"type":"updateActor","payload":{"model":{"id":"a1"}}})",
             R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}}})"});
        QVERIFY(m_uncaught.isEmpty());
    }

    void malformedEventDoesNotStopLaterOnes()
    {
        useList(SmartListType::events, {"a1"});
        // The first frame fails on its string "model". Its error must arrive in m_uncaught once,
        // and the second frame must still reach the list.
        deliver({R"({"type":"updateActor","payload":{"model":"not an object"}})",
                 R"({"type":"updateActor","payload":{"model":{"id":"a1"}}})"});
        QCOMPARE(m_uncaught.size(), 1);
        QVERIFY2(m_uncaught[0].contains("\"model\" is not an object"), qPrintable(m_uncaught[0]));
        QCOMPARE(m_list->calls, QStringList{"update a1"});
    }

    void notifications_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("shown");
        const QString note =
            R"("notification":{"title":"T","body":"[b]B[/b]","data":{"actorId":"a1"}})";
        QTest::newRow("entry")
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}},)" +
                   note + "}"
            << "a1|r1|T|[b]B[/b]";
        QTest::newRow("entry with mobPush")
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}},"notifySettings":{"mobPush":true},)" +
                   note + "}"
            << "a1|r1|T|[b]B[/b]";
        // "mobPush" silences a notification when it is false; the rows above show that true and a
        // missing "notifySettings" both let it through.
        QTest::newRow("entry without mobPush")
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}},"notifySettings":{"mobPush":false},)" +
                   note + "}"
            << "";
        QTest::newRow("entry without notification")
            << R"({"type":"createReaction","payload":{"model":{"id":"r1","rootActorId":"a1"}}})"
            << "";
        // An access request has no entry id, so its key is empty and its identity is generated.
        // "uuid" is a placeholder that notifications() puts in place of the generated value before
        // comparing.
        QTest::newRow("access request")
            << R"({"type":"createRequestAccess","payload":{},)" + note + "}"
            << "|uuid|T|[b]B[/b]";
        QTest::newRow("access request without notification")
            << R"({"type":"createRequestAccess","payload":{}})"
            << "";
        QTest::newRow("access request without mobPush")
            << R"({"type":"createRequestAccess","payload":{},"notifySettings":{"mobPush":false},)" +
                   note + "}"
            << "";
    }
    void notifications()
    {
        QFETCH(QString, frame);
        QFETCH(QString, shown);
        deliver({frame});
        if (shown.isEmpty()) {
            QVERIFY(m_shown.isEmpty());
            return;
        }
        QCOMPARE(m_shown.size(), 1);
        QString actual = m_shown[0];
        if (shown.contains("|uuid|")) {
            // A fresh version-1 identifier per access request.
            const QStringList parts = actual.split('|');
            // The plain text form is 8-4-4-4-12 digits, 36 characters with the hyphens. The
            // version digit opens the third group, at index 8 + 1 + 4 + 1 = 14.
            QCOMPARE(parts[1].size(), 36);
            QCOMPARE(parts[1][14], QChar('1'));
            actual = parts[0] + "|uuid|" + parts[2] + '|' + parts[3];
        }
        QCOMPARE(actual, shown);
    }

    void tapOpensTheTarget()
    {
        // The workspace must come from the payload: "w9" differs from the session's "w1", so a
        // mix-up would show below.
        deliver(
            {R"({"type":"appPushTap","payload":{"actorId":"c1","accId":"w9","action":"openChat"}})"});
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].actorId, QStringLiteral("c1"));
        QCOMPARE(m_opened[0].route, QStringLiteral("/chat"));
        QCOMPARE(m_opened[0].source, QStringLiteral("push"));
        QCOMPARE(m_opened[0].workspaceId, QStringLiteral("w9"));
        QVERIFY(m_opened[0].query.isEmpty());
    }

    void tapWithoutTarget()
    {
        QStringList log;
        ZelAnalytics::instance().resetForTest();
        // The client writes into the local log, so the reset at the end of the test has to come
        // before log goes out of scope.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&log));
        AnalyticsConfig config;
        config.projectKey = "k";
        ZelAnalytics::instance().setConfig(config);
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // Drops what starting the client may have logged, so that the count of 2 below covers the
        // taps alone.
        log.clear();
        QByteArray err;
        {
            StderrCapture capture;
            // Two ways to have no target: the first payload lacks actorId, the second has one but
            // an action that leads nowhere.
            deliver({R"({"type":"appPushTap","payload":{"accId":"w1","action":"openChat"}})",
                     R"({"type":"appPushTap","payload":{"actorId":"a1","action":"other"}})"});
            err = capture.text();
        }
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(err.count("push tap without a target: "), 2);
        QVERIFY2(err.contains(R"(push tap without a target: {"accId":"w1","action":"openChat"})"),
                 err.constData());
        QTRY_COMPARE(log.size(), 2);
        for (const QString &line : log) {
            QVERIFY2(line.startsWith("capture actor_open "), qPrintable(line));
            for (const char *part :
                 {"source=push", "route=event", "result=no_target", "reason=unroutable_payload"})
                QVERIFY2(line.contains(part), qPrintable(line));
        }
        ZelAnalytics::instance().resetForTest();
    }
};

QTEST_GUILESS_MAIN(TestEventsDispatch)
#include "tst_events_dispatch.moc"
