// The end of a call over a scripted room and a manual clock: the bounded
// teardown with its keys, the transport probe, failed joins and their
// reasons, the superseded room and the reconnect tail watchdog.
#include "call_kit_rig.h"

#include "api/api_failure.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/callkit/engine/call_workspace_unavailable.h"
#include "core/callkit/engine/teardown/join_failure_reason.h"
#include "core/callkit/engine/teardown/reconnect_tail_watchdog.h"
#include "core/callkit/engine/teardown/teardown_transport_probe.h"
#include "core/callkit/room/timed_await.h"
#include "core/routing/zel_router.h"
#include "kit_toast.h"
#include "utils/app_toast.h"
#include "utils/redact.h"

#include <QStackedWidget>

#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {
// A key's value as text, "<none>" when the key is missing.
QString keyText(const ZelEventParameters &keys, const QString &key)
{
    // Walks the list from the front and returns the first entry with that name, so a key reported
    // twice shows its first value.
    for (const auto &[name, value] : keys) {
        if (name != key)
            continue;
        // The value is a variant, so each get_if yields null when another type is held and the
        // next type is tried.
        if (const auto *text = std::get_if<QString>(&value))
            return *text;
        if (const auto *number = std::get_if<qint64>(&value))
            return QString::number(*number);
        // Whatever is neither text nor qint64 is taken as a bool. std::get throws
        // std::bad_variant_access for any other held type, so a new kind of value needs its own
        // branch above this line.
        return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QStringLiteral("<none>");
}

QString stageOf(const std::pair<QString, ZelEventParameters> &record)
{
    return keyText(record.second, QStringLiteral("teardown_stage"));
}

QStringList stages(const CallKitRig &rig)
{
    QStringList out;
    for (const auto &record : rig.recorded)
        out << stageOf(record);
    return out;
}

// The diagnostics entries of recorded failures, as their JSON texts.
QStringList failuresInRing(const CallDiagnostics &diagnostics)
{
    // Each text is the compact dump of an entry, without spaces around colons. That is why the
    // tests look for pieces such as "key":"value": text values carry quotes, numbers and bools do
    // not.
    QStringList out;
    for (const auto &entry : diagnostics.snapshot())
        if (entry.value("event", "") == "call_error")
            out << QString::fromStdString(entry.dump());
    return out;
}

// Collects the names of the platform events from the diagnostics snapshot, in its order. An entry
// without a name adds an empty text instead of failing, because value() falls back to its default.
QStringList platformEvents(const CallDiagnostics &diagnostics)
{
    QStringList out;
    for (const auto &entry : diagnostics.snapshot())
        if (entry.value("event", "") == "call_platform_event")
            out << QString::fromStdString(entry.value("platform_event", ""));
    return out;
}

// Turns a throw into an exception_ptr, the form in which joinFailureReason takes its failure. The
// pointer is null when the thrower returns normally.
std::exception_ptr failureOf(const std::function<void()> &thrower)
{
    try {
        thrower();
    } catch (...) {
        // current_exception keeps the exception alive with its real type after the catch block
        // ends, so the receiver can still rethrow it and tell the types apart.
        return std::current_exception();
    }
    return {};
}

// A watchdog on a manual clock whose reports are written down as words.
struct WatchdogRig
{
    // Declared before the watchdog, which is constructed with it. Members are built in this order
    // and destroyed in reverse, so the clock, the list and the flag all outlive the watchdog and
    // its callbacks.
    ManualClock clock;
    QStringList seen;
    // The answer to the watchdog's question whether the room is connected. A test flips it by
    // hand, and the change is noticed at the next tick rather than at once.
    bool connected = false;
    // The callbacks capture this, so a rig has to stay where it was built: in a copy they would
    // still write to the first rig.
    ReconnectTailWatchdog watchdog{
        clock,
        {[this] { return connected; }, [this] { seen << QStringLiteral("skipped"); },
         [this](qint64 at, qint64 since, const QString &reason) {
             // The first number is the time from reconnecting() to the skip, the second the time
             // from the skip to this report. "lost 10000 30000 timeout" means skipped after 10 s
             // and given up 30 s later.
             seen << QStringLiteral("lost %1 %2 %3").arg(at).arg(since).arg(reason);
         },
         [this](qint64 total, qint64 late) {
             // The total runs from reconnecting(), the second number from the skip. With a skip at
             // 10 s and the event at 42 s this writes "late 42000 32000".
             seen << QStringLiteral("late %1 %2").arg(total).arg(late);
         }}};
};

// A query that answers without suspending. The word is taken by value, so it lives in the
// coroutine's own frame and does not depend on the lambda that made the call.
QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> word)
{
    co_return word;
}

// A query that fails. The co_return after the throw cannot be reached, but it makes the function a
// coroutine: the exception is then kept in the task and surfaces when the task is awaited, not
// while the query is being called.
QCoro::Task<std::optional<QString>> failQuery()
{
    throw std::runtime_error("no native peer connection");
    co_return std::nullopt;
}

