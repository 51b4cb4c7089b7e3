// The scriptable room of the engine's unit tests: operations that answer,
// fail or hang on command, and scripted participants, tracks and events.
#include "fake_room.h"

#include <QtTest>

using namespace zel;

namespace {
// Written by track() through a plain pointer, so an Outcome has to outlive the task that fills it.
// Each test declares it ahead of the task handle for that reason.
struct Outcome
{
    // Stays false while the tracked task is suspended. It turns true on success and on failure
    // alike, so error has to be read as well to tell the two apart.
    bool done = false;
    std::exception_ptr error;
};

// Starts a task and records how it ended, without blocking.
QCoro::Task<> track(QCoro::Task<> task, Outcome *out)
{
    // Tasks of QCoro start running when they are called, so an operation that needs no waiting has
    // already ended by the time track() returns. The catch-all keeps a failure from leaving the
    // coroutine, where no test would look for it.
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace

class TstFakeRoom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operationsAnswerFailOrHang_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("answer") << int(FakeRoom::Mode::Answer);
        QTest::newRow("fail") << int(FakeRoom::Mode::Fail);
        QTest::newRow("hang") << int(FakeRoom::Mode::Hang);
    }
    // Runs the same connect in each mode. The answer and hang rows end in the same checks, because
    // a released operation finishes as an answered one does; the fail row returns early.
    void operationsAnswerFailOrHang()
    {
        QFETCH(int, mode);
        FakeRoom room;
        // The mode has to be scripted before connect() is called, since the task runs at once up
        // to its first real wait. The error kind matters to the fail row only.
        room.script(QStringLiteral("connect"), FakeRoom::Mode(mode), RoomErrorKind::SignalTimeout);
        Outcome connect;
        auto t = track(room.connect(QStringLiteral("wss://x/rtc"), QStringLiteral("tok"),
                                    {true, false, false}),
                       &connect);
        // Nothing turns an event loop in this test, so a hung connect stays at Connecting for as
        // long as the test likes. The room counts it as one hung operation.
        if (mode == int(FakeRoom::Mode::Hang)) {
            QVERIFY(!connect.done);
            QCOMPARE(room.connectionState(), RoomConnectionState::Connecting);
            QCOMPARE(room.hungCount(), 1);
            // Resumes the suspended connect inside this call, which is why done can be checked
            // right after it without waiting.
            room.releaseHung();
        }
        QVERIFY(connect.done);
        // A failed connect has to leave no half-open state: the room is back at Disconnected and
        // has no local participant.
        if (mode == int(FakeRoom::Mode::Fail)) {
            QVERIFY(connect.error);
            try {
                std::rethrow_exception(connect.error);
            } catch (const RoomError &e) {
                QCOMPARE(e.kind(), RoomErrorKind::SignalTimeout);
            }
            QCOMPARE(room.connectionState(), RoomConnectionState::Disconnected);
            QVERIFY(!room.localParticipant());
            return;
        }
        QVERIFY(!connect.error);
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        // The first of the three connect options asks for the microphone. The room turns it on as
        // part of connecting, so the call log reads connect, then microphone.
        QVERIFY(room.localParticipant()->isMicrophoneEnabled());
        QCOMPARE(room.lastConnectOptions().microphone, true);
        QCOMPARE(room.calls(), QStringList({"connect", "microphone"}));
    }

    void attributesHangUntilReleasedAndDisconnectFails()
    {
        FakeRoom room;
        Outcome c;
        auto t = track(room.connect({}, {}, {}), &c);
        // Scripted only after connect has ended, because the local participant used below exists
        // once the room is connected.
        room.script(QStringLiteral("setAttributes"), FakeRoom::Mode::Hang);
        Outcome set;
        auto t2 = track(room.localParticipant()->setAttributes(
                            {{QStringLiteral("zel.client"), QStringLiteral("linux")}}),
                        &set);
        QVERIFY(!set.done);
        // A hung call must not show its effect early. The attributes appear only with the answer
        // that releaseHung() brings.
        QVERIFY(room.localParticipant()->attributes().isEmpty());
        room.releaseHung();
        QVERIFY(set.done);
        QCOMPARE(room.localParticipant()->attributes().value(QStringLiteral("zel.client")),
                 QStringLiteral("linux"));
        room.script(QStringLiteral("disconnect"), FakeRoom::Mode::Fail);
        Outcome d;
        auto t3 = track(room.disconnect(), &d);
        // A scripted failure ends the task at once, so both flags are set with no event loop in
        // between.
        QVERIFY(d.done && d.error);
    }

