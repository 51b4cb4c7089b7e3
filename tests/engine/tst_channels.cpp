/*
 * Tests how calls, replies and event streams travel between the two sides of a ChannelBus. Each
 * test gets a new bus with a method handler on the platform side of "test", and acts as the client
 * against it. Messages are delivered on a later turn of the event loop, so a test sends first,
 * then lets the loop run, and only then looks at what came back. Locals captured by reference
 * collect the results.
 */
#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include "../support/stderr_capture.h"

#include <QTest>

using namespace engine;

// Lets a test data column hold a Kind. The declaration has to stand before the first addColumn and
// QFETCH that use the type.
Q_DECLARE_METATYPE(engine::MethodReply::Kind)

class TestChannels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function, and around each data row of one. A
    // handler that one test removes or replaces is therefore back for the next.
    void init();
    void cleanup();
    void replies_data();
    void replies();
    void unknownChannelIsNotImplemented();
    void removedHandlerIsNotImplemented();
    void secondAnswerIgnored();
    void malformedCall_data();
    void malformedCall();
    void deliveryIsLater();
    void busGoneBeforeDelivery();
    void eventStream();
    void eventStreamRefused();

private:
    // Calls `method` on the client side of "test" and waits for the reply.
    MethodReply call(const QString &method, const Value &args = Value(),
                     const QString &channel = QStringLiteral("test"));
    // Owned by the fixture: made in init and deleted in cleanup, or earlier by a test that then
    // sets it to null.
    ChannelBus *m_bus = nullptr;
};

// The channel objects here are temporaries. The handler is registered with the bus's messenger
// under the channel name and goes on answering after the MethodChannel that set it is gone.
void TestChannels::init()
{
    m_bus = new ChannelBus;
    MethodChannel(m_bus->platformSide(), QStringLiteral("test"))
        .setMethodCallHandler([](const MethodCall &c, std::unique_ptr<MethodResult> r) {
            if (c.method == QLatin1String("echo"))
                r->success(c.arguments);
            else if (c.method == QLatin1String("fail"))
                r->error(QStringLiteral("bad"), QStringLiteral("it failed"), Value(int32_t(7)));
            else if (c.method == QLatin1String("twice")) {
                // Two answers to one call: the first has to reach the caller, and the second must
                // produce nothing but a message on stderr.
                r->success(Value("first"));
                r->success(Value("second"));
            } else if (c.method == QLatin1String("drop"))
                return; // the result is released unanswered
            else
                r->notImplemented();
        });
}

// Deleting null does nothing, so this also works after busGoneBeforeDelivery has deleted the bus
// itself.
void TestChannels::cleanup()
{
    delete m_bus;
    m_bus = nullptr;
}

// Turns an asynchronous call into one that returns its reply. The callback stores the reply and
// counts it while qWaitFor runs the event loop for up to two seconds. A missing reply and a
// repeated one both come back as failure replies whose text says what happened.
MethodReply TestChannels::call(const QString &method, const Value &args, const QString &channel)
{
    std::optional<MethodReply> reply;
    int replies = 0;
    MethodChannel(m_bus->clientSide(), channel).invokeMethod(method, args, [&](const MethodReply &r) {
        reply = r;
        ++replies;
    });
    if (!QTest::qWaitFor([&] { return reply.has_value(); }, 2000))
        return MethodReply::failure(QStringLiteral("no reply"));
    // Keeps the loop turning a little longer, so that a second reply to the same call would arrive
    // and be counted. Without this wait the count would be read as soon as the first reply is in.
    QTest::qWait(10);
    if (replies != 1)
        return MethodReply::failure(QStringLiteral("replied %1 times").arg(replies));
    return *reply;
}

