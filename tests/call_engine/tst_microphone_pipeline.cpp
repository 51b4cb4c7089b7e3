// The microphone pipeline of the call engine over a scripted room and a
// manual clock: latest-wins requests, the bounded apply, the publication
// check, the ended-call gate, Fast Connect and the silent-microphone monitor.
#include "call_kit_rig.h"

#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"

#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {

// Flattens one field of a report so tests can compare plain strings. A missing key gives an empty
// string, booleans become "on" or "off", and other values use their JSON form, so the number 6
// reads "6".
QString text(const nlohmann::ordered_json &entry, const char *key)
{
    if (!entry.contains(key))
        return {};
    const auto &value = entry.at(key);
    // Strings are handled before dump(), because dump() would keep the JSON quotes and "ui" would
    // no longer equal the expected word.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("on") : QStringLiteral("off");
    return QString::fromStdString(value.dump());
}

// The microphone reports of the diagnostics ring, one short line each:
// "<operation number> <what> <details>".
QStringList micReports(const CallKitRig &rig)
{
    QStringList out;
    for (const auto &entry : rig.diagnostics.snapshot()) {
        const QString event = text(entry, "event");
        // The prefix is 11 characters long, which is the offset mid(11) cuts off below, so
        // "mic_toggle_attempt_failed" becomes "attempt_failed". Changing the prefix means changing
        // that offset too.
        if (!event.startsWith(QLatin1String("mic_toggle_")))
            continue;
        const QString id = text(entry, "operation_id");
        // Takes what follows the last dash of the operation id, so an id ending in "-7" gives "7".
        // Without a dash lastIndexOf returns -1, the offset becomes 0 and the whole id is kept.
        const QString op = id.mid(id.lastIndexOf(QLatin1Char('-')) + 1);
        const QString what = event.mid(11);
        QString details;
        // Picks the fields worth comparing for each kind of report. The last three branches look
        // at "result" instead of the event name, so a final report reads like "7 result cancelled
        // superseded", with the reason or failure stage after the outcome.
        if (what == QLatin1String("requested"))
            details = text(entry, "target") + QLatin1Char(' ') + text(entry, "origin");
        else if (what == QLatin1String("deferred"))
            details = text(entry, "reason");
        else if (what == QLatin1String("attempt"))
            details = text(entry, "attempt") + QLatin1Char(' ') + text(entry, "stage");
        else if (what == QLatin1String("attempt_failed"))
            details = text(entry, "stage");
        else if (text(entry, "result") == QLatin1String("cancelled"))
            details = QStringLiteral("cancelled ") + text(entry, "reason");
        else if (text(entry, "result") == QLatin1String("failed"))
            details = QStringLiteral("failed ") + text(entry, "failure_stage");
        else
            details = text(entry, "result");
        out << op + QLatin1Char(' ') + what + QLatin1Char(' ') + details;
    }
    return out;
}

// Returns the full entries whose event name matches exactly, for tests that need fields micReports
// leaves out. The default empty string lets an entry without "event" pass through the comparison
// instead of throwing.
QList<nlohmann::ordered_json> entriesNamed(const CallKitRig &rig, const char *event)
{
    QList<nlohmann::ordered_json> out;
    for (const auto &entry : rig.diagnostics.snapshot())
        if (entry.value("event", std::string()) == event)
            out << entry;
    return out;
}

// Reads the state from the room itself, not from what the engine was asked for. A missing room or
// local participant counts as off, so it can be called while the join is still under way.
bool microphoneOn(const CallKitRig &rig)
{
    const LocalParticipant *local = rig.room() ? rig.room()->localParticipant() : nullptr;
    return local && local->isMicrophoneEnabled();
}

// Sets the microphone choice explicitly, because it decides the path of the join: on goes through
// Fast Connect, off makes the engine send its own "off" request once joined.
CallOptions meetingWithMicrophone(bool on)
{
    CallOptions options = CallKitRig::chatMeeting();
    options.microphoneOn = on;
    return options;
}

} // namespace

