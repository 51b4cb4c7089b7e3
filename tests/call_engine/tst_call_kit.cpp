// The call engine over a scripted room: starting calls, the room's events,
// the client attributes, the screen-share spotlight, raised hands and
// reactions, a room that ends by itself and a join that fails.
#include "call_kit_rig.h"

#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/engine/async_disposable_slot.h"
#include "core/callkit/engine/call_kit_active_call.h"
#include "core/callkit/engine/call_workspace_unavailable.h"
#include "core/callkit/engine/client_attributes.h"
#include "core/callkit/transcript/call_transcript_session.h"
#include "core/callkit/transcript/caption_settings.h"
#include "core/routing/zel_router.h"
#include "fake_analytics_client.h"
#include "kit_toast.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/uuid_v1.h"

#include <QStackedWidget>

#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {
// Builds the metadata text a participant would carry, for example
// {"reactions":{"raisedHand":true}}. It has no list of global reactions, so the parser has to
// accept that key as absent; the "object" row of metadataParse relies on this.
QString metadataWith(bool raisedHand)
{
    return QString::fromStdString(
        nlohmann::ordered_json{{"reactions", {{"raisedHand", raisedHand}}}}.dump());
}

// Reads the emojis back through the local participant's metadata, in list order, so a comparison
// checks which reactions are left and also their order.
QStringList reactionEmojis(const CallKit &kit)
{
    QStringList out;
    for (const auto &item : kit.localParticipantMetadataGet().reactions.globalReactions)
        out << item.emoji;
    return out;
}
} // namespace