void TestChannels::replies_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<MethodReply::Kind>("kind");
    QTest::addColumn<QString>("code");
    QTest::newRow("success") << "echo" << MethodReply::Kind::Success << QString();
    QTest::newRow("error") << "fail" << MethodReply::Kind::Error << "bad";
    QTest::newRow("unknown method") << "nope" << MethodReply::Kind::NotImplemented << QString();
    // A handler that releases its result without answering must look to the caller like one that
    // does not know the method. Otherwise the caller would wait for a reply that never comes.
    QTest::newRow("dropped result") << "drop" << MethodReply::Kind::NotImplemented << QString();
}

void TestChannels::replies()
{
    QFETCH(QString, method);
    QFETCH(MethodReply::Kind, kind);
    QFETCH(QString, code);
    // A map rather than a plain number, so that the echo also shows nested arguments surviving the
    // trip both ways.
    const Value args(ValueMap{{Value("n"), Value(int32_t(1))}});
    const MethodReply reply = call(method, args);
    QCOMPARE(reply.kind, kind);
    QCOMPARE(reply.code, code);
    if (kind == MethodReply::Kind::Success)
        QCOMPARE(reply.value, args);
    if (kind == MethodReply::Kind::Error) {
        QCOMPARE(reply.message, QStringLiteral("it failed"));
        QCOMPARE(reply.details, Value(int32_t(7)));
    }
}

void TestChannels::unknownChannelIsNotImplemented()
{
    QCOMPARE(call(QStringLiteral("echo"), Value(), QStringLiteral("nobody")).kind,
             MethodReply::Kind::NotImplemented);
}

void TestChannels::removedHandlerIsNotImplemented()
{
    // A null handler unregisters the channel. The name is then as unknown to the bus as "nobody"
    // in the test above.
    MethodChannel(m_bus->platformSide(), QStringLiteral("test")).setMethodCallHandler(nullptr);
    QVERIFY(!m_bus->platformSide()->hasHandler(QStringLiteral("test")));
    QCOMPARE(call(QStringLiteral("echo")).kind, MethodReply::Kind::NotImplemented);
}

void TestChannels::secondAnswerIgnored()
{
    StderrCapture err;
    const MethodReply reply = call(QStringLiteral("twice"));
    QCOMPARE(reply.kind, MethodReply::Kind::Success);
    QCOMPARE(reply.value, Value("first"));
    QVERIFY(err.text().contains("answered twice"));
}

void TestChannels::malformedCall_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expectedStderr");
    // The message is one byte, 0x99, which is no type tag, so decoding fails before there is a
    // method name to check.
    QTest::newRow("not a value")
        << QByteArray("\x99")
        << QByteArray("Unable to construct method call from message on channel test\n");
    // An int32 of 1 stands where the name belongs, followed by a null as arguments. The length 6
    // is given because the literal holds zero bytes, at which QByteArray would otherwise stop.
    QTest::newRow("method name not a string")
        << QByteArray("i\x01\x00\x00\x00N", 6)
        << QByteArray("Invalid method call; method name is not a string.\n"
                      "Unable to construct method call from message on channel test\n");
    // The name "echo" is complete but no arguments follow. The literal is split after \x04, as the
    // e of "echo" would otherwise be read as another hex digit.
    QTest::newRow("arguments missing")
        << QByteArray("s\x04" "echo")
        << QByteArray("Unable to construct method call from message on channel test\n");
}

void TestChannels::malformedCall()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expectedStderr);
    StderrCapture err;
    std::optional<QByteArray> reply;
    // Sends raw bytes through the messenger, as MethodChannel would encode a well-formed call. The
    // handler from init cannot be given a call here, yet the sender still has to get an empty
    // reply.
    m_bus->clientSide()->send(QStringLiteral("test"), message,
                              [&](const QByteArray &r) { reply = r; });
    QTRY_VERIFY(reply.has_value());
    QVERIFY(reply->isEmpty()); // not implemented
    QCOMPARE(err.text(), expectedStderr);
}