// The engine tests share one pattern: build a fresh CallKitRig, script how the fake room answers,
// start requests with track(), then compare the reports. Hang keeps a room call open until
// releaseHung(), and timeouts pass through rig.clock, so no test waits out real seconds for them.
// Operation numbers are read from the first report and not hard-coded, since the join may already
// have used some.
class TstMicrophonePipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three quick toggles while the room is not ready: the first two are
    // deferred and superseded, the last is applied once the room is ready.
    void togglesWhileNotReady_data()
    {
        // The phase selects how the room is made unready; the reason is the word the engine must
        // give for deferring in that phase.
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("reason");
        QTest::newRow("connecting") << "connecting"
                                    << "local_participant_missing";
        QTest::newRow("reconnecting") << "reconnecting"
                                      << "room_reconnecting";
    }
    void togglesWhileNotReady()
    {
        QFETCH(QString, phase);
        QFETCH(QString, reason);
        CallKitRig rig;
        const bool connecting = phase == QLatin1String("connecting");
        // The hang has to be scripted through prepareRoom, set before startCall, because the room
        // begins connecting within that call.
        if (connecting)
            rig.prepareRoom = [](FakeRoom &room) {
                room.script(QStringLiteral("connect"), FakeRoom::Mode::Hang);
            };
        Outcome started;
        // With the microphone choice off the start would ask it off once
        // joined; the connecting row joins with it on.
        auto ts = track(rig.kit->startCall(meetingWithMicrophone(connecting)), &started);
        if (!connecting) {
            // The drop needs a finished join, otherwise this row would test the connecting phase
            // again.
            QVERIFY(started.done);
            rig.room()->dropConnection();
        }
        // Drops the reports of the join, so that the first line left belongs to the first toggle
        // and its number can serve as the base below.
        rig.diagnostics.clear();

        Outcome on1, off, on2;
        auto t1 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on1);
        auto t2 = track(rig.kit->setMicrophoneEnabledFixIOS(false), &off);
        auto t3 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on2);
        // Deferred requests complete at once.
        QVERIFY(on1.done && off.done && on2.done);
        QVERIFY(!microphoneOn(rig));
        // Takes the operation number from the first word of the first report. If there are no
        // reports, value(0) is empty and the number becomes 0, so the comparison fails without an
        // out-of-range access.
        const QString first = micReports(rig).value(0).section(QLatin1Char(' '), 0, 0);
        const int n = first.toInt();
        // The three requests get consecutive numbers: if the first report starts with "4", op(0),
        // op(1) and op(2) are "4", "5" and "6".
        const auto op = [n](int k) { return QString::number(n + k); };
        // The order matters: a new request is reported as requested and deferred first, and the
        // one it replaces is cancelled as superseded after that.
        QCOMPARE(
            micReports(rig),
            QStringList({op(0) + " requested on ui", op(0) + " deferred " + reason,
                         op(1) + " requested off ui", op(1) + " deferred " + reason,
                         op(0) + " result cancelled superseded", op(2) + " requested on ui",
                         op(2) + " deferred " + reason, op(1) + " result cancelled superseded"}));

        // Makes the room ready in the way that fits the phase: the hung connect is let through, or
        // the dropped connection comes back. Nobody repeats the toggle, so the switch must come
        // from the request that was kept.
        if (connecting)
            rig.room()->releaseHung();
        else
            rig.room()->restoreConnection();
        QTRY_VERIFY(microphoneOn(rig));
        // Skips the eight lines already compared above. What follows is searched and not compared
        // as a whole, because the join of the connecting row can add reports of its own.
        const QStringList after = micReports(rig).mid(8);
        QVERIFY2(after.contains(op(2) + " attempt 1 publish"), qPrintable(after.join('\n')));
        QVERIFY2(after.contains(op(2) + " result success"), qPrintable(after.join('\n')));
        // The superseded operations must stay silent from here on. The space after the group keeps
        // number 4 from also matching 41.
        QCOMPARE(after.filter(QRegularExpression("^(" + op(0) + "|" + op(1) + ") ")).size(), 0);
        QVERIFY(!rig.kit->microphoneIntents().pending());
        if (connecting) {
            QVERIFY(started.done);
            QVERIFY(!started.error);
        }
    }

    // A toggle during an apply waits with "apply_in_flight" and is applied
    // right after the first apply completes.
    void toggleDuringApplyWaitsForIt()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        rig.diagnostics.clear();
        rig.room()->script(QStringLiteral("microphone"), FakeRoom::Mode::Hang);
        Outcome on, off;
        auto t1 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on);
        QVERIFY(!on.done);
        // The request is still open because its room call hangs, which is the state the second
        // toggle has to meet.
        QVERIFY(rig.kit->microphoneIntents().applying());
        auto t2 = track(
            rig.kit->setMicrophoneEnabledFixIOS(false, MicrophoneRequestOrigin::keyboard), &off);
        // The waiting request completes for its caller at once, although its switch has not run.
        // The single hung call shows that it has not reached the room.
        QVERIFY(off.done);
        QCOMPARE(rig.room()->hungCount(), 1);

        // Answer mode must be set before the release, because the release starts the waiting
        // switch, which would otherwise hang as well.
        rig.room()->script(QStringLiteral("microphone"), FakeRoom::Mode::Answer);
        rig.room()->releaseHung();
        QVERIFY(on.done);
        QVERIFY(!on.error);
        // The first request finishes within releaseHung(); the follow-up apply may need the event
        // loop, so it is polled for.
        QTRY_VERIFY(!rig.kit->microphoneIntents().applying());
        QVERIFY(!microphoneOn(rig));
        QStringList reports = micReports(rig);
        const QString a = reports.value(0).section(' ', 0, 0);
        const QString b = QString::number(a.toInt() + 1);
        // The second operation is requested and deferred while the first is open, and its attempt
        // comes after the first one's result: two applies do not overlap.
        QCOMPARE(reports, QStringList({a + " requested on ui", a + " attempt 1 publish",
                                       b + " requested off keyboard",
                                       b + " deferred apply_in_flight", a + " result success",
                                       b + " attempt 1 publish", b + " result success"}));
        // Three switches reach the room: the engine's own "off" after the join, then the "on" and
        // the "off" of this test.
        QCOMPARE(rig.room()->calls().count(QStringLiteral("microphone")), 3);
    }

    // A hung apply is abandoned at 5 s and queued again; when it finally
    // completes with another state than the latest request, the latest
    // target is applied.
    void hungApplyIsAbandonedAndReconciled()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        rig.diagnostics.clear();
        rig.room()->script(QStringLiteral("microphone"), FakeRoom::Mode::Hang);
        Outcome on;
        auto t1 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on);
        QVERIFY(!on.done);
        // Checks both sides of the limit: at 4999 ms the request is still open, and one more
        // millisecond abandons it.
        rig.clock.advance(4999);
        QVERIFY(!on.done);
        rig.clock.advance(1);
        QVERIFY(on.done);
        // Running out of time is no error for the caller, since the request is still wanted and
        // stays queued.
        QVERIFY(!on.error);
        QVERIFY(log.mentions(QStringLiteral("microphone apply abandoned after 5000 ms")));
        auto &intents = rig.kit->microphoneIntents();
        // The abandoned apply no longer blocks the pipeline, although its room call is still
        // hanging. The target is back in the queue, still "on".
        QVERIFY(!intents.applying());
        QVERIFY(intents.pending());
        QCOMPARE(intents.pending()->target, true);
        const QStringList reports = micReports(rig);
        const QString a = reports.value(0).section(' ', 0, 0);
        // The final "deferred" carries the same number as the attempt: the operation is queued
        // again and does not end with the timeout.
        QCOMPARE(reports,
                 QStringList({a + " requested on ui", a + " attempt 1 publish",
                              a + " attempt_failed apply_timeout", a + " deferred apply_timeout"}));

        // The user turns it off; that applies at once and supersedes the
        // queued one.
        rig.room()->script(QStringLiteral("microphone"), FakeRoom::Mode::Answer);
        Outcome off;
        auto t2 = track(rig.kit->setMicrophoneEnabledFixIOS(false), &off);
        // This switch runs at once because no apply is in flight any more, and it empties the
        // queue of the older "on".
        QVERIFY(off.done);
        QVERIFY(!microphoneOn(rig));
        QVERIFY(!intents.pending());

        // The abandoned switch lands late and turns the microphone on; the
        // reconciliation turns it off again.
        const int switches = rig.room()->calls().count(QStringLiteral("microphone"));
        rig.room()->releaseHung();
        QTRY_VERIFY(!microphoneOn(rig));
        QCOMPARE(rig.room()->calls().count(QStringLiteral("microphone")), switches + 1);
        // The late completion must not overwrite the wish: the user's last request was "off" and
        // that stays the desired state.
        QCOMPARE(intents.desired(), std::optional<bool>(false));
        QVERIFY(!intents.applying());
    }

    // An apply abandoned while another request waits: its operation is
    // cancelled "apply_timeout" and the waiting request goes next.
    void abandonedApplyGivesWayToTheWaitingRequest()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        rig.diagnostics.clear();
        rig.room()->script(QStringLiteral("microphone"), FakeRoom::Mode::Hang);
        Outcome on, off;
        auto t1 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on);
        auto t2 = track(rig.kit->setMicrophoneEnabledFixIOS(false), &off);
        // Affects calls made from now on; the first one keeps hanging. The waiting request
        // therefore gets an answer when the timeout lets it go.
        rig.room()->script(QStringLiteral("microphone"), FakeRoom::Mode::Answer);
        rig.clock.advance(5000);
        QVERIFY(on.done && off.done);
        QTRY_VERIFY(!rig.kit->microphoneIntents().applying());
        const QStringList reports = micReports(rig);
        const QString a = reports.value(0).section(' ', 0, 0);
        const QString b = QString::number(a.toInt() + 1);
        // With a newer request waiting, the abandoned operation ends here. Without one, as in
        // hungApplyIsAbandonedAndReconciled, it is queued again instead.
        QVERIFY2(reports.contains(a + " result cancelled apply_timeout"),
                 qPrintable(reports.join('\n')));
        QVERIFY2(reports.contains(b + " result success"), qPrintable(reports.join('\n')));
        QVERIFY(!rig.kit->microphoneIntents().pending());
        // The abandoned switch ends too; nothing is left hanging.
        rig.room()->releaseHung();
    }

    // The room answers another state while it is ready: a publish failure
    // that reaches the caller, is reported and logged.
    void unconfirmedStateFailsTheRequest()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        rig.diagnostics.clear();
        // The room now completes the switch but leaves the microphone as it was, so the request
        // fails on the check of the state and not on an error from the room.
        rig.room()->setMicrophoneStuck(true);
        // The counter is compared with its value before the request, so that only this failure is
        // measured.
        const int failuresBefore = rig.kit->telemetry()->publishFailures();
        Outcome on;
        auto t = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on);
        QVERIFY(on.done);
        QCOMPARE(on.errorText(), QStringLiteral("LiveKit did not confirm microphone state"));
        const QStringList reports = micReports(rig);
        const QString a = reports.value(0).section(' ', 0, 0);
        QCOMPARE(reports,
                 QStringList({a + " requested on ui", a + " attempt 1 publish",
                              a + " attempt_failed publish", a + " result failed publish"}));
        QCOMPARE(rig.kit->telemetry()->publishFailures(), failuresBefore + 1);
        QCOMPARE(log.count(QStringLiteral("Failed to set microphone enabled=true")), 1);
        // A failed apply must free the pipeline, or later toggles would keep waiting behind it.
        QVERIFY(!rig.kit->microphoneIntents().applying());
    }

    // The room goes away while a switch runs: the answer differs from the
    // target, and the operation is cancelled "lifecycle" rather than failed.
    void roomGoneDuringTheSwitchCancels()
    {
        CallKitRig rig;
        LogRecorder log;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        rig.diagnostics.clear();
        FakeRoom *room = rig.room();
        // Hanging gives the test time to drop the connection in the middle of the switch, and the
        // stuck microphone makes the late answer differ from the target.
        room->script(QStringLiteral("microphone"), FakeRoom::Mode::Hang);
        room->setMicrophoneStuck(true);
        Outcome on;
        auto t = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on);
        // The drop has to come before the release. The mismatch is then judged while the room is
        // not ready; with a ready room it would count as a publish failure, as in the test before.
        room->dropConnection();
        room->releaseHung();
        QVERIFY(on.done);
        QVERIFY2(!on.error, qPrintable(on.errorText()));
        const QStringList reports = micReports(rig);
        const QString a = reports.value(0).section(' ', 0, 0);
        QCOMPARE(reports, QStringList({a + " requested on ui", a + " attempt 1 publish",
                                       a + " result cancelled lifecycle"}));
        // The text stops before the value, so a failure logged for either target would be found.
        QCOMPARE(log.count(QStringLiteral("Failed to set microphone enabled=")), 0);
    }

    // The words that keep Fast Connect from publishing the microphone, and
    // what counts as a live microphone track.
    void fastConnectAllowed_data()
    {
        // The expected result follows from both inputs: without a request nothing is allowed, and
        // with one only "restricted" and "permanentlyDenied" among these words refuse. "denied"
        // and "limited" still pass.
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("granted") << "granted" << true << true;
        QTest::newRow("not requested") << "granted" << false << false;
        QTest::newRow("denied") << "denied" << true << true;
        QTest::newRow("limited") << "limited" << true << true;
        QTest::newRow("restricted") << "restricted" << true << false;
        QTest::newRow("permanently denied") << "permanentlyDenied" << true << false;
    }
    void fastConnectAllowed()
    {
        QFETCH(QString, permission);
        QFETCH(bool, requested);
        QFETCH(bool, allowed);
        QCOMPARE(fastConnectMicrophoneAllowed(permission, requested), allowed);
    }
    void microphoneTrackLiveness()
    {
        FakeRoom room;
        // No publication counts as not live, so callers may pass the result of a lookup that found
        // nothing.
        QVERIFY(!microphoneTrackLive(nullptr));
        auto publication = std::make_shared<TrackPublication>(
            &room, QStringLiteral("local"), QStringLiteral("TR_1"), QStringLiteral("microphone"),
            TrackSource::Microphone, TrackKind::Audio, false, true);
        QVERIFY(microphoneTrackLive(publication));
        publication->applyMuted(true);
        QVERIFY(!microphoneTrackLive(publication));
        // Unmuted again first, so that the lost subscription is the only reason left for the next
        // result.
        publication->applyMuted(false);
        publication->applySubscribed(false);
        QVERIFY(!microphoneTrackLive(publication));
    }

    // After the end of a call every request is refused and reported, with
    // "call_id" only when there is one.
    void requestAfterEndIsRefused_data()
    {
        QTest::addColumn<bool>("withCallId");
        QTest::newRow("joined call") << true;
        // A start refused for its empty workspace keeps an empty call id.
        QTest::newRow("refused start") << false;
    }
    void requestAfterEndIsRefused()
    {
        QFETCH(bool, withCallId);
        CallKitRig rig;
        LogRecorder log;
        if (withCallId) {
            QVERIFY(rig.startMeeting(meetingWithMicrophone(true)));
        } else {
            CallOptions options = meetingWithMicrophone(true);
            // The start fails on the missing workspace and its error reaches the caller. The call
            // can still be ended afterwards, which brings this row to the same blocked state
            // without a call id.
            options.workspaceId.clear();
            Outcome refused;
            auto tr = track(rig.kit->startCall(options), &refused);
            QVERIFY(refused.done && refused.error);
        }
        Outcome ended;
        auto te = track(rig.kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QVERIFY(rig.kit->microphoneBlocked());
        const QString callId = rig.kit->options().callId;
        QCOMPARE(callId.isEmpty(), !withCallId);

        QStringList analytics;
        // The client is installed after the call has ended, so the list does not collect the
        // events of the join and the end.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&analytics));
        Outcome analyticsOn;
        auto ta = track(ZelAnalytics::instance().initPosthog(), &analyticsOn);
        rig.diagnostics.clear();
        // The room's calls are recorded before the request, so that the comparison at the end
        // proves it did not reach the room.
        const QStringList callsBefore = rig.room()->calls();
        Outcome request;
        auto t = track(rig.kit->setMicrophoneEnabledFixIOS(true, MicrophoneRequestOrigin::keyboard),
                       &request);
        QVERIFY(request.done);
        // A refused request completes normally for its caller; the refusal shows in the log and in
        // analytics.
        QVERIFY(!request.error);
        // The fake client writes to a list local to this test, so the shared analytics instance is
        // reset before that list goes out of scope.
        ZelAnalytics::instance().resetForTest();

        // The log line ends with the call id, so for the refused start it ends right after
        // "call_id=". Analytics differs: there the whole field is left out.
        QCOMPARE(log.count(QStringLiteral("Microphone request after call end ignored: enabled=true "
                                          "origin=keyboard call_id=") +
                           callId),
                 1);
        const QStringList refused = analytics.filter(QStringLiteral("mic_request_after_end"));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(QLatin1String("target=on")) &&
                     refused[0].contains(QLatin1String("origin=keyboard")),
                 qPrintable(refused[0]));
        QCOMPARE(refused[0].contains(QLatin1String("call_id=")), withCallId);
        // Nothing else: no operation, no switch.
        QVERIFY(micReports(rig).isEmpty());
        QCOMPARE(rig.room()->calls(), callsBefore);
    }

    // Fast Connect: the microphone asked for is published with the connect.
    void fastConnectPublishesWithTheJoin_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("published") << false;
        QTest::newRow("not published") << true;
    }
    void fastConnectPublishesWithTheJoin()
    {
        QFETCH(bool, stuck);
        CallKitRig rig;
        LogRecorder log;
        // Set before the start, because Fast Connect publishes the microphone during the connect
        // itself and no later switch is made for it.
        rig.prepareRoom = [stuck](FakeRoom &room) { room.setMicrophoneStuck(stuck); };
        QVERIFY(rig.startMeeting(meetingWithMicrophone(true)));
        // The room is asked for the microphone in both rows; they differ in whether it then really
        // comes on.
        QCOMPARE(rig.room()->lastConnectOptions().microphone, true);
        QCOMPARE(rig.kit->micPermission(), QStringLiteral("granted"));
        QCOMPARE(microphoneOn(rig), !stuck);
        const QStringList reports = micReports(rig);
        const QString a = reports.value(0).section(' ', 0, 0);
        if (!stuck) {
            QCOMPARE(reports, QStringList({a + " requested on initial",
                                           a + " attempt 1 fast_connect", a + " result success"}));
            QCOMPARE(log.count(QStringLiteral("Fast Connect microphone was not published")), 0);
            QVERIFY(rig.kit->telemetry()->micEverEnabled());
        } else {
            // The join itself succeeds here. What fails is the check afterwards that finds no
            // published microphone, so the stage is "fast_connect" and one publish failure is
            // counted.
            QCOMPARE(reports,
                     QStringList({a + " requested on initial", a + " attempt 1 fast_connect",
                                  a + " attempt_failed fast_connect",
                                  a + " result failed fast_connect"}));
            QCOMPARE(log.count(QStringLiteral("Fast Connect microphone was not published")), 1);
            QCOMPARE(rig.kit->telemetry()->publishFailures(), 1);
            // The call goes on.
            QVERIFY(rig.kit->IsActiveCall());
        }
    }

    // Without the microphone asked for, the join publishes none and opens no
    // Fast Connect operation.
    void joinWithoutMicrophoneOpensNoFastConnect()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        QCOMPARE(rig.room()->lastConnectOptions().microphone, false);
        const QStringList reports = micReports(rig);
        QVERIFY2(reports.filter("fast_connect").isEmpty(), qPrintable(reports.join('\n')));
        // The engine's own "off" request after the join.
        QVERIFY2(reports.filter("requested off initial").size() == 1,
                 qPrintable(reports.join('\n')));
    }

    // A failed join fails the waiting intent at "connection", not counted as
    // a publish failure; the Fast Connect operation fails at "fast_connect".
    void failedJoinFailsThePendingIntent_data()
    {
        QTest::addColumn<bool>("microphone");
        QTest::newRow("microphone off") << false;
        QTest::newRow("fast connect") << true;
    }
    void failedJoinFailsThePendingIntent()
    {
        QFETCH(bool, microphone);
        CallKitRig rig;
        std::unique_ptr<Outcome> asked = std::make_unique<Outcome>();
        // The request starts inside the callback below but finishes later, so its task is kept out
        // here, where it outlives the callback.
        std::optional<QCoro::Task<>> asking;
        std::shared_ptr<CallTelemetrySession> telemetry;
        // Asked while the join signs in, before the room connects.
        rig.onAuth = [&] {
            // The call's telemetry; the end lets go of it.
            telemetry = rig.kit->telemetry();
            // Scripted here because the room already exists at this point and has not connected
            // yet, so the failure hits the coming connect.
            rig.room()->script(QStringLiteral("connect"), FakeRoom::Mode::Fail,
                               RoomErrorKind::SignalConnect);
            asking.emplace(track(rig.kit->setMicrophoneEnabledFixIOS(true), asked.get()));
        };
        Outcome started;
        auto t = track(rig.kit->startCall(meetingWithMicrophone(microphone)), &started);
        QVERIFY(started.done);
        // The failed join is not thrown at whoever started the call: startCall completes normally
        // and the call ends by itself, which is polled for below.
        QVERIFY(!started.error);
        QVERIFY(asked->done);
        QTRY_VERIFY(rig.kit->ended());
        const QStringList reports = micReports(rig);
        // Finds the operation by its origin and not by position, since in the "fast connect" row
        // the join opens an operation of its own.
        const QString ui = reports.filter(" requested on ui").value(0).section(' ', 0, 0);
        QVERIFY(!ui.isEmpty());
        QVERIFY2(reports.contains(ui + " deferred local_participant_missing"),
                 qPrintable(reports.join('\n')));
        QVERIFY2(reports.contains(ui + " attempt_failed connection"),
                 qPrintable(reports.join('\n')));
        QVERIFY2(reports.contains(ui + " result failed connection"),
                 qPrintable(reports.join('\n')));
        if (microphone) {
            QVERIFY2(reports.filter(" result failed fast_connect").size() == 1,
                     qPrintable(reports.join('\n')));
            // The one failure belongs to the Fast Connect operation. The waiting request fails at
            // "connection" in both rows and adds nothing, which is why the other row expects 0.
            QCOMPARE(telemetry->publishFailures(), 1);
        } else {
            QCOMPARE(telemetry->publishFailures(), 0);
        }
        // Neither a queued request nor a wish may outlive the failed call.
        QVERIFY(!rig.kit->microphoneIntents().pending());
        QVERIFY(!rig.kit->microphoneIntents().desired());
    }

    // The end of the call cancels what waited with "call_ended".
    void endCallCancelsThePendingIntent()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(false)));
        // Without a connection the request below can only be queued, which leaves something for
        // the end of the call to cancel.
        rig.room()->dropConnection();
        Outcome on;
        auto t1 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &on);
        const QStringList before = micReports(rig);
        // The last report is the deferral of this request, so its first word is the operation
        // number to look for later.
        const QString a = before.last().section(' ', 0, 0);
        QVERIFY(rig.kit->microphoneIntents().pending());
        Outcome ended;
        auto te = track(rig.kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QVERIFY(!rig.kit->microphoneIntents().pending());
        QVERIFY2(micReports(rig).contains(a + " result cancelled call_ended"),
                 qPrintable(micReports(rig).join('\n')));
    }

    // Silent microphone: the sixth stagnant sample in a row reports the
    // bytes that do not grow, once per call.
    void silentMicrophoneReportedOnTheSixthStagnantSample()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(true)));
        const auto publication =
            rig.room()->localParticipant()->publicationBySource(TrackSource::Microphone);
        QVERIFY(publication);
        // Fixed numbers, 4000 bytes and 40 packets, make each later sample look like a microphone
        // that sends nothing new.
        rig.room()->setSenderStats(publication->sid(), AudioSenderStats{4000, 40});
        auto &monitor = rig.kit->microphoneHealth();
        QVERIFY(monitor.running());
        // Samples come every 10 seconds. The first has nothing to compare with, so it stores 4000
        // as the baseline and the count stays 0.
        rig.clock.advance(10'000);
        QCOMPARE(monitor.stagnantSamples(), 0);
        QCOMPARE(monitor.lastBytesSent(), std::optional<qint64>(4000));
        // Five more equal samples bring the count to 5, one short of the report.
        for (int i = 1; i <= 5; ++i) {
            rig.clock.advance(10'000);
            QCOMPARE(monitor.stagnantSamples(), i);
        }
        QVERIFY(entriesNamed(rig, "silent_mic_detected").isEmpty());
        rig.clock.advance(10'000);
        QCOMPARE(monitor.stagnantSamples(), 6);
        auto reports = entriesNamed(rig, "silent_mic_detected");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(text(reports[0], "reason"), QStringLiteral("rtp_bytes_not_progressing"));
        QCOMPARE(text(reports[0], "stagnant_samples"), QStringLiteral("6"));
        QCOMPARE(text(reports[0], "bytes_sent"), QStringLiteral("4000"));
        QCOMPARE(text(reports[0], "packets_sent"), QStringLiteral("40"));
        // Three further samples raise the count from 6 to 9 without a second report.
        rig.clock.advance(30'000);
        QCOMPARE(monitor.stagnantSamples(), 9);
        QCOMPARE(entriesNamed(rig, "silent_mic_detected").size(), 1);

        // The end of the call stops the monitor and resets it.
        Outcome ended;
        auto te = track(rig.kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QVERIFY(!monitor.running());
        QCOMPARE(monitor.stagnantSamples(), 0);
        QVERIFY(!monitor.lastBytesSent());
    }

    // What resets the stagnant count: growing bytes, the microphone off; a
    // statistics failure skips one sample.
    void stagnantCountResets()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(true)));
        FakeRoom *room = rig.room();
        const QString sid =
            room->localParticipant()->publicationBySource(TrackSource::Microphone)->sid();
        auto &monitor = rig.kit->microphoneHealth();
        room->setSenderStats(sid, AudioSenderStats{100, 1});
        // Four samples in 40 seconds: the first sets the baseline of 100 bytes and the other three
        // are stagnant.
        rig.clock.advance(40'000);
        QCOMPARE(monitor.stagnantSamples(), 3);

        // Going from 100 to 180 bytes is progress, so the count returns to 0 and 180 becomes the
        // new baseline; the next two samples count up to 2 again.
        room->setSenderStats(sid, AudioSenderStats{180, 2});
        rig.clock.advance(10'000);
        QCOMPARE(monitor.stagnantSamples(), 0);
        rig.clock.advance(20'000);
        QCOMPARE(monitor.stagnantSamples(), 2);

        room->script(QStringLiteral("stats"), FakeRoom::Mode::Fail);
        rig.clock.advance(10'000);
        // A failed reading says nothing about the microphone, so both the count and the last known
        // bytes stay as they were.
        QCOMPARE(monitor.stagnantSamples(), 2);
        QCOMPARE(monitor.lastBytesSent(), std::optional<qint64>(180));
        room->script(QStringLiteral("stats"), FakeRoom::Mode::Answer);

        Outcome off;
        auto t = track(rig.kit->setMicrophoneEnabledFixIOS(false), &off);
        QVERIFY(off.done);
        rig.clock.advance(10'000);
        // The first sample that finds the microphone off clears the count and the baseline, so
        // turning it on again would start from a fresh first sample.
        QCOMPARE(monitor.stagnantSamples(), 0);
        QVERIFY(!monitor.lastBytesSent());
        // Sixty seconds are six samples, enough for a report if samples were counted with the
        // microphone off.
        rig.clock.advance(60'000);
        QCOMPARE(monitor.stagnantSamples(), 0);
        QVERIFY(entriesNamed(rig, "silent_mic_detected").isEmpty());
    }

    // A microphone that is on without a usable track: the reason names what
    // is missing.
    void silentMicrophoneWithoutATrack_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("no publication") << "publication_missing";
        QTest::newRow("no track") << "track_missing";
        QTest::newRow("inactive track") << "track_inactive";
    }
    void silentMicrophoneWithoutATrack()
    {
        QFETCH(QString, reason);
        CallKitRig rig;
        QVERIFY(rig.startMeeting(meetingWithMicrophone(true)));
        FakeRoom *room = rig.room();
        LocalParticipant *local = room->localParticipant();
        const auto publication = local->publicationBySource(TrackSource::Microphone);
        if (reason == QLatin1String("publication_missing")) {
            // Enabled, but what carries the microphone is no audio publication.
            local->removePublication(publication->sid());
            // The replacement keeps the microphone source, so the participant still counts as
            // enabled, but its kind is video, so the search for an audio publication finds none.
            local->addPublication(std::make_shared<TrackPublication>(
                room, local->identity(), QStringLiteral("TR_odd"), QStringLiteral("microphone"),
                TrackSource::Microphone, TrackKind::Video, false, true));
        } else if (reason == QLatin1String("track_missing")) {
            publication->applySubscribed(false);
        } else {
            publication->track()->setActive(false);
        }
        // This has to hold in all three rows, because with the microphone off the monitor would
        // reset its count and report nothing.
        QVERIFY(local->isMicrophoneEnabled());
        rig.clock.advance(50'000);
        // With no bytes to compare there is no baseline sample: the first sample already counts,
        // so 50 seconds give 5 and the report comes at 60 seconds.
        QCOMPARE(rig.kit->microphoneHealth().stagnantSamples(), 5);
        QVERIFY(entriesNamed(rig, "silent_mic_detected").isEmpty());
        rig.clock.advance(10'000);
        const auto reports = entriesNamed(rig, "silent_mic_detected");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(text(reports[0], "reason"), reason);
        QCOMPARE(text(reports[0], "stagnant_samples"), QStringLiteral("6"));
        // No bytes were measured, so the field is left out and not sent as zero.
        QVERIFY(!reports[0].contains("bytes_sent"));
    }
};

// Generates main() and runs the private slots as tests. The moc include after it is needed because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TstMicrophonePipeline)
#include "tst_microphone_pipeline.moc"
