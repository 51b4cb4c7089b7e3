/*
 * Drives the push client against a fake notification service on the session bus and checks what
 * the service received, what the client recorded and what came out on the event stream. The
 * service is created once, and its log and identifiers carry over between tests, while init()
 * builds a fresh client for each test and cleanup() destroys it. Clicks return as bus signals and
 * end up in m_events through the listener. Two tests install a platform of their own to reach
 * failures the fake service cannot produce.
 */
#include "api/ws/event_stream.h"
#include "core/push/dbus_notification_platform.h"
#include "core/push/push.h"
#include "fake_notification_service.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QUuid>

#include <memory>
#include <stdexcept>

using namespace zel;

namespace {

// Push with its error recording observed.
class ObservedPush : public Push
{
public:
    // One entry per error, the keys joined by commas and then the message, as in "show: none
    // here".
    QStringList recorded;
    void recordNotificationError(const std::exception_ptr &error, const QStringList &keys) override
    {
        // Rethrowing is how the message is read out of an exception_ptr. An error not derived from
        // std::exception would leave this override.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            recorded.append(keys.join(',') + QLatin1String(": ") + QString::fromUtf8(e.what()));
        }
    }
    // What the client believes the service still shows (the default platform's).
    int shownByClient()
    {
        // -1 marks a platform that is not the D-Bus one, so it cannot be mistaken for a D-Bus
        // platform that shows nothing.
        auto *dbus = dynamic_cast<DbusNotificationPlatform *>(plugin());
        return dbus ? dbus->shownCount() : -1;
    }
};

class ThrowingPlatform : public LocalNotificationPlatform
{
public:
    // Has to be set before the first show(), since calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> fail;
    QCoro::Task<> initialize(LocalNotificationSettings) override { co_return; }
    QCoro::Task<> show(int, QString, QString, QString, NotificationDetails) override
    {
        // Because show() is a coroutine, the exception is kept in the task and surfaces where the
        // task is awaited.
        fail();
        co_return;
    }
};

Json chatPayload(const QString &actorId)
{
    return Json{{"actorId", actorId.toStdString()}, {"accId", "w1"}, {"action", "openChat"}};
}

} // namespace