void TestChannels::deliveryIsLater()
{
    bool handled = false;
    // Registers below the method layer, so the bytes pass as they are, with no codec between the
    // two sides.
    m_bus->platformSide()->setMessageHandler(QStringLiteral("raw"),
                                             [&](const QByteArray &, BinaryReply r) {
                                                 handled = true;
                                                 r(QByteArray("ok"));
                                             });
    QByteArray reply;
    m_bus->clientSide()->send(QStringLiteral("raw"), QByteArray("x"),
                              [&](const QByteArray &r) { reply = r; });
    QVERIFY(!handled); // never re-entrant: the handler runs on a later turn
    QTRY_COMPARE(reply, QByteArray("ok"));
}

void TestChannels::busGoneBeforeDelivery()
{
    bool replied = false;
    MethodChannel(m_bus->clientSide(), QStringLiteral("test"))
        .invokeMethod(QStringLiteral("echo"), Value(), [&](const MethodReply &) { replied = true; });
    // The call is still queued when the bus goes. Turning the loop afterwards must neither deliver
    // it nor run its reply callback.
    delete m_bus;
    m_bus = nullptr;
    QTest::qWait(20);
    QVERIFY(!replied);
}

void TestChannels::eventStream()
{
    // The stream handler moves the sink out here, so the test can send events long after the
    // listen call has been answered.
    std::unique_ptr<EventSink> sink;
    int cancels = 0;
    EventChannel(m_bus->platformSide(), QStringLiteral("events"))
        .setStreamHandler({[&](const Value &, std::unique_ptr<EventSink> s)
                               -> std::optional<StreamError> {
                               sink = std::move(s);
                               return std::nullopt;
                           },
                           [&](const Value &) -> std::optional<StreamError> {
                               ++cancels;
                               return std::nullopt;
                           }});

    QList<Value> events;
    QStringList errors;
    bool done = false;
    std::optional<MethodReply> listenReply;
    auto listener = std::make_unique<EventStreamListener>(m_bus->clientSide(), QStringLiteral("events"));
    listener->listen({[&](const Value &v) { events << v; },
                      [&](const QString &code, const QString &) { errors << code; },
                      [&] { done = true; }},
                     Value(), [&](const MethodReply &r) { listenReply = r; });
    QTRY_VERIFY(sink != nullptr);
    QTRY_VERIFY(listenReply && listenReply->isSuccess());

    // The error is sent between the two values. Once both values have arrived it must be there
    // too, and it must not have ended the stream.
    sink->success(Value("a"));
    sink->error(QStringLiteral("oops"));
    sink->success(Value(int32_t(2)));
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events[0], Value("a"));
    QCOMPARE(events[1], Value(int32_t(2)));
    QCOMPARE(errors, QStringList{QStringLiteral("oops")});

    listener.reset(); // cancels
    // The cancel travels as a message, so it reaches the handler only once the loop turns. By then
    // the sink has to be inactive and drop what it is given.
    QTRY_COMPARE(cancels, 1);
    QVERIFY(!sink->isActive());
    sink->success(Value("after cancel")); // dropped
    QTest::qWait(10);
    QCOMPARE(events.size(), 2);
    // Cancelling from the listener's side is not the end of the stream, so the done callback stays
    // silent.
    QVERIFY(!done);
}

void TestChannels::eventStreamRefused()
{
    EventChannel(m_bus->platformSide(), QStringLiteral("events"))
        .setStreamHandler({[](const Value &, std::unique_ptr<EventSink>) -> std::optional<StreamError> {
            // Returning an error instead of nullopt refuses the stream. Its code comes back in the
            // reply to listen, and the unused sink is released on return.
            return StreamError{QStringLiteral("denied"), QStringLiteral("no")};
        }});
    std::optional<MethodReply> reply;
    EventStreamListener listener(m_bus->clientSide(), QStringLiteral("events"));
    listener.listen({}, Value(), [&](const MethodReply &r) { reply = r; });
    QTRY_VERIFY(reply.has_value());
    QCOMPARE(reply->code, QStringLiteral("denied"));
}

// Makes a QCoreApplication without any GUI, which is enough to run the event loop the bus delivers
// on. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"