// Qt Test runs each private slot as a test of its own, and a slot named X_data supplies the rows
// for X. The engine tests each build a new CallKitRig, but the router, the analytics instance and
// the uncaught handler are shared by the whole process. A test that changes one of them has to put
// it back, or the tests after it see its leftovers.
class TstCallKit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The kind follows from the options: a peer makes the call "outgoing", a given call id makes
    // it "incoming", and with neither it is a "meeting". The roomCalls column is the complete,
    // ordered list of what the new room is asked to do, so an extra or reordered request fails the
    // row.
    void startCall_data()
    {
        QTest::addColumn<QString>("workspaceId");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<qint64>("peer");
        QTest::addColumn<bool>("microphoneOn");
        QTest::addColumn<QString>("kind");
        // The client attributes, then the captions opt-in.
        QTest::addColumn<QStringList>("roomCalls");
        // An empty workspace id is refused before the room is touched, so the expected call list
        // is empty although a new room has been made.
        QTest::newRow("empty workspace")
            << QString() << QString() << qint64(0) << false << QString("meeting") << QStringList();
        QTest::newRow("chat meeting")
            << QString("ws1") << QString() << qint64(0) << false << QString("meeting")
            << QStringList{"connect", "setAttributes", "setAttributes", "microphone"};
        QTest::newRow("peer call")
            << QString("ws1") << QString() << qint64(42) << true << QString("outgoing")
            << QStringList{"connect", "setAttributes", "setAttributes", "microphone"};
        QTest::newRow("given call id")
            << QString("ws1") << QString("call-77") << qint64(0) << false << QString("incoming")
            << QStringList{"connect", "setAttributes", "setAttributes", "microphone"};
    }
    // Runs startCall once per row. The checks up to the room's call list hold for a refused start
    // as well; those after the early return hold only for a call that went through.
    void startCall()
    {
        QFETCH(QString, workspaceId);
        QFETCH(QString, callId);
        QFETCH(qint64, peer);
        QFETCH(bool, microphoneOn);
        QFETCH(QString, kind);
        QFETCH(QStringList, roomCalls);
        CallKitRig rig;
        LogRecorder log(zel::LogLevel::Fine);
        const auto firstTelemetry = rig.kit->telemetry();
        // The QPointer turns null if the engine deletes the old room. The later comparison
        // therefore stays valid even if the new room were allocated at the same address.
        QPointer<FakeRoom> firstRoom = rig.room();
        CallOptions options = CallKitRig::chatMeeting();
        options.workspaceId = workspaceId;
        options.callId = callId;
        options.microphoneOn = microphoneOn;
        // A zero in the peer column means no peer, so peerUserId stays unset instead of being set
        // to 0.
        if (peer)
            options.peerUserId = peer;
        QSignalSpy changed(rig.kit.get(), &CallKitSeam::changed);

        Outcome started;
        auto t = track(rig.kit->startCall(options), &started);
        // A plain QVERIFY, not a polling one: with the scripted room the whole start has to finish
        // before control returns to the test, without a turn of the event loop.
        QVERIFY(started.done);

        // The engine has been reset either way: new telemetry, new room.
        QVERIFY(rig.kit->telemetry());
        QVERIFY(rig.kit->telemetry() != firstTelemetry);
        QCOMPARE(rig.kit->telemetry()->kind(), kind);
        QVERIFY(rig.room() != firstRoom);
        // The generation counts starts, not successful joins. It is 1 here even in the row that is
        // refused, and newCallRetiresTheConnectedRoom sees 2 after its second start.
        QCOMPARE(rig.kit->callGeneration(), 1);
        QCOMPARE(rig.room()->calls(), roomCalls);
        // A missing workspace is an error for the caller, unlike a failed join, which startCall
        // handles itself (see joinFailureEndsTheCallOnce). No authorisation is requested and no
        // call becomes active.
        if (workspaceId.isEmpty()) {
            QCOMPARE(started.errorText(), QStringLiteral("empty_workspaceId_in_call"));
            QVERIFY(!rig.kit->IsActiveCall());
            QCOMPARE(rig.auths, 0);
            return;
        }
        QVERIFY(!started.error);
        QVERIFY(rig.kit->IsActiveCall());
        QCOMPARE(rig.auths, 1);
        QCOMPARE(rig.room()->lastUrl(), kRoomUrl);
        QCOMPARE(rig.room()->lastToken(), kRoomToken);
        QCOMPARE(rig.room()->lastConnectOptions().microphone, microphoneOn);
        if (callId.isEmpty()) {
            // A new time-based id, told to the telemetry.
            const QString given = rig.kit->options().callId;
            QCOMPARE(given.size(), 36);
            // In the 36-character text form the version digit follows two hyphenated groups: 8 + 1
            // + 4 + 1 = 14 characters come before it. A '1' at index 14 marks a time-based UUID,
            // which is why a time can be read from it on the next line.
            QCOMPARE(given.at(14), QLatin1Char('1'));
            QVERIFY(UuidV1::unixMillisOf(given) > 0);
            QCOMPARE(rig.kit->telemetry()->callId(), given);
        } else {
            QCOMPARE(rig.kit->options().callId, callId);
        }
        // With the microphone choice off it is asked off after the join.
        QCOMPARE(log.count(QStringLiteral("setMicrophoneEnabledFixIOS: false")),
                 microphoneOn ? 0 : 1);
        // The room's call list ends in "microphone" whether the choice is on or off, so the list
        // alone cannot tell the two apart. The track state here and the log line above do.
        QCOMPARE(rig.room()->localParticipant()->isMicrophoneEnabled(), microphoneOn);
        QVERIFY(changed.count() >= 1);
        // The room token gives access to the call, so it must not appear in any recorded log line.
        QVERIFY(!log.mentions(kRoomToken));
    }

    // One row for each stage at which a join can break: getting the token, finding the workspace
    // and connecting the room. The outcome has to be the same for all three.
    void joinFailureEndsTheCallOnce_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("token refused") << QString("token");
        QTest::newRow("no workspace") << QString("workspace");
        QTest::newRow("connect fails") << QString("connect");
    }
    // Whatever stage fails, startCall completes without an error, the call is torn down, and
    // onCallEnded runs exactly once. The start still goes on to its microphone request afterwards,
    // and the ended call has to turn that request away.
    void joinFailureEndsTheCallOnce()
    {
        QFETCH(QString, failure);
        CallKitRig rig;
        LogRecorder log;
        rig.tokenFails = failure == QLatin1String("token");
        rig.workspaceSelected = failure != QLatin1String("workspace");
        int ended = 0;
        CallOptions options = CallKitRig::chatMeeting();
        options.onCallEnded = [&ended] { ++ended; };
        // The room is made by the call; its connect is scripted once it
        // exists (at the workspace sign-in).
        Outcome started;
        if (failure == QLatin1String("connect")) {
            // The replacement session must still return a selected workspace. Without one the
            // start would fail with CallWorkspaceUnavailable, and the row would no longer test the
            // connect error.
            rig.kit->setSession(CallSession{
                [&rig](QString) -> QCoro::Task<> {
                    rig.room()->script(QStringLiteral("connect"), FakeRoom::Mode::Fail,
                                       RoomErrorKind::SignalConnect);
                    co_return;
                },
                [] {
                    auto config = std::make_shared<ApiConfig>();
                    config->livekitUrl = kRoomUrl;
                    return std::optional<ZelSelectedWorkspace>(ZelSelectedWorkspace::fromWorkspace(
                        QStringLiteral("ws1"), QStringLiteral("W"), config, {}));
                },
                [] { return qint64(7); }});
        }
        QStringList analytics;
        // The fake client writes through a pointer into the local list, while the analytics
        // instance outlives this test. That is why resetForTest is called below, before the list
        // goes out of scope.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&analytics));
        Outcome analyticsOn;
        auto ta = track(ZelAnalytics::instance().initPosthog(), &analyticsOn);
        auto t = track(rig.kit->startCall(options), &started);
        QVERIFY(started.done);
        ZelAnalytics::instance().resetForTest();
        const QStringList afterEnd = analytics.filter(QStringLiteral("mic_request_after_end"));
        // Exactly one event is expected: the start's own microphone request, arriving after the
        // failed join has ended the call. Its origin is "initial"; a request made later through
        // the engine's method is logged with "ui", as endCallRunsOnceAndRefusesTheMicrophone
        // shows.
        QCOMPARE(afterEnd.size(), 1);
        QVERIFY2(afterEnd[0].contains(QLatin1String("target=off")) &&
                     afterEnd[0].contains(QLatin1String("origin=initial")) &&
                     afterEnd[0].contains(QLatin1String("call_id=")),
                 qPrintable(afterEnd[0]));
        for (const QString &event : analytics)
            QVERIFY(!event.contains(kRoomToken));
        // A failed join is handled inside: the start completes normally.
        QVERIFY2(!started.error, qPrintable(started.errorText()));
        // The start does not promise that the teardown is complete when it returns, so the ended
        // state and the callback count are polled while the event loop runs.
        QTRY_VERIFY(rig.kit->ended());
        QTRY_COMPARE(ended, 1);
        QVERIFY(!rig.kit->IsActiveCall());
        QCOMPARE(log.count(QStringLiteral("Failed to join room (")), 1);
        // The microphone request of the start came after the end: refused.
        QCOMPARE(log.count(QStringLiteral("Microphone request after call end ignored: "
                                          "enabled=false origin=initial")),
                 1);
        if (failure == QLatin1String("workspace")) {
            QVERIFY(log.mentions(QStringLiteral("CallWorkspaceUnavailable: ws1")));
        }
        QVERIFY(!log.mentions(kRoomToken));
        // A later end has nothing more to run.
        Outcome again;
        auto t2 = track(rig.kit->endCall(), &again);
        QVERIFY(again.done);
        // Still 1: ending an already ended call completes normally but does not run the callback a
        // second time.
        QCOMPARE(ended, 1);
    }

    // Follows a refused token as far as the user's screen. The toast is looked up among the
    // children of the widget set as the router's host, so that widget has to be shown and
    // registered before the call starts.
    void joinFailureShowsTheToastOverTheWindow()
    {
        CallKitRig rig;
        rig.tokenFails = true;
        QStackedWidget host;
        host.resize(400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        ZelRouter::instance().setHost(&host);
        Outcome started;
        auto t = track(rig.kit->startCall(CallKitRig::chatMeeting()), &started);
        QVERIFY(started.done);
        // The host lives on this test's stack and the router does not, so the router lets go of it
        // here. The toast remains a child of the host and can still be inspected.
        ZelRouter::instance().resetForTest();
        const QList<KitToast *> toasts = host.findChildren<KitToast *>();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(
            toasts.first()->message(),
            QStringLiteral("Couldn't connect to the call. Check your connection and try again."));
        // Gone after 4 s on the engine's clock.
        rig.clock.advance(4000);
        QVERIFY(host.findChildren<KitToast *>().isEmpty());
    }

    // Asynchronous room errors are split by kind. SignalDecode errors are counted by the guard and
    // kept away from the uncaught handler, while another kind, here Negotiation, is passed on to
    // that handler and leaves the count alone.
    void roomFailuresGoThroughTheDecodeGuard()
    {
        CallKitRig rig;
        QStringList uncaught;
        // The handler holds a reference to the local list and is installed for the whole process,
        // so it is removed at the end of the test.
        setUncaughtHandler(
            [&uncaught](const std::exception_ptr &, const QString &source) { uncaught << source; });
        QVERIFY(rig.startMeeting());
        rig.room()->failAsync(RoomError(RoomErrorKind::SignalDecode, QStringLiteral("truncated")));
        rig.room()->failAsync(RoomError(RoomErrorKind::SignalDecode, QStringLiteral("truncated")));
        QCOMPARE(rig.guard.count(), 2);
        QVERIFY(uncaught.isEmpty());
        rig.room()->failAsync(RoomError(RoomErrorKind::Negotiation, QStringLiteral("offer lost")));
        QCOMPARE(uncaught.size(), 1);
        // A new call counts from the start again.
        QVERIFY(rig.startMeeting());
        QCOMPARE(rig.guard.count(), 0);
        // The room is fetched again because the second start replaced it. One new error gives a
        // count of 1, not 3, which shows that the two from the first call were dropped.
        rig.room()->failAsync(RoomError(RoomErrorKind::SignalDecode, QStringLiteral("truncated")));
        QCOMPARE(rig.guard.count(), 1);
        setUncaughtHandler({});
    }

    // The number in each row is how often CallKitSeam::changed is emitted for the event. Too few
    // would leave listeners with old state, and too many would make them refresh for nothing.
    void roomEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("notifications");
        QTest::newRow("reconnecting") << QString("reconnecting") << 1;
        // Two, because the row has to drop the connection before it can restore it, and each step
        // notifies once.
        QTest::newRow("reconnected") << QString("reconnected") << 2;
        QTest::newRow("recording") << QString("recording") << 1;
        QTest::newRow("participant connected") << QString("participant connected") << 1;
        QTest::newRow("participant disconnected") << QString("participant disconnected") << 1;
        // Published and subscribed come together: only the publication notifies.
        QTest::newRow("track published") << QString("track published") << 1;
        QTest::newRow("track unpublished") << QString("track unpublished") << 1;
        QTest::newRow("track subscribed") << QString("track subscribed") << 0;
        QTest::newRow("track unsubscribed") << QString("track unsubscribed") << 0;
        QTest::newRow("local track published") << QString("local track published") << 1;
        // The set of raised hands does change in this row, yet no changed signal is sent for it.
        QTest::newRow("metadata updated") << QString("metadata updated") << 0;
        QTest::newRow("disconnected") << QString("disconnected") << 1;
    }
    // Starts a meeting with one remote participant, ann, who has a camera track, then plays a
    // single event and checks its effect on the engine together with the number of notifications.
    void roomEvents()
    {
        QFETCH(QString, event);
        QFETCH(int, notifications);
        CallKitRig rig;
        int ended = 0;
        CallOptions options = CallKitRig::chatMeeting();
        options.onCallEnded = [&ended] { ++ended; };
        QVERIFY(rig.startMeeting(options));
        FakeRoom *room = rig.room();
        room->addRemote(QStringLiteral("ann"));
        room->publishRemote(QStringLiteral("ann"), QStringLiteral("TR_cam"), TrackSource::Camera);
        auto telemetry = rig.kit->telemetry();
        // The spy is created only after the setup, so the start of the call, ann's arrival and her
        // camera track are not counted.
        QSignalSpy changed(rig.kit.get(), &CallKitSeam::changed);

        if (event == QLatin1String("reconnecting")) {
            room->dropConnection();
            // A call that is reconnecting does not count as active. It becomes active again once
            // the connection is restored, as the next branch checks.
            QVERIFY(!rig.kit->IsActiveCall());
        } else if (event == QLatin1String("reconnected")) {
            room->dropConnection();
            room->restoreConnection();
            QCOMPARE(telemetry->reconnectCount(), 1);
            QVERIFY(rig.kit->IsActiveCall());
        } else if (event == QLatin1String("recording")) {
            room->setRecordingNow(true);
        } else if (event == QLatin1String("participant connected")) {
            room->addRemote(QStringLiteral("bob"));
        } else if (event == QLatin1String("participant disconnected")) {
            room->removeRemote(QStringLiteral("ann"));
        } else if (event == QLatin1String("track published")) {
            room->publishRemote(QStringLiteral("ann"), QStringLiteral("TR_scr"),
                                TrackSource::ScreenShare);
            // A remote screen share does two things at once: it lists ann as a sharer and moves
            // the selection to her share.
            QCOMPARE(rig.kit->selectedParticipant().identity, QStringLiteral("ann"));
            QVERIFY(rig.kit->selectedParticipant().screenShare);
            QCOMPARE(rig.kit->screenSharers(), QStringList{"ann"});
        } else if (event == QLatin1String("track unpublished")) {
            room->unpublishRemote(QStringLiteral("ann"), QStringLiteral("TR_cam"));
        } else if (event == QLatin1String("track subscribed")) {
            // publishRemote delivers the publication and the subscription together, so the
            // subscription event is emitted by itself here to show that it causes no notification.
            room->emitRaw(RoomEvent{RoomEvent::Type::TrackSubscribed, QStringLiteral("ann"),
                                    QStringLiteral("TR_cam"), TrackSource::Camera,
                                    TrackKind::Video});
        } else if (event == QLatin1String("track unsubscribed")) {
            room->emitRaw(RoomEvent{RoomEvent::Type::TrackUnsubscribed, QStringLiteral("ann"),
                                    QStringLiteral("TR_cam"), TrackSource::Camera,
                                    TrackKind::Video});
        } else if (event == QLatin1String("local track published")) {
            Outcome camera;
            auto t = track(rig.kit->setCameraEnabled(true), &camera);
            QVERIFY(camera.done);
            // The publication and the camera operation each notify.
            QCOMPARE(changed.count(), 2);
            return;
        } else if (event == QLatin1String("metadata updated")) {
            // The new text is given both to the participant and to the event, so the two agree at
            // the moment the engine handles the update.
            room->remoteParticipant(QStringLiteral("ann"))->applyMetadata(metadataWith(true));
            RoomEvent e{RoomEvent::Type::ParticipantMetadataUpdated, QStringLiteral("ann")};
            e.metadata = metadataWith(true);
            room->emitRaw(e);
            QCOMPARE(rig.kit->raisedHands(), QSet<QString>{QStringLiteral("ann")});
        } else if (event == QLatin1String("disconnected")) {
            room->endFromServer(QStringLiteral("SERVER_SHUTDOWN"));
            QVERIFY(!rig.kit->IsActiveCall());
            QCOMPARE(ended, 1);
            // The engine drops the callback from its options after running it. That is what keeps
            // a later endCall from reporting the same end twice.
            QVERIFY(!rig.kit->options().onCallEnded);
            QVERIFY(telemetry->ended());
        }
        QCOMPARE(changed.count(), notifications);
        // Only the server's end of the room may run onCallEnded. A lost connection in particular
        // must not, since the call can still come back.
        if (event != QLatin1String("disconnected"))
            QCOMPARE(ended, 0);
    }

    // By the time the start returns, the connected event has been handled: the client attributes
    // are on the local participant, and the telemetry has the room's sid and counts the call as
    // joined.
    void connectedWritesClientAttributesAndReportsTheRoom()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        const RoomAttributes attributes = rig.room()->localParticipant()->attributes();
        QCOMPARE(attributes.value(QStringLiteral("zel.client")), ClientAttributes::clientOf());
        QCOMPARE(attributes.value(QStringLiteral("zel.form")), QStringLiteral("desktop"));
        QCOMPARE(attributes.value(QStringLiteral("zel.app")), QStringLiteral("3.4.5"));
        QCOMPARE(attributes.value(QStringLiteral("zel.region")), QStringLiteral("DE"));
        QCOMPARE(rig.kit->telemetry()->roomSid(), QStringLiteral("RM_fake"));
        QVERIFY(rig.kit->telemetry()->joined());
    }

    // A territory becomes the region only if it is two upper-case letters; "de", "DEU" and "419"
    // give none. Withdrawn country codes are replaced by their successors, so DD becomes DE, BU
    // becomes MM and ZR becomes CD. An empty version leaves out the app attribute but does not
    // affect the region.
    void clientAttributes_data()
    {
        QTest::addColumn<QString>("territory");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("hasApp");
        QTest::newRow("plain") << QString("FR") << QString("1.0") << QString("FR") << true;
        QTest::newRow("legacy DD") << QString("DD") << QString("1.0") << QString("DE") << true;
        QTest::newRow("legacy BU") << QString("BU") << QString("1.0") << QString("MM") << true;
        QTest::newRow("legacy ZR") << QString("ZR") << QString("1.0") << QString("CD") << true;
        QTest::newRow("no territory") << QString() << QString("1.0") << QString() << true;
        QTest::newRow("lower case") << QString("de") << QString("1.0") << QString() << true;
        QTest::newRow("three letters") << QString("DEU") << QString("1.0") << QString() << true;
        QTest::newRow("digits") << QString("419") << QString("1.0") << QString() << true;
        QTest::newRow("no version") << QString("US") << QString() << QString("US") << false;
    }
    void clientAttributes()
    {
        QFETCH(QString, territory);
        QFETCH(QString, version);
        QFETCH(QString, region);
        QFETCH(bool, hasApp);
        CallKitRig rig;
        rig.territory = territory;
        rig.version = version;
        QVERIFY(rig.startMeeting());
        const RoomAttributes attributes = rig.room()->localParticipant()->attributes();
        // The presence of the key is checked separately because value() gives an empty string for
        // a missing key as well. An unusable territory must leave the attribute out, not write it
        // empty.
        QCOMPARE(attributes.contains(QStringLiteral("zel.region")), !region.isEmpty());
        QCOMPARE(attributes.value(QStringLiteral("zel.region")), region);
        QCOMPARE(attributes.contains(QStringLiteral("zel.app")), hasApp);
        QCOMPARE(attributes.value(QStringLiteral("zel.form")), QStringLiteral("desktop"));
    }

    // The attributes are extra information about the client, so failing to write them must not
    // cost the user the call. The start succeeds, the call stays active, nothing reaches the
    // uncaught handler, and the participant ends up with no attributes.
    void failingAttributeWriteIsSwallowed()
    {
        CallKitRig rig;
        int uncaught = 0;
        setUncaughtHandler(
            [&uncaught](const std::exception_ptr &, const QString &) { ++uncaught; });
        Outcome started;
        // Scripted as soon as the call's room exists (the workspace sign-in).
        rig.kit->setSession(CallSession{
            [&rig](QString) -> QCoro::Task<> {
                rig.room()->script(QStringLiteral("setAttributes"), FakeRoom::Mode::Fail);
                co_return;
            },
            [] {
                auto config = std::make_shared<ApiConfig>();
                config->livekitUrl = kRoomUrl;
                return std::optional<ZelSelectedWorkspace>(ZelSelectedWorkspace::fromWorkspace(
                    QStringLiteral("ws1"), QStringLiteral("W"), config, {}));
            },
            [] { return qint64(7); }});
        auto t = track(rig.kit->startCall(CallKitRig::chatMeeting()), &started);
        // Removed before the first check, because a failing check returns from the test at once
        // and the handler refers to a local counter.
        setUncaughtHandler({});
        QVERIFY(started.done);
        QVERIFY(!started.error);
        QVERIFY(rig.room()->calls().contains(QStringLiteral("setAttributes")));
        QVERIFY(rig.room()->localParticipant()->attributes().isEmpty());
        QVERIFY(rig.kit->IsActiveCall());
        QCOMPARE(uncaught, 0);
    }

    // The spotlight follows the newest share. When the share shown stops, it goes to the most
    // recently started one that is left, and to nobody if none is left. A tile the user picked by
    // hand is kept until someone starts a new share.
    void screenShareSpotlight()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        FakeRoom *room = rig.room();
        for (const char *who : {"ann", "bob", "cid"})
            room->addRemote(QString::fromLatin1(who));
        // Turns the selection into short text such as "ann/share" or "cid/camera", so that one
        // comparison covers both the person and which of their tiles is selected.
        const auto selected = [&rig] {
            const SelectedParticipant &s = rig.kit->selectedParticipant();
            return s.isNone() ? QString("none")
                              : s.identity + (s.screenShare ? "/share" : "/camera");
        };
        room->publishRemote("ann", "TR_a", TrackSource::ScreenShare);
        QCOMPARE(selected(), QString("ann/share"));
        // A second sharer takes the spotlight.
        room->publishRemote("bob", "TR_b", TrackSource::ScreenShare);
        QCOMPARE(selected(), QString("bob/share"));
        room->publishRemote("cid", "TR_c0", TrackSource::ScreenShare);
        QCOMPARE(selected(), QString("cid/share"));
        // The sharers are listed in the order they started. When cid stops, the last remaining
        // entry is bob, and he is the one who gets the spotlight next.
        QCOMPARE(rig.kit->screenSharers(), QStringList({"ann", "bob", "cid"}));
        // Its stop hands it to the sharer that started last among the others.
        room->unpublishRemote("cid", "TR_c0");
        QCOMPARE(selected(), QString("bob/share"));
        QCOMPARE(rig.kit->screenSharers(), QStringList({"ann", "bob"}));
        room->unpublishRemote("bob", "TR_b");
        QCOMPARE(selected(), QString("ann/share"));
        QCOMPARE(rig.kit->screenSharers(), QStringList{"ann"});
        // The last stop leaves nothing selected.
        room->unpublishRemote("ann", "TR_a");
        QCOMPARE(selected(), QString("none"));
        QVERIFY(rig.kit->screenSharers().isEmpty());

        // A chosen camera tile is not changed by a screen share's stop...
        room->publishRemote("ann", "TR_a2", TrackSource::ScreenShare);
        // The user picks cid's camera while ann is still sharing. Ann's stop would clear the
        // selection if it were on her share, but it is on cid, so it stays there.
        rig.kit->selectParticipant(room->remoteParticipant("cid"), false);
        room->unpublishRemote("ann", "TR_a2");
        QCOMPARE(selected(), QString("cid/camera"));
        // ...but a new share always takes the spotlight, and a sharer that
        // leaves the room hands it on as a stop does.
        room->publishRemote("bob", "TR_b2", TrackSource::ScreenShare);
        room->publishRemote("ann", "TR_a3", TrackSource::ScreenShare);
        QCOMPARE(selected(), QString("ann/share"));
        // Ann leaves without unpublishing first, so the departure itself has to remove her share.
        // Of bob and ann only bob is left, and he takes the spotlight.
        room->removeRemote("ann");
        QCOMPARE(selected(), QString("bob/share"));
        // A camera track's stop does nothing to the spotlight.
        room->publishRemote("cid", "TR_c", TrackSource::Camera);
        room->unpublishRemote("cid", "TR_c");
        QCOMPARE(selected(), QString("bob/share"));
    }

    // Raised hands are kept as a set of identities, so a repeated metadata update for the same
    // person does not add a second hand, and a single update with the hand down removes it.
    void raisedHandCountedOnce()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        FakeRoom *room = rig.room();
        room->addRemote(QStringLiteral("ann"));
        RoomEvent raised{RoomEvent::Type::ParticipantMetadataUpdated, QStringLiteral("ann")};
        raised.metadata = metadataWith(true);
        room->emitRaw(raised);
        room->emitRaw(raised);
        QCOMPARE(rig.kit->raisedHands().size(), 1);
        QVERIFY(rig.kit->raisedHands().contains(QStringLiteral("ann")));
        // A copy of the raised event with only the metadata changed, so the flag is the one thing
        // that can make the hand go down.
        RoomEvent lowered = raised;
        lowered.metadata = metadataWith(false);
        room->emitRaw(lowered);
        QVERIFY(rig.kit->raisedHands().isEmpty());

        // The local hand goes out in the metadata.
        Outcome raise;
        auto t = track(rig.kit->localParticipantRaisedHand(true), &raise);
        QVERIFY(raise.done);
        QVERIFY(rig.kit->localParticipantMetadataGet().reactions.raisedHand);
        // A new call forgets every hand.
        room->emitRaw(raised);
        QVERIFY(rig.startMeeting());
        QVERIFY(rig.kit->raisedHands().isEmpty());
    }

    // Each reaction has its own ten-second timer that starts when it is added. The first comes at
    // 0 ms and the second at 3000 ms, so they disappear at 10000 ms and 13000 ms; a later reaction
    // neither extends nor shortens an earlier one.
    void reactionsGoTenSecondsAfterEach()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        Outcome first;
        auto t1 = track(rig.kit->localParticipantAddGlobalReaction(QStringLiteral("👍")), &first);
        rig.clock.advance(3000);
        Outcome second;
        auto t2 = track(rig.kit->localParticipantAddGlobalReaction(QStringLiteral("👏")), &second);
        // Both tasks are complete while both reactions are still showing, so adding a reaction
        // does not make the caller wait for its removal.
        QVERIFY(first.done && second.done);
        QCOMPARE(reactionEmojis(*rig.kit), QStringList({"👍", "👏"}));
        const auto items = rig.kit->localParticipantMetadataGet().reactions.globalReactions;
        // The id begins with the emoji and a hyphen, and the rest has to differ from one reaction
        // to the next. Without that, two reactions could not be told apart when one of them is
        // removed.
        QVERIFY(items.at(0).id.startsWith(QStringLiteral("👍-")));
        QVERIFY(items.at(0).id != items.at(1).id);
        // The clock now stands at 3000 + 6999 = 9999 ms, one millisecond before the first reaction
        // is due. The next step reaches 10000 ms and takes away only that one.
        rig.clock.advance(6999);
        QCOMPARE(reactionEmojis(*rig.kit), QStringList({"👍", "👏"}));
        rig.clock.advance(1);
        QCOMPARE(reactionEmojis(*rig.kit), QStringList{"👏"});
        rig.clock.advance(3000);
        QVERIFY(reactionEmojis(*rig.kit).isEmpty());
    }

    // No call has been started, so there is no connected participant to carry the reaction. Adding
    // it still succeeds and sets one timer, and when that timer fires at 10000 ms it must leave no
    // other timer behind.
    void reactionWithoutRoomStillSchedulesItsRemoval()
    {
        CallKitRig rig;
        Outcome added;
        auto t = track(rig.kit->localParticipantAddGlobalReaction(QStringLiteral("👍")), &added);
        QVERIFY(added.done);
        QVERIFY(!added.error);
        QCOMPARE(rig.clock.pendingTimers(), 1);
        rig.clock.advance(10000);
        QCOMPARE(rig.clock.pendingTimers(), 0);
    }

    // Empty text is the normal state of a participant who has set nothing, so it is not an error.
    // Text that parses but is not an object, such as "[1,2]" or "7", counts as a decode error just
    // like broken JSON.
    void metadataParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("raisedHand");
        QTest::addColumn<int>("decodeErrors");
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("object") << metadataWith(true) << true << 0;
        QTest::newRow("empty object") << QString("{}") << false << 0;
        QTest::newRow("array") << QString("[1,2]") << false << 1;
        QTest::newRow("number") << QString("7") << false << 1;
        QTest::newRow("not json") << QString("{raised") << false << 1;
    }
    // The parser does not throw on bad input: it logs the problem once and returns default
    // metadata, with the hand down and no reactions.
    void metadataParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, raisedHand);
        QFETCH(int, decodeErrors);
        LogRecorder log;
        const ParticipantMetadata parsed = CallKit::participantMetadataParse(text);
        QCOMPARE(parsed.reactions.raisedHand, raisedHand);
        QVERIFY(parsed.reactions.globalReactions.isEmpty());
        QCOMPARE(log.count(QStringLiteral("json.decode error: ")), decodeErrors);
        // Metadata comes from other participants, so text that cannot be decoded is logged at
        // Info, not as a warning or an error.
        for (const auto &r : log.records)
            if (r.message.startsWith(QStringLiteral("json.decode error: ")))
                QCOMPARE(r.level, LogLevel::Info);
    }

    // Separates two states. When the server closes the room, the callback runs and the call is no
    // longer active, but the engine counts as ended only after endCall has done the teardown.
    void roomEndingByItself()
    {
        CallKitRig rig;
        int ended = 0;
        CallOptions options = CallKitRig::chatMeeting();
        options.onCallEnded = [&ended] { ++ended; };
        QVERIFY(rig.startMeeting(options));
        QPointer<FakeRoom> room = rig.room();
        room->endFromServer(QStringLiteral("ROOM_DELETED"));
        QCOMPARE(ended, 1);
        QVERIFY(!rig.kit->IsActiveCall());
        QVERIFY(!rig.kit->ended());
        // A later end still tears down: the room counts as not connected.
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        QVERIFY(rig.kit->ended());
        QCOMPARE(ended, 1);
        QVERIFY(room->calls().contains(QStringLiteral("dispose")));
        // The connection is already gone, so the room is disposed of without being asked to
        // disconnect. Compare endCallRunsOnceAndRefusesTheMicrophone, where the room is still
        // connected and does get that request.
        QVERIFY(!room->calls().contains(QStringLiteral("disconnect")));
    }

    // Two ends in a row amount to one: the callback and the changed signal each occur once. The
    // second call returns at once, while the first may need the event loop to finish its teardown
    // and is therefore polled.
    void endCallRunsOnceAndRefusesTheMicrophone()
    {
        CallKitRig rig;
        LogRecorder log;
        int ended = 0;
        CallOptions options = CallKitRig::chatMeeting();
        options.onCallEnded = [&ended] { ++ended; };
        QVERIFY(rig.startMeeting(options));
        QSignalSpy changed(rig.kit.get(), &CallKitSeam::changed);
        // Taken before the end, because the engine gives up its telemetry when the call ends and
        // the test still has to see that the session was closed.
        const auto telemetryBefore = rig.kit->telemetry();
        Outcome first;
        auto t1 = track(rig.kit->endCall(), &first);
        Outcome second;
        auto t2 = track(rig.kit->endCall(QStringLiteral("again")), &second);
        const auto telemetry = telemetryBefore;
        QVERIFY(second.done);
        QTRY_VERIFY(first.done);
        QCOMPARE(ended, 1);
        QCOMPARE(changed.count(), 1);
        // The call's telemetry is taken out and ended.
        QVERIFY(!rig.kit->telemetry());
        QVERIFY(telemetry->ended());
        QVERIFY(!rig.kit->IsActiveCall());
        QVERIFY(rig.room()->calls().contains(QStringLiteral("disconnect")));
        Outcome mic;
        auto t3 = track(rig.kit->setMicrophoneEnabledFixIOS(true), &mic);
        QCOMPARE(log.count(QStringLiteral("Microphone request after call end ignored: "
                                          "enabled=true origin=ui")),
                 1);
        // After the teardown the room may no longer have a local participant. Either that or a
        // microphone that is off shows that the late request changed nothing.
        QVERIFY(!rig.room()->localParticipant() ||
                !rig.room()->localParticipant()->isMicrophoneEnabled());
    }

    // Starting a call while another is connected replaces it without an explicit endCall. The
    // first telemetry is ended, the generation goes to 2 and the old room is let go.
    void newCallRetiresTheConnectedRoom()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        QPointer<FakeRoom> first = rig.room();
        const auto firstTelemetry = rig.kit->telemetry();
        QVERIFY(rig.startMeeting());
        QVERIFY(rig.room() != first);
        QVERIFY(firstTelemetry->ended());
        QCOMPARE(rig.kit->callGeneration(), 2);
        // At most one room is ever connected; the retired one is freed.
        QTRY_VERIFY(!first);
    }

    // The call id decides whether telemetry carries over. With the same id the session goes on and
    // is not ended, although the room is new; with another id the old session is ended and a new
    // one begins.
    void sameCallKeepsItsTelemetry()
    {
        CallKitRig rig;
        CallOptions options = CallKitRig::chatMeeting();
        options.callId = QStringLiteral("call-77");
        QVERIFY(rig.startMeeting(options));
        const auto first = rig.kit->telemetry();
        // The same call joined again keeps its telemetry (a new room all the same).
        QPointer<FakeRoom> firstRoom = rig.room();
        QVERIFY(rig.startMeeting(options));
        QCOMPARE(rig.kit->telemetry(), first);
        QVERIFY(!first->ended());
        QVERIFY(rig.room() != firstRoom);
        // Another call ends it as superseded and starts its own.
        options.callId = QStringLiteral("call-78");
        QVERIFY(rig.startMeeting(options));
        QVERIFY(rig.kit->telemetry() != first);
        QVERIFY(first->ended());
        QCOMPARE(rig.kit->telemetry()->callId(), QStringLiteral("call-78"));
    }

    // Covers sharing before a call, during one, stopping, and a failed publication. Before a call
    // the request completes without an error and still notifies once, but the room is never asked
    // to share.
    void screenShareSource()
    {
        CallKitRig rig;
        QSignalSpy changed(rig.kit.get(), &CallKitSeam::changed);
        // No local participant: nothing is captured or published.
        Outcome idle;
        auto t1 = track(rig.kit->setScreenShareSource(QStringLiteral("screen:0")), &idle);
        QVERIFY(idle.done);
        QVERIFY(!idle.error);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!rig.room()->calls().contains(QStringLiteral("screenShare")));
        QVERIFY(rig.startMeeting());
        Outcome shared;
        auto t2 = track(rig.kit->setScreenShareSource(QStringLiteral("screen:0")), &shared);
        QVERIFY(shared.done);
        QVERIFY(rig.room()->localParticipant()->isScreenShareEnabled());
        Outcome stopped;
        // Called without an argument, setScreenShareEnabled turns sharing off.
        auto t3 = track(rig.kit->setScreenShareEnabled(), &stopped);
        QVERIFY(!rig.room()->localParticipant()->isScreenShareEnabled());
        // A failing publication reaches the caller.
        rig.room()->script(QStringLiteral("screenShare"), FakeRoom::Mode::Fail);
        Outcome failed;
        auto t4 = track(rig.kit->setScreenShareSource(QStringLiteral("screen:1")), &failed);
        // In contrast to a failed attribute write, which is swallowed, this error is passed on:
        // the user asked for the share and has to learn that it did not start.
        QVERIFY(failed.error);
    }

    // Before a call the snapshot reports a disconnected room, no local participant and a muted
    // microphone, so a reader always finds usable values. During a call it has to follow the
    // room's current state.
    void telemetrySnapshotFollowsTheRoom()
    {
        CallKitRig rig;
        QVariantMap idle = rig.kit->diagnosticSnapshot();
        QCOMPARE(idle.value("lk_connection_state").toString(), QStringLiteral("disconnected"));
        QCOMPARE(idle.value("lk_local_participant").toBool(), false);
        QCOMPARE(idle.value("lk_mic_muted").toBool(), true);
        CallOptions options = CallKitRig::chatMeeting();
        options.microphoneOn = true;
        QVERIFY(rig.startMeeting(options));
        const nlohmann::ordered_json snapshot = rig.kit->callTelemetrySnapshot();
        QStringList keys;
        for (const auto &[key, value] : snapshot.items())
            keys << QString::fromStdString(key);
        // The order of the keys is checked as well as their names. That works because ordered_json
        // keeps insertion order, whereas the plain json type would sort them.
        QCOMPARE(keys,
                 QStringList({"mic_permission", "audio_route", "audio_session_active",
                              "lk_connection_state", "lk_local_participant", "lk_mic_publication",
                              "lk_mic_muted", "lk_mic_track_active", "mic_enabled"}));
        const QVariantMap live = rig.kit->diagnosticSnapshot();
        QCOMPARE(live.value("mic_permission").toString(), QStringLiteral("granted"));
        QCOMPARE(live.value("audio_route").toString(), QStringLiteral("unknown"));
        QCOMPARE(live.value("lk_connection_state").toString(), QStringLiteral("connected"));
        QCOMPARE(live.value("lk_local_participant").toBool(), true);
        QCOMPARE(live.value("lk_mic_publication").toBool(), true);
        QCOMPARE(live.value("lk_mic_muted").toBool(), false);
        QCOMPARE(live.value("mic_enabled").toBool(), true);
        // A copy: the engine goes on, the copy does not.
        rig.room()->dropConnection();
        // The map was taken before the connection dropped, so it still says "connected", while a
        // newly taken snapshot says "reconnecting".
        QCOMPARE(live.value("lk_connection_state").toString(), QStringLiteral("connected"));
        QCOMPARE(rig.kit->diagnosticSnapshot().value("lk_connection_state").toString(),
                 QStringLiteral("reconnecting"));
    }

    // The facade gives the rest of the app a narrow view of the engine: who the active call is
    // with, a way to open its page and a way to listen for changes. It keeps no call of its own
    // here, so its answers follow the rig's engine.
    void activeCallFacade()
    {
        CallKitRig rig;
        CallKitActiveCall active(*rig.kit);
        int heard = 0;
        QObject context;
        const auto connection = active.addListener(&context, [&heard] { ++heard; });
        QCOMPARE(active.activeActorId(), std::nullopt);
        QVERIFY(rig.startMeeting());
        QVERIFY(heard > 0);
        QCOMPARE(active.activeActorId(), std::optional<QString>(QStringLiteral("actor-1")));
        active.openActiveCall();
        const RoutePage top = ZelRouter::instance().stack().last();
        QCOMPARE(top.path, QStringLiteral("/meeting"));
        QCOMPARE(top.query.value(QStringLiteral("title")), QStringLiteral("Planning"));
        // The page carries the engine's options as a std::any. The pointer form of any_cast
        // returns null on a type mismatch instead of throwing, so a wrong type shows up as a
        // failed check.
        const auto *passed = std::any_cast<CallOptions>(&top.extra);
        QVERIFY(passed);
        QCOMPARE(passed->actorId, QStringLiteral("actor-1"));
        QCOMPARE(passed->callId, rig.kit->options().callId);
        active.removeListener(connection);
        const int before = heard;
        // A recording change is known to emit one notification (see roomEvents), so an unchanged
        // count shows that the listener really was removed.
        rig.room()->setRecordingNow(true);
        QCOMPARE(heard, before);
        // Ended: no active actor any more.
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        // Checked before the end is waited for: the actor has to be gone as soon as endCall is
        // called, even if the teardown is still running.
        QCOMPARE(active.activeActorId(), std::nullopt);
        QTRY_VERIFY(end.done);
        ZelRouter::instance().resetForTest();
    }

    // The slot holds one value together with the function that disposes of it. Attaching over a
    // value throws instead of replacing it, since the old one would otherwise be lost without
    // being disposed of.
    void slotRefusesASecondValue()
    {
        AsyncDisposableSlot<int> slot;
        int disposed = 0;
        const auto dispose = [&disposed](std::shared_ptr<int>) -> QCoro::Task<> {
            ++disposed;
            co_return;
        };
        slot.attach(std::make_shared<int>(1), dispose);
        try {
            slot.attach(std::make_shared<int>(2), dispose);
            QFAIL("a second value was attached");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Dispose the current value before attaching another"));
        }
        // The refused attach left the first value in place. The count of 1 after clear shows that
        // the slot disposed of that value only and never took over the second one.
        QCOMPARE(*slot.value(), 1);
        Outcome cleared;
        auto t = track(slot.clear(), &cleared);
        QVERIFY(cleared.done);
        QCOMPARE(disposed, 1);
        QVERIFY(slot.isEmpty());
        // Once cleared, the slot is empty and can be used again, so the rule is one value at a
        // time and not one value ever.
        slot.attach(std::make_shared<int>(3), dispose);
        QCOMPARE(*slot.value(), 3);
    }

    // The message names the workspace for the log, while the telemetry's error code is the bare
    // type name. Codes therefore stay the same from one workspace to another and can be grouped.
    void workspaceUnavailableText()
    {
        const CallWorkspaceUnavailable failure(QStringLiteral("ws-9"));
        QCOMPARE(QString::fromUtf8(failure.what()),
                 QStringLiteral("CallWorkspaceUnavailable: ws-9"));
        QCOMPARE(CallTelemetrySession::errorCode(std::make_exception_ptr(failure)),
                 QStringLiteral("CallWorkspaceUnavailable"));
    }

    // Follows the transcript through a whole call: one stored line is loaded, one live line is
    // added, and both stay readable after the end. The second call shows that captions do not
    // depend on having a transcript session.
    void transcriptFollowsTheCall()
    {
        CallKitRig rig;
        rig.storedLines = {
            ZelTranscription::fromJson(nlohmann::ordered_json{{"reactionId", "r1"},
                                                              {"userId", 5},
                                                              {"timestamp", 1767225600},
                                                              {"text", "stored before"}})};
        // Choosing captions for joining does not show them yet. They come on only with a call, as
        // the check after the start confirms.
        rig.captions.update(CaptionSettings::Update{.onJoin = true});
        QVERIFY(!rig.captions.visible());
        QVERIFY(rig.startMeeting());
        const auto session = rig.kit->transcriptSession();
        QVERIFY(session);
        QCOMPARE(session->actorId(), QStringLiteral("actor-1"));
        // Attached on "connected", opted in without losing the client attributes,
        // the history loaded once.
        QTRY_COMPARE(session->room(), rig.kit->room());
        // The captions opt-in is the second of the two attribute writes in the startCall rows. It
        // has to add to the first, so a value from each write is checked.
        const RoomAttributes attrs = rig.room()->localParticipant()->attributes();
        QCOMPARE(attrs.value(QStringLiteral("zel.captions")), QStringLiteral("1"));
        QCOMPARE(attrs.value(QStringLiteral("zel.form")), QStringLiteral("desktop"));
        QTRY_VERIFY(session->historyLoaded());
        // Exactly one history request is made, for this call's actor. Loading twice would cost a
        // second request for lines already there.
        QCOMPARE(rig.transcriptPages, (QList<std::pair<QString, qint64>>{{"actor-1", 0}}));
        QCOMPARE(session->store().size(), 1);
        // Captions come on as the user chose for joining.
        QTRY_VERIFY(rig.captions.visible());
        // The live text comes from an agent participant, not from the speaker. The speaker is
        // named by the zel.user_id attribute of the stream.
        rig.room()->addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent);
        rig.room()->sendText({QStringLiteral("ST1"),
                              QStringLiteral("lk.transcription"),
                              QStringLiteral("agent-1"),
                              {{QStringLiteral("lk.segment_id"), QStringLiteral("s1")},
                               {QStringLiteral("zel.user_id"), QStringLiteral("5")}}},
                             QStringLiteral("live words"));
        // One stored line and one live segment make 2. The live text has its own segment id and
        // must be added to the history, not replace it.
        QCOMPARE(session->store().size(), 2);

        // The end of the call stops the session; what it gathered stays readable.
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        QVERIFY(session->disposed());
        // The engine keeps the stopped session after the end, unlike its telemetry, so the
        // transcript can still be read until the next call starts.
        QCOMPARE(rig.kit->transcriptSession(), session);
        QCOMPARE(session->store().size(), 2);

        // The next call gets a new session; a call without an actor none.
        rig.captions.toggleVisible();
        QVERIFY(!rig.captions.visible());
        CallOptions noActor = CallKitRig::chatMeeting();
        noActor.actorId.clear();
        QVERIFY(rig.startMeeting(noActor));
        QVERIFY(!rig.kit->transcriptSession());
        QTRY_VERIFY(rig.captions.visible());
    }

    // The desktop provider reports no active call and simply runs the start it is given, exactly
    // once, finishing when that start does.
    void desktopProviderRunsTheStart()
    {
        CallProviderDesktop provider;
        QCOMPARE(provider.activeCall(), std::nullopt);
        int runs = 0;
        Outcome started;
        auto t = track(provider.startOutgoingCall([&runs]() -> QCoro::Task<> {
            ++runs;
            co_return;
        }),
                       &started);
        QVERIFY(started.done);
        QCOMPARE(runs, 1);
    }
};

// Supplies main() with the Qt application object that the widget tests need. The include after it
// is required because a class with Q_OBJECT defined in a .cpp file needs its meta-object code in
// the same translation unit.
QTEST_MAIN(TstCallKit)
#include "tst_call_kit.moc"