class TestPush : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeNotificationService> m_service;
    std::unique_ptr<ObservedPush> m_push;
    // Filled by the listener from initTestCase() and emptied by init(), so counts within a test
    // start at zero.
    std::vector<EventMsg> m_events;
    // Declared after m_events and therefore destroyed before it, so the vector the listener writes
    // to outlives the subscription.
    EventSubscription m_subscription;

    void show(const QString &ignoreKey, const QString &identity, const QString &title,
              const QString &body, const Json &data)
    {
        // The fake service lives in this same thread, so the wait has to run an event loop, as
        // waitFor does. A blocking wait would keep Notify from being served.
        QCoro::waitFor(m_push->show(ignoreKey, identity, title, body, QString(), data));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The test runs under its own session bus (dbus-run-session).
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "no private bus");
        // A separate connection name gives the service its own connection instead of the shared
        // QDBusConnection::sessionBus().
        auto serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-notifications"));
        QVERIFY(serviceBus.isConnected());
        m_service = std::make_unique<FakeNotificationService>(serviceBus);
        QVERIFY(m_service->publish());
        m_subscription =
            eventsController().listen([this](const EventMsg &e) { m_events.push_back(e); });
    }

    void init()
    {
        // The client's default platform: the notification service on the session bus.
        m_push = std::make_unique<ObservedPush>();
        QCoro::waitFor(m_push->setupLocalNotifications());
        QVERIFY(m_push->initialised());
        QVERIFY(m_push->recorded.isEmpty());
        m_events.clear();
        // Reset here and not at the end of the refusing test, because a failed check returns early
        // and would leave the service refusing for later tests.
        m_service->setFailing(false);
    }

    void cleanup() { m_push.reset(); }

    void showsPreviewWithEscapedBody()
    {
        const qsizetype before = m_service->calls().size();
        show("root", "reaction-1", "Ann <b>&</b>",
             "[b]Hello[/b]   <i>x</i> & [url=https://e]y[/url]\n", chatPayload("a1"));
        QCOMPARE(m_service->calls().size(), before + 1);
        const auto &shown = m_service->calls().last();
        QCOMPARE(shown.appName, QStringLiteral("Zelvaro"));
        // The summary is plain text to the service; only the body is markup.
        QCOMPARE(shown.summary, QStringLiteral("Ann <b>&</b>"));
        QCOMPARE(shown.body, QStringLiteral("Hello x &amp; y"));
        // Actions travel as a flat list of key and label pairs. This is the key "default" with an
        // empty label, the same key that click() sends unless told otherwise.
        QCOMPARE(shown.actions, (QStringList{"default", ""}));
        QCOMPARE(shown.replacesId, 0u);
        QVERIFY(m_push->recorded.isEmpty());
    }

    void sameIdentityReplaces()
    {
        show("root", "reaction-same", "t", "first", chatPayload("a1"));
        const uint first = m_service->calls().last().id;
        const qsizetype openBefore = m_service->open().size();
        show("root", "reaction-same", "t", "second", chatPayload("a1"));
        // The client itself has to remember the identifier and send it back; with replacesId 0 the
        // service would have opened a second notification.
        QCOMPARE(m_service->calls().last().replacesId, first);
        QCOMPARE(m_service->calls().last().id, first);
        QCOMPARE(m_service->open().size(), openBefore);
        show("root", "reaction-other", "t", "third", chatPayload("a1"));
        QCOMPARE(m_service->calls().last().replacesId, 0u);
        QCOMPARE(m_service->open().size(), openBefore + 1);
    }

    void ignoreHoldersNest()
    {
        // Every call uses a new identity, but even a replacement would extend the log. An
        // unchanged count therefore means that Notify was not called at all.
        const auto shows = [&] {
            const qsizetype before = m_service->calls().size();
            show("chat-1", QUuid::createUuid().toString(), "t", "b", chatPayload("chat-1"));
            return m_service->calls().size() > before;
        };
        // Holders are counted: after two adds, the first removal still leaves the chat suppressed
        // and the second one releases it.
        m_push->addActorToIgnore("chat-1");
        m_push->addActorToIgnore("chat-1");
        QVERIFY(!shows());
        m_push->removeActorFromIgnore("chat-1");
        QVERIFY(!shows());
        m_push->removeActorFromIgnore("chat-1");
        QVERIFY(shows());
        // Removing what was never added is harmless.
        m_push->removeActorFromIgnore("chat-1");
        m_push->removeActorFromIgnore("never");
        QVERIFY(shows());
        // An access request's empty ignore key is never suppressed by an open chat.
        m_push->addActorToIgnore("chat-1");
        const qsizetype before = m_service->calls().size();
        show("", "request-uuid", "t", "b", Json::object());
        QCOMPARE(m_service->calls().size(), before + 1);
    }

    void clickPutsOneTapOnTheStream()
    {
        // The additional key "n" checks that the whole payload comes back, not just the fields a
        // tap needs.
        const Json data{{"actorId", "a7"}, {"action", "openActor"}, {"n", 1}};
        show("root", "reaction-click", "t", "b", data);
        const uint id = m_service->calls().last().id;
        // A click on a notification this client did not show is not ours.
        m_service->click(id + 1000);
        m_service->click(id);
        QTRY_COMPARE(m_events.size(), size_t(1));
        QCOMPARE(m_events[0].type, EventMsgType::appPushTap);
        QVERIFY(m_events[0].payload == data);
        QVERIFY(!m_events[0].notification);
        QVERIFY(!m_events[0].notifySettings);
        // The service closed it: the identity shows a fresh notification again.
        QTRY_VERIFY(!m_service->open().contains(id));
        // The service's "closed" signal reaches the client on its own connection.
        QTRY_COMPARE(m_push->shownByClient(), 0);
        // Shown only after the wait above: until the client has handled the closing, it could
        // still send the old identifier as replacesId.
        show("root", "reaction-click", "t", "b", data);
        QCOMPARE(m_service->calls().last().replacesId, 0u);
        // Counted again after more bus traffic, so a late second tap would be noticed.
        QCOMPARE(m_events.size(), size_t(1));
    }

    void refusedCallIsRecordedNotRaised()
    {
        m_service->setFailing(true);
        const qsizetype before = m_service->calls().size();
        // Returns normally although the service refuses. The log stays as it was because Notify
        // leaves before appending, and the error name ends up in the recorded entry.
        show("root", "reaction-refused", "t", "b", Json::object());
        QCOMPARE(m_service->calls().size(), before);
        QCOMPARE(m_push->recorded.size(), 1);
        QVERIFY2(
            m_push->recorded[0].startsWith("show: org.freedesktop.Notifications.Error.Refused"),
            qPrintable(m_push->recorded[0]));
    }

    void guardPassesOtherErrorsOn()
    {
        ObservedPush push;
        auto platform = std::make_unique<ThrowingPlatform>();
        // Taken before the move, since the unique_ptr is empty afterwards. It stays usable only as
        // long as push keeps the platform.
        ThrowingPlatform *raw = platform.get();
        push.setPlatform(std::move(platform));
        QCoro::waitFor(push.setupLocalNotifications());

        // This exception type counts as a platform failure: it is recorded under "show" and the
        // awaited call completes.
        raw->fail = [] { throw MissingPlatformImplementation("none here"); };
        QCoro::waitFor(push.show("", "x", "t", "b", {}, Json::object()));
        QCOMPARE(push.recorded, QStringList{"show: none here"});

        raw->fail = [] { throw std::logic_error("a bug"); };
        // Turns the exception into its message; an empty result means nothing was thrown. The
        // captures live in the lambda object, which has to outlive the coroutine, so it is a named
        // local and not a temporary.
        const auto attempt = [&]() -> QCoro::Task<QString> {
            try {
                co_await push.show("", "x", "t", "b", {}, Json::object());
            } catch (const std::logic_error &e) {
                co_return QString::fromUtf8(e.what());
            }
            co_return QString();
        };
        QCOMPARE(QCoro::waitFor(attempt()), QStringLiteral("a bug"));
        // Still the single entry from the first failure, so the logic_error was passed on without
        // being recorded.
        QCOMPARE(push.recorded.size(), 1);
    }

    void withoutBusSetupIsRecorded()
    {
        ObservedPush push;
        // A name that was never connected yields a disconnected QDBusConnection, which makes
        // set-up fail while the session bus keeps running.
        push.setPlatform(std::make_unique<DbusNotificationPlatform>(
            QDBusConnection(QStringLiteral("not-connected"))));
        QCoro::waitFor(push.setupLocalNotifications());
        QCOMPARE(push.recorded, QStringList{"setup: no session bus"});
        // Set-up runs once.
        QCoro::waitFor(push.setupLocalNotifications());
        QCOMPARE(push.recorded.size(), 1);
        QCoro::waitFor(push.show("", "x", "t", "b", {}, Json::object()));
        // Showing after the failed set-up adds an entry of its own and does not throw.
        QCOMPARE(push.recorded.size(), 2);
    }

    void tapPayloads()
    {
        Push::tapLocalMessage(QString());
        // Valid JSON that is not an object is refused, just like the malformed text after it.
        QVERIFY_THROWS_EXCEPTION(std::exception, Push::tapLocalMessage("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(std::exception, Push::tapLocalMessage("{not json"));
        // A payload nested 100,000 deep cannot be copied onto the stream safely.
        const QString deep = QStringLiteral(R"({"actorId":"a1","x":)") + QString(100000, u'[') +
                             QString(100000, u']') + u'}';
        // The brackets balance, so the text is well-formed and its depth is the only ground for
        // refusal.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Push::tapLocalMessage(deep));
        Push::tapLocalMessage(R"({"actorId":"a1","action":"openActor"})");
        // The empty string and the three refused payloads put nothing on the stream, so this valid
        // one is the first event.
        QTRY_COMPARE(m_events.size(), size_t(1));
        QVERIFY(m_events[0].payload == (Json{{"actorId", "a1"}, {"action", "openActor"}}));
    }

    void noRemotePush()
    {
        const auto [token, kind] = m_push->getPushToken();
        QVERIFY(!token && !kind);
    }

    void notificationIdIsStable_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("id");
        // Fixed values: the identity must not change between runs.
        QTest::newRow("empty") << "" << int(2166136261u & 0x7fffffffu);
        // The mask clears the top bit so that the value fits a non-negative int: 0xe40c292c
        // becomes 0x640c292c.
        QTest::newRow("a") << "a" << int(0xe40c292cu & 0x7fffffffu);
    }
    void notificationIdIsStable()
    {
        QFETCH(QString, identity);
        QFETCH(int, id);
        QCOMPARE(Push::notificationId(identity), id);
        QVERIFY(Push::notificationId(QUuid::createUuid().toString()) >= 0);
        // Compares one pair only; 31 bits cannot give every identity a number of its own.
        QVERIFY(Push::notificationId("r1") != Push::notificationId("r2"));
    }
};

// No GUI is needed, but the core application is: the bus traffic and the QTRY checks depend on its
// event handling.
QTEST_GUILESS_MAIN(TestPush)
#include "tst_push.moc"