// A query that stays open until the test sets the release. Its answer "closed" differs from the
// expected "timeout", so a late answer that overwrote the probe's word would show up in the test.
QCoro::Task<std::optional<QString>> hangQuery(SharedResult<bool> release)
{
    co_await release;
    co_return QStringLiteral("closed");
}
} // namespace

// Each private slot is a test of its own, and a slot named like another with _data supplies its
// rows. The tests build their own rig and clock, so timeouts pass only through clock.advance().
// The QTRY macros turn the real event loop, which endCall() needs to get past its first step. A
// failed check returns from the slot at once, so shared state is put back before the checks that
// could skip it.
class TstCallTeardown : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endCallWithoutActorDoesNothing()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        // Cleared after the start, so the call is running when endCall() finds no actor. endCall()
        // then finishes without a turn of the event loop and leaves the call active and its room
        // connected.
        rig.kit->options().actorId.clear();
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QVERIFY(end.done);
        QVERIFY(!rig.kit->ended());
        QVERIFY(rig.kit->IsActiveCall());
        QVERIFY(!rig.room()->calls().contains(QStringLiteral("disconnect")));
    }

    void endingAConnectedCallInOrder()
    {
        CallKitRig rig;
        LogRecorder log;
        QStringList seen;
        CallOptions options = CallKitRig::chatMeeting();
        options.callId = QStringLiteral("call-1");
        // Takes a copy of the room's call list at the moment the handler runs. If the handler ran
        // after the teardown, "disconnect" would already be in that text.
        options.onCallEnded = [&] {
            // The screens are told before the room is torn down.
            seen << QStringLiteral("ended:") + rig.room()->calls().join(QLatin1Char(','));
        };
        QVERIFY(rig.startMeeting(options));
        // A QPointer turns null when its object is deleted, so the test can go on asking about the
        // room after the engine has let go of it.
        QPointer<FakeRoom> room = rig.room();
        // Fetched before the end, because the engine gives up its telemetry as soon as endCall()
        // begins. Without this handle the test could not see that the session was closed.
        const auto telemetry = rig.kit->telemetry();
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        // Blocked and marked at once; the rest after one turn of the event loop.
        QVERIFY(rig.kit->ended());
        QVERIFY(rig.kit->microphoneBlocked());
        QVERIFY(!rig.kit->telemetry());
        // endCall() has returned to its caller here but is not finished: the marks above are set
        // in its synchronous part, the room's teardown follows from the event loop.
        QVERIFY(!end.done);
        QTRY_VERIFY(end.done);
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen[0].contains(QLatin1String("disconnect")));
        // The transport probe asks the room for its state on the clean path too, and disconnect is
        // the last call the room sees.
        QVERIFY(room->calls().contains(QStringLiteral("transportState")));
        QVERIFY(room->calls().endsWith(QStringLiteral("disconnect")));
        // A room that left cleanly is disposed by the next call.
        QVERIFY(!room->calls().contains(QStringLiteral("dispose")));
        QCOMPARE(log.count(QStringLiteral("[endCall] fromPushKit=false call-1")), 1);
        // Teardown lines are logged for trouble alone, so a clean end has none of them and no
        // recorded report either.
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown")), 0);
        QCOMPARE(log.count(QStringLiteral("[CallKit] endCall finish")), 1);
        QVERIFY(telemetry->ended());
        QVERIFY(rig.recorded.isEmpty());
        QVERIFY(!rig.kit->chatFeed());
        // Room events no longer reach the engine.
        QSignalSpy changed(rig.kit.get(), &CallKitSeam::changed);
        room->setRecordingNow(true);
        QCOMPARE(changed.count(), 0);
    }

    void endingAnAlreadyDisconnectedRoom()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting());
        QPointer<FakeRoom> room = rig.room();
        int ended = 0;
        // The room went away on its own while the screen kept its handler.
        room->endFromServer(QStringLiteral("SERVER_SHUTDOWN"));
        // Set after the server ended the room, so the single run counted below comes from
        // endCall() and not from the room's own end.
        rig.kit->options().onCallEnded = [&] {
            ++ended;
            // The same order as for a connected room: the screens hear of the end while the room
            // still exists undisposed.
            QVERIFY(!room->calls().contains(QStringLiteral("dispose")));
        };
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        QCOMPARE(ended, 1);
        // notConnected: no probe, no disconnect, only the disposal.
        QVERIFY(!room->calls().contains(QStringLiteral("transportState")));
        QVERIFY(!room->calls().contains(QStringLiteral("disconnect")));
        QCOMPARE(room->calls().last(), QStringLiteral("dispose"));
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown")), 0);
    }

    // A room that ends because its connection or its media could not be
    // restored tells the user so; a room ended by the server for another
    // reason says nothing.
    void roomEndedByItsMediaShowsTheMessage_data()
    {
        QTest::addColumn<QString>("reason");
        // An empty message stands for a silent end: the row then expects neither a toast nor the
        // log line about the connection.
        QTest::addColumn<QString>("message");
        const QString cannotConnect =
            QStringLiteral("Couldn't connect to the call. Check your connection and try again.");
        QTest::newRow("media not restored")
            << QString::fromLatin1(kRoomMediaFailedReason) << cannotConnect;
        QTest::newRow("server shutdown") << QStringLiteral("SERVER_SHUTDOWN") << QString();
        // A refused resume and one that timed out lead to the same message. The user learns that
        // the connection failed, the log keeps the exact reason.
        QTest::newRow("resume refused") << QStringLiteral("resumeRefused") << cannotConnect;
        QTest::newRow("resume timed out") << QStringLiteral("resumeTimeout") << cannotConnect;
    }
    void roomEndedByItsMediaShowsTheMessage()
    {
        QFETCH(QString, reason);
        QFETCH(QString, message);
        CallKitRig rig;
        LogRecorder log;
        QStackedWidget host;
        host.resize(400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The router is one shared instance and the host lives on this test's stack, so the reset
        // further down belongs to this call.
        ZelRouter::instance().setHost(&host);
        int ended = 0;
        CallOptions options = CallKitRig::chatMeeting();
        options.onCallEnded = [&ended] { ++ended; };
        QVERIFY(rig.startMeeting(options));
        rig.room()->endFromServer(reason);
        // Reset ahead of the checks: a failing one returns from the test and would leave the
        // router's state to the next row.
        ZelRouter::instance().resetForTest();
        QCOMPARE(ended, 1);
        QVERIFY(!rig.kit->IsActiveCall());
        QStringList shown;
        // Toasts are looked for among all descendants of the host. The whole list is compared, so
        // the same message shown twice fails as well.
        for (const KitToast *toast : host.findChildren<KitToast *>())
            shown << toast->message();
        QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
        // The log says why the call ended.
        QCOMPARE(log.count(QStringLiteral("[CallKit] the call ended: its connection could not be "
                                          "resumed (") +
                           reason + QLatin1Char(')')),
                 message.isEmpty() ? 0 : 1);
    }

    void hangingDisconnectTimesOutAndLaterFailureIsOnlyLogged()
    {
        CallKitRig rig;
        LogRecorder log;
        CallOptions options = CallKitRig::chatMeeting();
        options.callId = QStringLiteral("call-9");
        QVERIFY(rig.startMeeting(options));
        QPointer<FakeRoom> room = rig.room();
        // Read before endCall(), which drops the engine's telemetry at once. The report made later
        // must still carry this session's id.
        const QString sessionId = rig.kit->telemetry()->callSessionId();
        room->script(QStringLiteral("disconnect"), FakeRoom::Mode::Hang);
        Outcome end;
        auto t = track(rig.kit->endCall(QStringLiteral("local_end")), &end);
        // Wait until the disconnect is really hanging before moving the clock. The limit starts
        // with the disconnect, so time advanced earlier would not count towards it.
        QTRY_COMPARE(room->hungCount(), 1);
        // The disconnect is given 5000 ms. At 4999 nothing has ended or been reported, and the
        // next millisecond brings the timeout, the report and the disposal.
        rig.clock.advance(4999);
        QVERIFY(!end.done);
        QVERIFY(rig.recorded.isEmpty());
        rig.clock.advance(1);
        QTRY_VERIFY(end.done);
        QCOMPARE(stages(rig), QStringList{QStringLiteral("disconnect_timeout")});
        // After a timeout the room is disposed by force, unlike after a clean leave, where
        // disposal is left to the next call.
        QCOMPARE(room->calls().last(), QStringLiteral("dispose"));
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown disconnect_timeout: ")), 1);
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown timedOut")), 1);
        // The last call's history keeps the failure with its keys.
        const QStringList inRing = failuresInRing(rig.diagnostics);
        QCOMPARE(inRing.size(), 1);
        QVERIFY2(inRing[0].contains(QStringLiteral("\"teardown_stage\":\"disconnect_timeout\"")) &&
                     inRing[0].contains(QStringLiteral("\"call_id\":\"call-9\"")) &&
                     inRing[0].contains(QStringLiteral("\"end_reason\":\"local_end\"")),
                 qPrintable(inRing[0]));
        // The keys of the report, in their order.
        const ZelEventParameters keys = rig.recorded[0].second;
        QStringList names;
        for (const auto &[name, value] : keys)
            names << name;
        // The keys are a list of pairs, not a map, so this comparison fixes their order as well as
        // their names. A new key in the report has to be added here at its place.
        QCOMPARE(names,
                 (QStringList{"call_session_id", "call_id", "room_sid", "lk_state_at_end",
                              "lk_publisher_pc", "lk_subscriber_pc", "lk_peer_connection_present",
                              "teardown_stage", "end_reason"}));
        QCOMPARE(keyText(keys, "call_session_id"), sessionId);
        QCOMPARE(keyText(keys, "call_id"), QStringLiteral("call-9"));
        QCOMPARE(keyText(keys, "room_sid"), QStringLiteral("RM_fake"));
        QCOMPARE(keyText(keys, "lk_state_at_end"), QStringLiteral("connected"));
        // The publisher has no peer connection while the subscriber is connected. One live side is
        // enough, so lk_peer_connection_present below is "true".
        QCOMPARE(keyText(keys, "lk_publisher_pc"), QStringLiteral("absent"));
        QCOMPARE(keyText(keys, "lk_subscriber_pc"), QStringLiteral("connected"));
        QCOMPARE(keyText(keys, "lk_peer_connection_present"), QStringLiteral("true"));
        QCOMPARE(keyText(keys, "end_reason"), QStringLiteral("local_end"));

        // The disconnect that timed out fails later: logged, not recorded.
        room->failHung();
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown disconnect_late_failure: ")),
                 1);
        QCOMPARE(rig.recorded.size(), 1);
        // The next call retires the room without freeing it under its own work.
        QVERIFY(rig.startMeeting());
        QVERIFY(room);
    }

    // The ring is stored: a known secret in a recorded failure goes in reduced.
    void ringKeepsNoSecretOfAFailure()
    {
        CallKitRig rig;
        CallOptions options = CallKitRig::chatMeeting();
        options.callId = QStringLiteral("call-secret-4f8a2c91d7");
        // Registered before the call starts, so the id is already known as a secret when the
        // failure is written to the ring.
        rememberSecret(options.callId);
        QVERIFY(rig.startMeeting(options));
        rig.room()->script(QStringLiteral("disconnect"), FakeRoom::Mode::Fail);
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        const QStringList inRing = failuresInRing(rig.diagnostics);
        // The remembered secrets are shared by the whole process. They are cleared once the
        // entries are copied and before the checks, since a failing check would leave them to the
        // tests that follow.
        forgetSecrets();
        QCOMPARE(inRing.size(), 1);
        QVERIFY2(inRing[0].contains(QStringLiteral("\"teardown_stage\":\"disconnect_failed\"")),
                 qPrintable(inRing[0]));
        QVERIFY2(!inRing[0].contains(options.callId), qPrintable(inRing[0]));
        // The key itself stays and its value becomes "***", so the entry still shows that a call
        // id was present.
        QVERIFY2(inRing[0].contains(QStringLiteral("\"call_id\":\"***\"")), qPrintable(inRing[0]));
    }

    void failingDisconnectAndHangingDisposal()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting());
        QPointer<FakeRoom> room = rig.room();
        // Three faults at once: the disconnect fails, the disposal hangs and the state query
        // hangs. The steps below run on one time line that starts when the query is sent.
        room->script(QStringLiteral("disconnect"), FakeRoom::Mode::Fail);
        room->script(QStringLiteral("dispose"), FakeRoom::Mode::Hang);
        // The subscriber's state query never answers.
        room->script(QStringLiteral("transportState"), FakeRoom::Mode::Hang);
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        // The one hung call is the state query. Its limits run from here, so the clock must not
        // move earlier.
        QTRY_COMPARE(room->hungCount(), 1);
        // The probe is waited for 300 ms at most, with its word still pending.
        rig.clock.advance(300);
        QCOMPARE(stages(rig), QStringList{QStringLiteral("disconnect_failed")});
        QCOMPARE(keyText(rig.recorded[0].second, "lk_subscriber_pc"), QStringLiteral("pending"));
        // The publisher is absent and the subscriber still pending, which allows no answer about a
        // live connection. The key is then left out of the report instead of being sent as false.
        QCOMPARE(keyText(rig.recorded[0].second, "lk_peer_connection_present"),
                 QStringLiteral("<none>"));
        QCOMPARE(room->hungCount(), 2); // the query and the disposal
        // After 1 s the query's word is "timeout"; a later report carries it.
        rig.clock.advance(700);
        // The disposal started at 300 ms and is given 3 s.
        rig.clock.advance(2299);
        QVERIFY(!end.done);
        // 300 + 700 + 2299 makes 3299 ms, one short of the disposal's end at 300 + 3000. This last
        // millisecond reaches 3300 and the disposal is given up.
        rig.clock.advance(1);
        QTRY_VERIFY(end.done);
        QCOMPARE(stages(rig), (QStringList{QStringLiteral("disconnect_failed"),
                                           QStringLiteral("force_dispose_failed")}));
        // The first report said "pending" for the same query. The words are read anew for each
        // report, so this one shows what the probe knew by then.
        QCOMPARE(keyText(rig.recorded[1].second, "lk_subscriber_pc"), QStringLiteral("timeout"));
        QCOMPARE(log.count(QStringLiteral("[endCall] LiveKit teardown abandoned")), 1);
        // Lets the hung query and the hung disposal finish while the room and the rig still exist.
        room->releaseHung();
    }

    void transportProbeWords_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("word");
        // Tells whether the probe hands a failure to its observer. A query that throws or runs out
        // of time is handed over; an empty answer or none at all just becomes "unknown".
        QTest::addColumn<bool>("observed");
        QTest::newRow("no peer connection") << "absent"
                                            << "absent" << false;
        QTest::newRow("state") << "state"
                               << "disconnected" << false;
        QTest::newRow("empty state") << "empty"
                                     << "unknown" << false;
        QTest::newRow("no answer") << "none"
                                   << "unknown" << false;
        QTest::newRow("query fails") << "fail"
                                     << "native_missing" << true;
        QTest::newRow("query hangs") << "hang"
                                     << "timeout" << true;
    }
    void transportProbeWords()
    {
        QFETCH(QString, mode);
        QFETCH(QString, word);
        QFETCH(bool, observed);
        ManualClock clock;
        TeardownTransportProbe probe(clock);
        QStringList told;
        SharedResult<bool> release;
        // Stays empty for the "absent" row. An empty query is how the probe learns that this side
        // has no peer connection.
        TeardownTransportProbe::Query query;
        if (mode == QLatin1String("state"))
            query = [] { return answerWith(QStringLiteral("disconnected")); };
        else if (mode == QLatin1String("empty"))
            query = [] { return answerWith(QString()); };
        else if (mode == QLatin1String("none"))
            query = [] { return answerWith(std::nullopt); };
        else if (mode == QLatin1String("fail"))
            query = [] { return failQuery(); };
        else if (mode == QLatin1String("hang"))
            query = [release] { return hangQuery(release); };
        Outcome ran;
        // The observer gets the name of the side that failed. The subscriber's query answers
        // "connected" in each row, so a trouble on one side is also shown not to disturb the
        // other.
        auto t = track(probe.run([&told](const QString &transport,
                                         const std::exception_ptr &) { told << transport; },
                                 query, [] { return answerWith(QStringLiteral("connected")); }),
                       &ran);
        // Just this row needs the clock. The others are done when run() returns, because their
        // queries answer or fail without suspending.
        if (mode == QLatin1String("hang")) {
            QVERIFY(!ran.done);
            QCOMPARE(probe.publisherWord(), QStringLiteral("pending"));
            clock.advance(999);
            QCOMPARE(probe.publisherWord(), QStringLiteral("pending"));
            // The 1000th millisecond ends the query's time: the word changes from "pending" to
            // "timeout" and run() finishes, though the query itself is still open.
            clock.advance(1);
        }
        QVERIFY(ran.done);
        QCOMPARE(probe.publisherWord(), word);
        QCOMPARE(probe.subscriberWord(), QStringLiteral("connected"));
        QCOMPARE(told, observed ? QStringList{QStringLiteral("publisher")} : QStringList{});
        // The late answer changes nothing any more.
        release.setValue(true);
        QCOMPARE(probe.publisherWord(), word);
    }

    void peerConnectionPresent_data()
    {
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("subscriber");
        // Text instead of a bool, because the answer has three forms: "true", "false" and "none"
        // for not known.
        QTest::addColumn<QString>("present");
        QTest::newRow("connected, absent") << "connected"
                                           << "absent"
                                           << "true";
        QTest::newRow("absent, new") << "absent"
                                     << "new"
                                     << "true";
        QTest::newRow("connecting, failed") << "connecting"
                                            << "failed"
                                            << "true";
        // A live side outweighs an unknown one. "disconnected" counts as live here: the connection
        // object exists even though its link is down.
        QTest::newRow("disconnected, timeout") << "disconnected"
                                               << "timeout"
                                               << "true";
        QTest::newRow("absent, absent") << "absent"
                                        << "absent"
                                        << "false";
        // False needs both sides to be known as gone. "absent", "closed", "failed" and
        // "native_missing" all count as gone.
        QTest::newRow("closed, failed") << "closed"
                                        << "failed"
                                        << "false";
        QTest::newRow("native_missing, closed") << "native_missing"
                                                << "closed"
                                                << "false";
        // One side is gone but the other has not answered, so neither true nor false would be
        // honest and the result stays empty.
        QTest::newRow("absent, pending") << "absent"
                                         << "pending"
                                         << "none";
        QTest::newRow("timeout, unknown") << "timeout"
                                          << "unknown"
                                          << "none";
        QTest::newRow("pending, pending") << "pending"
                                          << "pending"
                                          << "none";
    }
    void peerConnectionPresent()
    {
        QFETCH(QString, publisher);
        QFETCH(QString, subscriber);
        QFETCH(QString, present);
        // An optional bool: the outer test below asks whether there is an answer, the inner one
        // what it is. Testing the optional alone would read a known "false" as true.
        const auto answer = TeardownTransportProbe::peerConnectionPresent(publisher, subscriber);
        QCOMPARE(answer ? (*answer ? QStringLiteral("true") : QStringLiteral("false"))
                        : QStringLiteral("none"),
                 present);
    }

    void joinFailureReason_data()
    {
        // An index into the throwers array of the test below. Rows and array have to keep the same
        // order, and the index is not checked against the array's size.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("reason");
        QTest::newRow("workspace") << 0 << "workspace_unavailable";
        QTest::newRow("api network") << 1 << "api_network";
        QTest::newRow("rpc not authorized") << 2 << "api_notAuthorized";
        // Two different exceptions share this reason: the general AwaitTimeout and the room's own
        // SignalTimeout both mean that the signal side did not answer in time.
        QTest::newRow("await time-out") << 3 << "signal_timeout";
        QTest::newRow("signal time-out") << 4 << "signal_timeout";
        QTest::newRow("media time-out") << 5 << "media_timeout";
        QTest::newRow("negotiation") << 6 << "negotiation";
        QTest::newRow("signal connect") << 7 << "signal_connect";
        // SignalDecode is a RoomError without a word of its own, so it ends in the same general
        // "error" as an unrelated exception.
        QTest::newRow("signal decode") << 8 << "error";
        QTest::newRow("anything else") << 9 << "error";
    }
    void joinFailureReason()
    {
        QFETCH(int, which);
        QFETCH(QString, reason);
        // Exceptions are made by throwing them for real, since the function under test has to tell
        // their types apart from an exception_ptr.
        const std::function<void()> throwers[] = {
            [] { throw CallWorkspaceUnavailable(QStringLiteral("ws1")); },
            [] {
                throw ApiFailure(ApiFailureKind::network, QStringLiteral("network"),
                                 QStringLiteral("host unreachable"));
            },
            [] {
                throw RpcException(QStringLiteral("notAuthorized"), QStringLiteral("no access"));
            },
            [] { throw AwaitTimeout(10000); },
            [] { throw RoomError(RoomErrorKind::SignalTimeout, QStringLiteral("join timed out")); },
            [] {
                throw RoomError(RoomErrorKind::MediaTimeout,
                                QStringLiteral("could not establish pc connection"));
            },
            [] { throw RoomError(RoomErrorKind::Negotiation, QStringLiteral("negotiation")); },
            [] { throw RoomError(RoomErrorKind::SignalConnect, QStringLiteral("refused")); },
            [] { throw RoomError(RoomErrorKind::SignalDecode, QStringLiteral("bad frame")); },
            [] { throw std::logic_error("unexpected"); },
        };
        // The zel:: is needed: inside the class the plain name means this test slot, which hides
        // the free function of the same name.
        QCOMPARE(zel::joinFailureReason(failureOf(throwers[which])), reason);
    }

    void apiFailureOfTheTokenGivesApiReason()
    {
        CallKitRig rig;
        LogRecorder log;
        // The server refuses the room token with a network failure.
        rig.tokenError =
            std::make_exception_ptr(ApiFailure(ApiFailureKind::network, QStringLiteral("network"),
                                               QStringLiteral("host unreachable")));
        Outcome started;
        auto t = track(rig.kit->startCall(CallKitRig::chatMeeting()), &started);
        QVERIFY(started.done);
        // The refused token is dealt with inside startCall(). The caller sees a finished task
        // without an error and learns of the failure through the ended call.
        QVERIFY2(!started.error, qPrintable(started.errorText()));
        QCOMPARE(log.count(QStringLiteral("Failed to join room (api_network)")), 1);
        // The failed join ends the call by itself, and that end needs turns of the event loop, so
        // it is waited for although startCall() is already done.
        QTRY_COMPARE(log.count(QStringLiteral("[CallKit] endCall finish")), 1);
        // The call's end reason reaches the ring.
        bool endedWithReason = false;
        // Each call_ended entry overwrites the flag, so the last one decides. Its reason is
        // "join_failed_" followed by the join's word, here "api_network".
        for (const auto &entry : rig.diagnostics.snapshot())
            if (entry.value("event", "") == "call_ended")
                endedWithReason = entry.value("reason", "") == "join_failed_api_network";
        QVERIFY(endedWithReason);
        bool disconnected = false;
        // Here one matching entry is enough. This event carries the plain "join_failed", without
        // the word that the call_ended entry adds.
        for (const auto &entry : rig.diagnostics.snapshot())
            disconnected = disconnected || (entry.value("event", "") == "call_disconnected" &&
                                            entry.value("reason", "") == "join_failed");
        QVERIFY2(disconnected, qPrintable(rig.diagnostics.snapshotJson()));
    }

    void joinFailureOfAnEndedCallOnlyLogs()
    {
        CallKitRig rig;
        LogRecorder log;
        // The room is created inside startCall(), so it cannot be scripted from outside
        // beforehand. This hook gets it in time for connect to hang from the start.
        rig.prepareRoom = [](FakeRoom &room) {
            room.script(QStringLiteral("connect"), FakeRoom::Mode::Hang);
        };
        Outcome started;
        auto t = track(rig.kit->startCall(CallKitRig::chatMeeting()), &started);
        QPointer<FakeRoom> room = rig.room();
        QCOMPARE(room->hungCount(), 1);
        // The user leaves while the join still runs; then the join fails.
        Outcome end;
        auto te = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        // The kind chosen here is what the log line below must name: SignalConnect becomes
        // "signal_connect".
        room->failHung(RoomErrorKind::SignalConnect);
        QTRY_VERIFY(started.done);
        QVERIFY(!started.error);
        QCOMPARE(log.count(QStringLiteral("[CallKit] join of an ended call failed: "
                                          "signal_connect ")),
                 1);
        // The usual path for a failed join would end the call a second time. Neither its log line
        // nor a second "endCall finish" may appear, because the user has already left.
        QCOMPARE(log.count(QStringLiteral("Failed to join room (")), 0);
        QCOMPARE(log.count(QStringLiteral("[CallKit] endCall finish")), 1);
    }

    void supersededRoomIsRetiredWithinItsLimit()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting());
        QPointer<FakeRoom> first = rig.room();
        first->script(QStringLiteral("disconnect"), FakeRoom::Mode::Hang);
        // A new call while the first one still runs.
        Outcome second;
        // The new call first retires the old room and waits for its disconnect, so startCall()
        // does not finish while that one hangs.
        auto t = track(rig.kit->startCall(CallKitRig::chatMeeting()), &second);
        QVERIFY(!second.done);
        rig.clock.advance(2999);
        QVERIFY(!second.done);
        // The old room is given 3000 ms, less than the 5000 ms of a regular endCall(). When they
        // are over the new call goes on without an error and the failed leave is just logged.
        rig.clock.advance(1);
        QTRY_VERIFY(second.done);
        QVERIFY(!second.error);
        QCOMPARE(log.count(QStringLiteral("[CallKit] superseded room disconnect failed: ")), 1);
        QVERIFY(rig.kit->IsActiveCall());
        QVERIFY(
            platformEvents(rig.diagnostics).contains(QStringLiteral("superseded_room_connected")));
        // Its leave still runs: the room is kept, not freed under it.
        QVERIFY(first);
        first->releaseHung();
    }

    void endedRoomIsNotReportedAsSuperseded()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        // The counterpart of the test above: the first room was ended properly, so starting the
        // next call must not report a connected room left behind.
        QVERIFY(rig.startMeeting());
        QVERIFY(
            !platformEvents(rig.diagnostics).contains(QStringLiteral("superseded_room_connected")));
    }

    void watchdogTimeline()
    {
        WatchdogRig rig;
        ManualClock &clock = rig.clock;
        QStringList &seen = rig.seen;
        // References into the rig: assigning to connected here changes what the watchdog's
        // callback returns.
        bool &connected = rig.connected;
        ReconnectTailWatchdog &watchdog = rig.watchdog;
        // The clock is moved before the watch begins, so the 10000 in the later report is proved
        // to count from reconnecting() and not from the clock's zero.
        clock.advance(1000);
        watchdog.reconnecting();
        QVERIFY(watchdog.watching());
        clock.advance(3000);
        connected = true;    // back without the event, between two ticks
        clock.advance(2000); // tick 5 s: connected once
        QVERIFY(seen.isEmpty());
        // The second tick in a row that finds the room connected. Just then is the event taken as
        // skipped, which leaves an event that is merely a little behind time to arrive.
        clock.advance(5000); // tick 10 s: skipped
        QCOMPARE(seen, QStringList{QStringLiteral("skipped")});
        QVERIFY(!watchdog.watching());
        // After the skip the ticks stop and a second phase starts, which waits up to 30000 ms for
        // the event to show whether it was late or lost.
        QVERIFY(watchdog.awaitingConfirmation());
        clock.advance(29999);
        QCOMPARE(seen.size(), 1);
        clock.advance(1);
        QCOMPARE(seen.last(), QStringLiteral("lost 10000 30000 timeout"));
        QVERIFY(!watchdog.awaitingConfirmation());
        // The event that still comes is late.
        clock.advance(2000);
        // True means that the event came after a skip. The numbers add up from the steps: 10000 +
        // 30000 + 2000 gives 42000 in all, and without the first 10000 it is 32000.
        QVERIFY(watchdog.reconnected());
        QCOMPARE(seen.last(), QStringLiteral("late 42000 32000"));
        // The late event is reported once. A further one finds nothing open and returns false.
        QVERIFY(!watchdog.reconnected());
    }

    void watchdogGivesUpAndRestarts()
    {
        WatchdogRig rig;
        ManualClock &clock = rig.clock;
        QStringList &seen = rig.seen;
        bool &connected = rig.connected;
        ReconnectTailWatchdog &watchdog = rig.watchdog;
        watchdog.reconnecting();
        // Connected on one tick only: not enough.
        clock.advance(5000);
        connected = true;
        clock.advance(5000);
        // Connected at 10 s but gone again by the tick at 15 s, so there are no two good ticks in
        // a row and no skip is reported.
        connected = false;
        // Brings the watch to 120 s in all. By then it has given up without a word, and no timer
        // may be left on the clock.
        clock.advance(110000);
        QVERIFY(!watchdog.watching());
        QVERIFY(seen.isEmpty());
        QCOMPARE(clock.pendingTimers(), 0);
        // A new reconnect after a skip ends the confirmation with "reconnecting".
        watchdog.reconnecting();
        connected = true;
        clock.advance(10000);
        QCOMPARE(seen, QStringList{QStringLiteral("skipped")});
        // 4 s into the 30 s of confirmation, so the coming report says 4000 and names the new
        // reconnect as its cause instead of the timeout.
        clock.advance(4000);
        watchdog.reconnecting();
        QCOMPARE(seen.last(), QStringLiteral("lost 10000 4000 reconnecting"));
        QVERIFY(watchdog.watching());
        // A reconnected event in time: not late, nothing reported.
        QVERIFY(!watchdog.reconnected());
        QVERIFY(!watchdog.watching());
        // Still the skip and the loss from before: an event that comes while the watch runs ends
        // it quietly.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void engineReportsAnUnannouncedReconnect()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting());
        QPointer<FakeRoom> room = rig.room();
        const auto telemetry = rig.kit->telemetry();
        // The room loses its connection and comes back without sending the event, which is the
        // case the watchdog exists for. From the engine's side the 10 s start with the drop.
        room->dropConnection();
        room->resumeSilently();
        rig.clock.advance(9999);
        QCOMPARE(log.count(QStringLiteral("[CallKit] reconnected without RoomReconnectedEvent")),
                 0);
        rig.clock.advance(1);
        QCOMPARE(log.count(QStringLiteral("[CallKit] reconnected without RoomReconnectedEvent")),
                 1);
        QVERIFY(platformEvents(rig.diagnostics).contains(QStringLiteral("reconnect_tail_skipped")));
        // The silent reconnect is counted at the skip, without waiting for the event.
        QCOMPARE(telemetry->reconnectCount(), 1);
        // The confirmation runs out, and this is the point where a report is recorded. The skip
        // alone gives just a log line and a ring entry.
        rig.clock.advance(30000);
        QCOMPARE(log.count(QStringLiteral(
                     "[CallKit] RoomReconnectedEvent lost (timeout, 30000 ms after the watchdog)")),
                 1);
        QCOMPARE(rig.recorded.size(), 1);
        QCOMPARE(rig.recorded[0].first,
                 QStringLiteral("LiveKit reconnect finished without RoomReconnectedEvent"));
        const ZelEventParameters keys = rig.recorded[0].second;
        QCOMPARE(keyText(keys, "reconnect_tail_wait_ms"), QStringLiteral("10000"));
        QCOMPARE(keyText(keys, "reconnect_tail_confirm_ms"), QStringLiteral("30000"));
        QCOMPARE(keyText(keys, "reconnect_tail_resolved_by"), QStringLiteral("timeout"));
        const QStringList inRing = failuresInRing(rig.diagnostics);
        QCOMPARE(inRing.size(), 1);
        // The number and the bool stand without quotes, so they reached the ring as JSON values of
        // their own type and not as text.
        QVERIFY2(inRing[0].contains(QStringLiteral("\"reconnect_tail_confirm_ms\":30000")) &&
                     inRing[0].contains(QStringLiteral("\"lk_mic_muted\":true")) &&
                     inRing[0].contains(QStringLiteral(
                         "\"error\":\"LiveKit reconnect finished without RoomReconnectedEvent")),
                 qPrintable(inRing[0]));
        QCOMPARE(keyText(keys, "lk_published_tracks"), QStringLiteral("0"));
        QCOMPARE(keyText(keys, "lk_remote_participants"), QStringLiteral("0"));
        QCOMPARE(keyText(keys, "lk_mic_muted"), QStringLiteral("true"));
        // The event arrives after all: late, and not counted a second time.
        rig.clock.advance(500);
        // Now the real event comes, 500 ms after the loss was reported: 30000 + 500 gives 30500 ms
        // since the watchdog, and with the 10000 before it 40500 in all.
        room->restoreConnection();
        QCOMPARE(log.count(QStringLiteral(
                     "[CallKit] RoomReconnectedEvent late: 30500 ms after the watchdog")),
                 1);
        QCOMPARE(telemetry->reconnectCount(), 1);
        bool lateInRing = false;
        for (const auto &entry : rig.diagnostics.snapshot())
            lateInRing = lateInRing || (entry.value("event", "") == "call_reconnect_tail_late" &&
                                        entry.value("late_ms", 0) == 30500 &&
                                        entry.value("total_ms", 0) == 40500);
        QVERIFY(lateInRing);
    }

    void endCallStopsTheWatch()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting());
        rig.room()->dropConnection();
        rig.room()->resumeSilently();
        // Leads up to the skip, so endCall() meets a watchdog that is waiting for confirmation and
        // not one that is still ticking.
        rig.clock.advance(10000);
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        // Checked before the event loop turns: the watch is stopped in the synchronous part of
        // endCall(). The clock has not moved since the skip, hence 0 ms.
        QCOMPARE(log.count(QStringLiteral("[CallKit] RoomReconnectedEvent lost (stopped, 0 ms")),
                 1);
        QTRY_VERIFY(end.done);
        // Twice the confirmation time. A timer left running would write a second "lost" line here
        // for a call that is over.
        rig.clock.advance(60000);
        QCOMPARE(log.count(QStringLiteral("[CallKit] RoomReconnectedEvent lost")), 1);
    }
};

// Supplies main(), which builds the application object and runs the slots. The generated moc file
// is included after it because a Q_OBJECT class defined in a .cpp file needs its meta-object code
// in the same file.
QTEST_MAIN(TstCallTeardown)
#include "tst_call_teardown.moc"