    void scriptedParticipantsAndEvents()
    {
        FakeRoom room;
        Outcome c;
        auto t = track(room.connect({}, {}, {}), &c);
        // Created after connect, so the list below holds just what the scripted calls cause and
        // nothing from connecting.
        auto listener = room.createListener();
        QList<RoomEvent> events;
        connect(listener.get(), &RoomEventsListener::event, this,
                [&](const RoomEvent &e) { events << e; });
        room.addRemote(QStringLiteral("agent"), ParticipantKind::Agent,
                       {{QStringLiteral("role"), QStringLiteral("agent-main")}});
        room.addRemote(QStringLiteral("b"));
        // One call here gives two events, TrackPublished and then TrackSubscribed. The seven
        // scripted calls from addRemote to restoreConnection therefore make eight events.
        room.publishRemote(QStringLiteral("agent"), QStringLiteral("TR_9"), TrackSource::Microphone,
                           QStringLiteral("agent|translate|b|1|de"));
        room.setSpeakers({QStringLiteral("b")});
        room.setRecordingNow(true);
        room.dropConnection();
        room.restoreConnection();
        QCOMPARE(room.remoteParticipants().at(0)->identity(), QStringLiteral("agent"));
        QCOMPARE(room.remoteParticipants().at(0)->kind(), ParticipantKind::Agent);
        // Read after the drop and the restore, so this also shows that participants, speakers and
        // the recording state survive a reconnect.
        QVERIFY(room.remoteParticipant(QStringLiteral("b"))->isSpeaking());
        QCOMPARE(room.activeSpeakers().size(), 1);
        QVERIFY(room.isRecording());
        QList<RoomEvent::Type> types;
        for (const RoomEvent &e : events)
            types << e.type;
        // Compares the whole list, so a missing, extra or reordered event fails the test.
        QCOMPARE(
            types,
            QList<RoomEvent::Type>(
                {RoomEvent::Type::ParticipantConnected, RoomEvent::Type::ParticipantConnected,
                 RoomEvent::Type::TrackPublished, RoomEvent::Type::TrackSubscribed,
                 RoomEvent::Type::ActiveSpeakersChanged, RoomEvent::Type::RecordingStatusChanged,
                 RoomEvent::Type::Reconnecting, RoomEvent::Type::Reconnected}));
        // Statistics, RPC answers and text streams as scripted.
        room.setAudioStats(QStringLiteral("TR_9"),
                           AudioReceiverStats{1, 50, 0.01, QStringLiteral("audio/opus"), 0.5, 1.0});
        auto pub = room.remoteParticipant(QStringLiteral("agent"))->audioTrackPublications().at(0);
        std::optional<AudioReceiverStats> stats;
        // A coroutine lambda reaches its captures through the lambda object. It is kept in a named
        // variable so that the captures stay valid while the coroutine runs.
        auto readStats = [&]() -> QCoro::Task<> {
            stats = co_await pub->track()->audioReceiverStats();
        };
        auto t4 = readStats();
        QVERIFY(stats && stats->packetsReceived == 50);
        room.setRpcAnswer(QStringLiteral("agentTranslateStart"), QStringLiteral("ok"));
        QString answer;
        auto rpc = [&]() -> QCoro::Task<> {
            answer = co_await room.localParticipant()->performRpc(
                QStringLiteral("agent"), QStringLiteral("agentTranslateStart"), {}, 1000);
        };
        auto t5 = rpc();
        QCOMPARE(answer, QStringLiteral("ok"));
        QString text;
        // The handler is found by topic: the stream sent below carries the same topic string as
        // its second field, and its third field arrives as the sender.
        room.registerTextStreamHandler(
            QStringLiteral("lk.transcription"),
            [&](const TextStreamInfo &info, const QString &t) { text = info.sender + ':' + t; });
        room.sendText(TextStreamInfo{QStringLiteral("S1"),
                                     QStringLiteral("lk.transcription"),
                                     QStringLiteral("agent"),
                                     {}},
                      QStringLiteral("hi"));
        QCOMPARE(text, QStringLiteral("agent:hi"));
        QList<RoomError> failures;
        room.setFailureHook([&](const RoomError &e) { failures << e; });
        room.failAsync(RoomError(RoomErrorKind::SignalDecode, QStringLiteral("bad frame")));
        QCOMPARE(failures.size(), 1);
        room.endFromServer(QStringLiteral("roomDeleted"));
        // The server's reason travels in the event itself, and ending the room is the last event
        // the listener saw.
        QCOMPARE(events.last().reason, QStringLiteral("roomDeleted"));
    }
};

QTEST_GUILESS_MAIN(TstFakeRoom)
#include "tst_fake_room.moc"
