// Two room clients against the dev server's room emulation over real WSS:
// join order and options, attribute merge and token-bound keys, metadata,
// publications, text streams, RPC to agents, tokens, resume and faults,
// statistics and transport queries.
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/timed_await.h"
#include "dev_room_pair.h"
#include "dev_server_fixture.h"
#include "stderr_capture.h"
#include "wait_task.h"

#include <QWebSocket>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::wait;

// Qt Test calls the private slots in the order they are declared: initTestCase once, then init and
// cleanup around each test function and around each data row of tokenTable. The server fixture and
// the two signed-in clients are shared by the whole run, while the rooms belong to one test and
// are dropped in cleanup. A new test therefore has to go above tokensNeverLeak, which reads what
// the cleanups before it have gathered. QObject has to stay the first base class, because moc
// requires it.
class TstDevRoom : public QObject, protected dev_room_pair::DevRoomPair
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Capturing starts ahead of the server fixture and the clients, so that the text
        // tokensNeverLeak searches can also hold what is written while they start.
        m_stderr = std::make_unique<StderrCapture>();
        m_fixture = std::make_unique<DevServerFixture>();
        // A failed check returns from this function, so no client is made for a server that did
        // not start, and Qt Test then skips the test functions.
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        // The numbers become the user ids seen throughout the tests: Alice's identity starts with
        // "1#" and her userId attribute is "1", while Bruno is user 2 in the calls and captions.
        m_alice->signIn(1);
        m_bruno = std::make_unique<TestClient>(*m_fixture);
        m_bruno->signIn(2);
    }
    // malformedFrameIsReportedOnce expects exactly one failure, so reports from an earlier test
    // must not be carried over.
    void init() { m_failures.clear(); }
    // Runs even when a check in the test has failed, since a failed check only returns from the
    // test function. The order matters: the rooms are closed first, then the request record is
    // saved, and only then is the server reset.
    void cleanup()
    {
        // Several tests make only Alice's room and others may fail before making any, so either
        // pointer can be null here.
        if (m_aliceRoom)
            wait(m_aliceRoom->dispose());
        if (m_brunoRoom)
            wait(m_brunoRoom->dispose());
        // Both disposals have been waited for by now. Emptying the pointers also keeps the next
        // cleanup from disposing a room that its own test did not make.
        m_aliceRoom.reset();
        m_brunoRoom.reset();
        // The request record goes with the reset: keep it for the scan at the end.
        m_requests += QByteArray::fromStdString(
            m_alice->control(QStringLiteral("/_test/requests")).json.dump());
        // The tests leave their scripted participants in the room of kActor, and the next test
        // counts participants in that same room, so state must not pass from one to the other.
        m_alice->control(QStringLiteral("/_test/reset"));
        // Let the server see the sockets go.
        QTest::qWait(50);
    }

    void joinOrderKindsAndOptions()
    {
        // Alice joins before Bruno. The checks here and in later tests depend on that order: index
        // 0 of the server's participant list is Alice and index 1 is Bruno.
        joinBoth();
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Connected);
        QCOMPARE(m_aliceRoom->connectionStateName(), QStringLiteral("connected"));
        const QString aliceSid = wait(m_aliceRoom->serverId());
        const QString brunoSid = wait(m_brunoRoom->serverId());
        QVERIFY(!aliceSid.isEmpty());
        // The id belongs to the room as the server knows it, not to a connection, so both clients
        // must be given the same one.
        QCOMPARE(aliceSid, brunoSid);
        // Asking again answers the same: the answer is a copy.
        QCOMPARE(wait(m_aliceRoom->serverId()), aliceSid);
        // Identities are "<userId>#<device>"; the token binds userId.
        QVERIFY(aliceId().startsWith(QStringLiteral("1#")));
        // Alice is examined through Bruno's room, because that shows what the server told another
        // client and not what her own client holds about itself.
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(aliceId());
        QVERIFY(alice);
        QCOMPARE(alice->kind(), ParticipantKind::Standard);
        QCOMPARE(alice->attributes().value(QStringLiteral("userId")), QStringLiteral("1"));
        QVERIFY(alice->joinedAt().isValid());
        // A scripted SIP participant joins third.
        control(QStringLiteral("participant"), Json{{"room", kActor.toStdString()},
                                                    {"identity", "sip-1"},
                                                    {"kind", "sip"},
                                                    {"attributes", {{"role", "phone"}}}});
        // The wait comes before the indexed reads below, since at(1) is out of range until the SIP
        // participant has arrived. Alice's list leaves herself out, so Bruno and sip-1 make two.
        QVERIFY(
            QTest::qWaitFor([&] { return m_aliceRoom->remoteParticipants().size() == 2; }, 5000));
        QCOMPARE(m_aliceRoom->remoteParticipants().at(0)->identity(), brunoId());
        QCOMPARE(m_aliceRoom->remoteParticipants().at(1)->identity(), QStringLiteral("sip-1"));
        QCOMPARE(m_aliceRoom->remoteParticipants().at(1)->kind(), ParticipantKind::Sip);
        const Json state = roomState();
        // The server's list includes Alice, unlike her own list of remote participants: 2 remote
        // ones and herself make 3.
        QCOMPARE(state["participants"].size(), 3u);
        QCOMPARE(QString::fromStdString(state["participants"][0]["identity"].get<std::string>()),
                 aliceId());
        // The room options travel with the join.
        QCOMPARE(state["participants"][0]["options"]["dynacast"], Json(false));
        QCOMPARE(state["participants"][0]["options"]["camera"]["maxBitrate"], Json(1700000));
        QCOMPARE(state["participants"][0]["options"]["screenShare"]["fps"], Json(15));
        QCOMPARE(state["participants"][0]["options"]["microphone"]["highPassFilter"], Json(false));
        // "meet/user/list" answers the users in the room.
        const auto users =
            m_alice->rpc(QStringLiteral("meet/user/list"),
                         Json{{"accId", "ws-acme"}, {"actorId", kActor.toStdString()}});
        // The room has three participants but this list has two entries: sip-1 was added with a
        // role attribute and no userId.
        QCOMPARE(users.json["result"]["list"].size(), 2u);
        QCOMPARE(users.json["result"]["list"][0]["id"], Json(1));
    }

    void attributesMergeAndBoundKeys()
    {
        joinBoth();
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(aliceId());
        // The spy is attached after both have joined, so it counts only the changes made by the
        // calls below.
        QSignalSpy changed(alice, &Participant::attributesChanged);
        // The engine's four attributes and the transcript's one, unordered.
        auto first = m_aliceRoom->localParticipant()->setAttributes(
            {{QStringLiteral("zel.client"), QStringLiteral("linux")},
             {QStringLiteral("zel.form"), QStringLiteral("desktop")},
             {QStringLiteral("zel.app"), QStringLiteral("1.0.0")},
             {QStringLiteral("zel.region"), QStringLiteral("DE")}});
        // This call is made before the first one has been awaited, so neither may assume the
        // other's result. If an update replaced the whole set and did not merge into it, the keys
        // of one of the two calls would be lost.
        auto second = m_aliceRoom->localParticipant()->setAttributes(
            {{QStringLiteral("zel.captions"), QStringLiteral("1")}});
        // The tasks are moved into wait, so first and second must not be used after these two
        // lines.
        wait(std::move(first));
        wait(std::move(second));
        // Seven is the four keys of the first call, the one of the second, and userId and
        // userAvatar, which this test did not set. The loop below then checks the names, since the
        // number alone would not show which keys are there.
        QVERIFY(QTest::qWaitFor([&] { return alice->attributes().size() == 7; }, 5000));
        for (const char *key : {"zel.client", "zel.form", "zel.app", "zel.region", "zel.captions",
                                "userId", "userAvatar"})
            QVERIFY2(alice->attributes().contains(QLatin1String(key)), key);
        QCOMPARE(
            m_aliceRoom->localParticipant()->attributes().value(QStringLiteral("zel.captions")),
            QStringLiteral("1"));
        QVERIFY(changed.count() >= 2);
        // A token-bound attribute stays the server's.
        wait(m_aliceRoom->localParticipant()->setAttributes(
            {{QStringLiteral("userId"), QStringLiteral("99")},
             {QStringLiteral("zel.captions"), QStringLiteral("0")}}));
        // zel.captions serves as a marker here. It travelled in the same request as the forged
        // userId, so once Bruno sees it as "0" the request has been applied, and the unchanged
        // userId is a real refusal and not an update still on its way.
        QVERIFY(QTest::qWaitFor(
            [&] { return alice->attributes().value(QStringLiteral("zel.captions")) == "0"; },
            5000));
        QCOMPARE(alice->attributes().value(QStringLiteral("userId")), QStringLiteral("1"));
        // Alice's own copy has to agree with the server too, although it was her client that asked
        // for "99".
        QCOMPARE(m_aliceRoom->localParticipant()->attributes().value(QStringLiteral("userId")),
                 QStringLiteral("1"));
    }

    void metadataReachesTheOthers()
    {
        joinBoth();
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(aliceId());
        QSignalSpy updated(alice, &Participant::metadataUpdated);
        // The listener and the list its lambda writes to are both held by this function. The
        // lambda captures the list by reference, so the connection must not be kept beyond the
        // test.
        auto listener = m_brunoRoom->createListener();
        QList<RoomEvent> events;
        connect(listener.get(), &RoomEventsListener::event, this,
                [&](const RoomEvent &e) { events << e; });
        const QString meta = QStringLiteral(R"({"handRaised":true})");
        wait(m_aliceRoom->localParticipant()->setMetadata(meta));
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 5000);
        QCOMPARE(alice->metadata(), meta);
        QCOMPARE(m_aliceRoom->localParticipant()->metadata(), meta);
        // The list is searched, not read at a fixed index, because the listener hears the room's
        // other events as well.
        QVERIFY(std::any_of(events.begin(), events.end(), [&](const RoomEvent &e) {
            return e.type == RoomEvent::Type::ParticipantMetadataUpdated && e.metadata == meta;
        }));
        // A disposed listener hears nothing more.
        wait(listener->dispose());
        // The participant's own signal is the control for this check. Once it has fired a second
        // time the new metadata has reached Bruno's room, so an unchanged event count means the
        // disposed listener stayed silent and not that the update is late.
        const auto before = events.size();
        wait(m_aliceRoom->localParticipant()->setMetadata(QStringLiteral("{}")));
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 2, 5000);
        QCOMPARE(events.size(), before);
    }

    void publishMuteAndSubscriptions()
    {
        // The first flag turns the microphone on with the join, the second is the camera, which
        // stays off here so that it can be published later while a listener is attached.
        joinBoth({true, false, false});
        // The microphone came with the join.
        QVERIFY(m_aliceRoom->localParticipant()->isMicrophoneEnabled());
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(aliceId());
        // Read without waiting: the track was published as part of the join, so it must already be
        // known once both sides are in.
        QCOMPARE(alice->audioTrackPublications().size(), 1);
        // Created after the join, so the microphone's publication is not in the list and the first
        // event recorded is the one for the camera.
        auto listener = m_brunoRoom->createListener();
        QList<RoomEvent> events;
        connect(listener.get(), &RoomEventsListener::event, this,
                [&](const RoomEvent &e) { events << e; });
        wait(m_aliceRoom->localParticipant()->setCameraEnabled(true));
        QVERIFY(QTest::qWaitFor([&] { return alice->videoTrackPublications().size() == 1; }, 5000));
        QVERIFY(alice->isCameraEnabled());
        QCOMPARE(alice->videoTrackPublications().at(0)->source(), TrackSource::Camera);
        QCOMPARE(events.first().type, RoomEvent::Type::TrackPublished);
        // Turning the microphone off mutes the track and does not unpublish it, which is why the
        // event looked for below is TrackMuted.
        wait(m_aliceRoom->localParticipant()->setMicrophoneEnabled(false));
        QVERIFY(QTest::qWaitFor([&] { return !alice->isMicrophoneEnabled(); }, 5000));
        QVERIFY(std::any_of(events.begin(), events.end(), [](const RoomEvent &e) {
            return e.type == RoomEvent::Type::TrackMuted;
        }));
        // Subscriptions are recorded on the server; repeating one changes nothing.
        auto pub = alice->videoTrackPublications().at(0);
        QVERIFY(pub->isSubscribed());
        QVERIFY(pub->track());
        // Unsubscribing takes away the track but leaves the publication, so pub can still be used
        // to subscribe again.
        wait(pub->unsubscribe());
        QVERIFY(!pub->isSubscribed());
        QVERIFY(!pub->track());
        Json state = roomState();
        // Index 1 is Bruno, who joined second. The server keeps the list with the subscriber and
        // not with Alice, whose track it is.
        QCOMPARE(state["participants"][1]["unsubscribed"][0], Json(pub->sid().toStdString()));
        // Unsubscribed twice, then subscribed once. If the server had noted the sid twice, the
        // single subscribe could leave one entry behind and the list checked below would not be
        // empty.
        wait(pub->unsubscribe());
        wait(pub->subscribe());
        QVERIFY(pub->isSubscribed());
        QVERIFY(roomState()["participants"][1]["unsubscribed"].empty());
        // Screen share from a desktop source, then off again.
        wait(m_aliceRoom->localParticipant()->publishScreenShare(QStringLiteral("screen:0")));
        QVERIFY(QTest::qWaitFor([&] { return alice->isScreenShareEnabled(); }, 5000));
        wait(m_aliceRoom->localParticipant()->setScreenShareEnabled(false));
        QVERIFY(QTest::qWaitFor([&] { return !alice->isScreenShareEnabled(); }, 5000));
    }

    void textStreamWithServerStampedSender()
    {
        joinBoth();
        control(QStringLiteral("participant"),
                Json{{"room", kActor.toStdString()}, {"identity", "captioner"}, {"kind", "agent"}});
        // The captioner has to be known to Alice's room before its text arrives, because its kind
        // is looked up there by identity at the end.
        QVERIFY(
            QTest::qWaitFor([&] { return m_aliceRoom->remoteParticipants().size() == 2; }, 5000));
        QList<QPair<TextStreamInfo, QString>> got;
        m_aliceRoom->registerTextStreamHandler(
            QStringLiteral("lk.transcription"),
            [&](const TextStreamInfo &info, const QString &text) {
                got.append({info, text});
            });
        // A topic takes one handler at a time. A second registration throws and does not replace
        // the first, even when the new handler is empty.
        QVERIFY_THROWS_EXCEPTION(RoomError, m_aliceRoom->registerTextStreamHandler(
                                                QStringLiteral("lk.transcription"), {}));
        control(QStringLiteral("text"),
                Json{{"room", kActor.toStdString()},
                     {"identity", "captioner"},
                     {"topic", "lk.transcription"},
                     {"text", "Hello everyone"},
                     {"attributes",
                      {{"lk.segment_id", "SG_1"},
                       {"lk.transcription_final", "true"},
                       {"zel.user_id", "2"},
                       {"zel.speaker_identity", brunoId().toStdString()}}}});
        QVERIFY(QTest::qWaitFor([&] { return !got.isEmpty(); }, 5000));
        QCOMPARE(got.first().second, QStringLiteral("Hello everyone"));
        // The sender is the participant the stream came from. The attributes name Bruno as the
        // speaker, and that must not change who the sender is.
        QCOMPARE(got.first().first.sender, QStringLiteral("captioner"));
        QCOMPARE(got.first().first.attributes.value(QStringLiteral("lk.segment_id")),
                 QStringLiteral("SG_1"));
        QCOMPARE(got.first().first.attributes.value(QStringLiteral("lk.transcription_final")),
                 QStringLiteral("true"));
        QCOMPARE(m_aliceRoom->remoteParticipant(QStringLiteral("captioner"))->kind(),
                 ParticipantKind::Agent);
        // Unregistering frees the topic, so the registration on the next line must not throw. An
        // exception there would fail the test. The empty handler also leaves no lambda behind that
        // refers to the local list.
        m_aliceRoom->unregisterTextStreamHandler(QStringLiteral("lk.transcription"));
        m_aliceRoom->registerTextStreamHandler(QStringLiteral("lk.transcription"), {});
    }

    void captionAgentStreamsAndStoresFinalSegments()
    {
        joinBoth();
        const std::string room = kActor.toStdString();
        control(QStringLiteral("participant"),
                Json{{"room", room}, {"identity", "captioner"}, {"kind", "agent"}});
        // Only Alice sets the attribute. Bruno registers a handler all the same, so that his empty
        // list below is due to the server not sending to him and not to a handler he lacks.
        wait(m_aliceRoom->localParticipant()->setAttributes(
            {{QStringLiteral("zel.captions"), QStringLiteral("1")}}));
        QStringList alice;
        QStringList bruno;
        m_aliceRoom->registerTextStreamHandler(
            QStringLiteral("lk.transcription"),
            [&](const TextStreamInfo &info, const QString &text) {
                // The final flag is put in front of the text, so one list shows both the order of
                // the segments and which of them were final, for example "false:Hel" and then
                // "true:Hello there".
                alice << info.attributes.value(QStringLiteral("lk.transcription_final")) + ':' +
                             text;
            });
        m_brunoRoom->registerTextStreamHandler(
            QStringLiteral("lk.transcription"),
            [&](const TextStreamInfo &, const QString &text) { bruno << text; });
        // SG_7 gives two revisions and a final text, which is three streams, and SG_8 gives only
        // its final text. Alice therefore receives four texts, while the server stores just the
        // two final ones.
        const Json answer = control(
            QStringLiteral("captions"),
            Json{{"room", room},
                 {"identity", "captioner"},
                 {"speaker", brunoId().toStdString()},
                 {"userId", 2},
                 {"segments",
                  {{{"id", "SG_7"}, {"revisions", {"Hel", "Hello"}}, {"final", "Hello there"}},
                   {{"id", "SG_8"}, {"final", "Bye"}, {"withReactionId", false}}}}});
        QCOMPARE(answer["stored"], Json(2));
        QTRY_COMPARE_WITH_TIMEOUT(alice.size(), 4, 5000);
        QCOMPARE(alice, QStringList({"false:Hel", "false:Hello", "true:Hello there", "true:Bye"}));
        // Something that must not happen cannot be waited for. Alice has received all four texts
        // by now, so a short pause gives any text for Bruno time to show up.
        QTest::qWait(100);
        QVERIFY(bruno.isEmpty()); // captions off for bruno
        const auto lines = m_alice->rpc(QStringLiteral("meet/transcription/list"),
                                        Json{{"accId", "ws-acme"}, {"actorId", room}});
        const Json list = lines.json["result"]["list"];
        QCOMPARE(list.size(), 2u);
        QCOMPARE(list[0]["text"], Json("Hello there"));
        // The reaction id is "tr-" followed by the segment id. SG_8 was sent with withReactionId
        // set to false, so its line has no such key at all.
        QCOMPARE(list[0]["reactionId"], Json("tr-SG_7"));
        QCOMPARE(list[0]["userId"], Json(2));
        QVERIFY(!list[1].contains("reactionId"));
        // A transcript note posted on the meeting's actor becomes a line too.
        const auto note = m_alice->send("POST",
                                        QStringLiteral("/api/1.0/reactions/comment/") + kActor +
                                            "?sipTranscription=true",
                                        QByteArray(R"({"description":"Note from the call"})"),
                                        {{"Content-Type", "application/json"}});
        QCOMPARE(note.status, 200);
        QCOMPARE(note.json["data"]["text"], Json("Note from the call"));
        const auto after = m_alice->rpc(QStringLiteral("meet/transcription/list"),
                                        Json{{"accId", "ws-acme"}, {"actorId", room}});
        // Two stored captions and the posted note make three lines.
        QCOMPARE(after.json["result"]["list"].size(), 3u);
        // The same line twice is stored twice.
        const Json twice =
            control(QStringLiteral("captions"),
                    Json{{"room", room},
                         {"identity", "captioner"},
                         {"speaker", brunoId().toStdString()},
                         {"userId", 2},
                         {"segments", {{{"id", "SG_9"}, {"final", "Again"}, {"twice", true}}}}});
        // One segment marked "twice" counts as two stored lines, which brings the list from three
        // to five.
        QCOMPARE(twice["stored"], Json(2));
        // A page of lines can fail: the service's fault rules cover the method.
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/faults"),
                               Json{{"match", "meet/transcription/list"},
                                    {"mode", "rpcError"},
                                    {"reason", "internal"},
                                    {"skip", 1}})
                     .status,
                 200);
        // The fault skips one matching call, so this request is answered normally and the next one
        // fails. The page's offset of 100 plays no part in that.
        const auto firstPage = m_alice->rpc(QStringLiteral("meet/transcription/list"),
                                            Json{{"accId", "ws-acme"}, {"actorId", room}});
        // Three earlier lines and the two copies of "Again", which were added last and so stand at
        // indexes 3 and 4.
        QCOMPARE(firstPage.json["result"]["list"].size(), 5u);
        QCOMPARE(firstPage.json["result"]["list"][3]["text"], Json("Again"));
        QCOMPARE(firstPage.json["result"]["list"][4]["text"], Json("Again"));
        const auto failedPage =
            m_alice->rpc(QStringLiteral("meet/transcription/list"),
                         Json{{"accId", "ws-acme"}, {"actorId", room}, {"offset", 100}});
        QVERIFY(failedPage.json.contains("error"));
        // A caption stream from a participant that is no agent arrives with
        // its real sender, whose kind the layer shows.
        QString sender;
        // The old handler has to go first, because registering a second one on the topic throws.
        m_aliceRoom->unregisterTextStreamHandler(QStringLiteral("lk.transcription"));
        m_aliceRoom->registerTextStreamHandler(
            QStringLiteral("lk.transcription"),
            [&](const TextStreamInfo &info, const QString &) { sender = info.sender; });
        control(QStringLiteral("captions"),
                Json{{"room", room},
                     {"identity", brunoId().toStdString()},
                     {"speaker", brunoId().toStdString()},
                     {"userId", 2},
                     {"segments", {{{"id", "SG_10"}, {"revisions", {"Hi"}}}}}});
        QTRY_COMPARE(sender, brunoId());
        QCOMPARE(m_aliceRoom->participant(sender)->kind(), ParticipantKind::Standard);
        // Without the flag an unknown reaction id stays unknown.
        QCOMPARE(m_alice
                     ->send("POST", QStringLiteral("/api/1.0/reactions/comment/") + kActor,
                            QByteArray(R"({"description":"x"})"),
                            {{"Content-Type", "application/json"}})
                     .status,
                 404);
    }

    void rpcToAgentsAndPeers()
    {
        // Alice calls the methods, while the effects are checked through Bruno's room, so that
        // what an agent does is seen by a participant who did not ask for it.
        joinBoth();
        const std::string room = kActor.toStdString();
        control(QStringLiteral("participant"),
                Json{{"room", room}, {"identity", "speaker"}, {"speaking", true}});
        control(
            QStringLiteral("participant"),
            Json{{"room", room}, {"identity", "agent-main"}, {"kind", "agent"}, {"agent", "main"}});
        control(QStringLiteral("participant"), Json{{"room", room},
                                                    {"identity", "agent-silent"},
                                                    {"kind", "agent"},
                                                    {"agent", "silent"}});
        control(QStringLiteral("participant"), Json{{"room", room},
                                                    {"identity", "agent-error"},
                                                    {"kind", "agent"},
                                                    {"agent", "error"}});
        // Bruno's list holds Alice and the four participants scripted above, which makes five.
        QVERIFY(
            QTest::qWaitFor([&] { return m_brunoRoom->remoteParticipants().size() == 5; }, 5000));
        RemoteParticipant *agent = m_brunoRoom->remoteParticipant(QStringLiteral("agent-main"));
        // The control call gave this participant only agent "main". The role attribute was filled
        // in by the server.
        QCOMPARE(agent->attributes().value(QStringLiteral("role")), QStringLiteral("agent-main"));
        LocalParticipant *me = m_aliceRoom->localParticipant();
        QCOMPARE(
            wait(me->performRpc(QStringLiteral("agent-main"), QStringLiteral("agentTranslateStart"),
                                QStringLiteral(R"({"lang":"de"})"), 5000)),
            QStringLiteral("ok"));
        // The reply "ok" says only that the agent accepted the request. The track it publishes is
        // waited for separately, as it reaches Bruno on another path. The last part of its name is
        // the language from the payload.
        QVERIFY(QTest::qWaitFor([&] { return agent->audioTrackPublications().size() == 1; }, 5000));
        QCOMPARE(agent->audioTrackPublications().at(0)->name(),
                 QStringLiteral("agent|translate|speaker|1|de"));
        QCOMPARE(
            wait(me->performRpc(QStringLiteral("agent-main"), QStringLiteral("agentTranslateStop"),
                                QStringLiteral(R"({"lang":"de"})"), 5000)),
            QStringLiteral("ok"));
        QVERIFY(QTest::qWaitFor([&] { return agent->audioTrackPublications().isEmpty(); }, 5000));
        QCOMPARE(
            wait(me->performRpc(QStringLiteral("agent-main"), QStringLiteral("agentVoiceAiStart"),
                                QStringLiteral(R"({"lang":"en"})"), 5000)),
            QStringLiteral("ok"));

        // Turns the outcome of a call into a pair that QCOMPARE can check: the kind of the error
        // as an int and its code. A call that succeeds gives -1 and an empty code, which matches
        // none of the expected pairs, so an unexpected success fails the test. Exceptions of other
        // types pass through.
        auto failureOf = [&](const QString &to, qint64 timeoutMs) {
            try {
                wait(me->performRpc(to, QStringLiteral("agentTranslateStart"),
                                    QStringLiteral(R"({"lang":"de"})"), timeoutMs));
            } catch (const RoomRpcError &e) {
                return qMakePair(int(e.kind()), e.code());
            }
            return qMakePair(-1, QString());
        };
        // The limit itself is checked on a manual clock in the frame test.
        QCOMPARE(failureOf(QStringLiteral("agent-silent"), 300),
                 qMakePair(int(RoomRpcError::Kind::Timeout), QStringLiteral("1502")));
        // The limit of 5000 ms is far longer than the answer should take. The expected kind is
        // ErrorReply, so an agent that reports an error must not be confused with one that stays
        // silent until the limit.
        QCOMPARE(failureOf(QStringLiteral("agent-error"), 5000),
                 qMakePair(int(RoomRpcError::Kind::ErrorReply), QStringLiteral("1500")));
        QCOMPARE(failureOf(QStringLiteral("nobody"), 5000),
                 qMakePair(int(RoomRpcError::Kind::ErrorReply), QStringLiteral("1401")));
        // This client offers no method: a peer's call is refused.
        QCOMPARE(failureOf(brunoId(), 5000),
                 qMakePair(int(RoomRpcError::Kind::ErrorReply), QStringLiteral("1400")));
    }
    void calledPeerJoinsOrRejects()
    {
        const std::string room = kActor.toStdString();
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/room/call"),
                               Json{{"room", room}, {"action", "join"}})
                     .status,
                 404); // no call yet
        // Alice joins alone, without joinBoth, because the second participant has to come from the
        // call itself.
        m_aliceRoom = makeRoom();
        wait(m_aliceRoom->connect(url(), token(*m_alice), {}));
        const auto call =
            m_alice->rpc(QStringLiteral("meet/call/create"),
                         Json{{"accId", "ws-acme"}, {"actorId", room}, {"callTo", 2}});
        QCOMPARE(call.status, 200);
        // The server plays the called user here: Bruno's client opens no room, yet a participant
        // with userId "2" and a microphone appears in Alice's.
        control(QStringLiteral("call"), Json{{"room", room}, {"action", "join"}});
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->remoteParticipants().size(), 1, 5000);
        RemoteParticipant *peer = m_aliceRoom->remoteParticipants().first();
        QCOMPARE(peer->attributes().value(QStringLiteral("userId")), QStringLiteral("2"));
        QVERIFY(peer->isMicrophoneEnabled());
        // A rejection reaches the caller's realtime socket.
        auto realtime = m_alice->openRealtime();
        QCOMPARE(realtime->state(), QAbstractSocket::ConnectedState);
        QStringList frames;
        connect(realtime.get(), &QWebSocket::textMessageReceived,
                [&](const QString &frame) { frames << frame; });
        // The realtime socket is already open and its handler connected at this point, so the
        // frame caused by the rejection cannot slip past before anyone listens.
        QCOMPARE(control(QStringLiteral("call"), Json{{"room", room}, {"action", "reject"}})["ok"],
                 Json(true));
        // Looks through the frames received so far and returns a null value while there is no
        // rejection among them, which is what the wait below tests for. Parsing is told not to
        // throw: text that is no JSON gives a discarded value, is_object is false for it, and the
        // frame is passed over.
        auto rejection = [&]() -> Json {
            for (const QString &f : std::as_const(frames)) {
                const Json j = Json::parse(f.toStdString(), nullptr, false);
                if (j.is_object() && j.value("type", Json()) == Json("sipReject"))
                    return j;
            }
            return Json();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!rejection().is_null(), 5000);
        QCOMPARE(rejection()["payload"]["model"]["id"], Json(room));
        QCOMPARE(rejection()["payload"]["user"]["id"], Json(2));
    }

    // A member of the chat who is not in the call learns that one runs in it:
    // the chat's data says so, and an actor update reaches the member's
    // realtime socket when the first one joins and when the last one leaves.
    void theChatSaysWhileAMeetingRuns()
    {
        const std::string room = kActor.toStdString();
        // Opened before anyone joins, so that the update for the first participant is received.
        auto realtime = m_bruno->openRealtime();
        QCOMPARE(realtime->state(), QAbstractSocket::ConnectedState);
        QList<Json> updates;
        connect(realtime.get(), &QWebSocket::textMessageReceived, [&](const QString &frame) {
            // Only updates of this actor are counted, since the checks below rely on exact
            // numbers. The type is tested before the payload is read because other kinds of frame
            // need not have a payload with a model.
            const Json j = Json::parse(frame.toStdString(), nullptr, false);
            if (j.is_object() && j.value("type", Json()) == Json("updateActor") &&
                j["payload"]["model"].value("id", Json()) == Json(room))
                updates << j;
        });
        // Asks the service for the actor as the given client sees it. A flag that is not in the
        // data counts as false.
        const auto activeFor = [&](TestClient &who) {
            const auto got =
                who.rpc(QStringLiteral("actor/get"), Json{{"accId", "ws-acme"}, {"actorId", room}});
            return got.json["result"]["data"].value("isActiveMeeting", false);
        };
        QVERIFY(!activeFor(*m_bruno));
        m_aliceRoom = makeRoom();
        wait(m_aliceRoom->connect(url(), token(*m_alice), {}));
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 1, 5000);
        QCOMPARE(updates.first()["payload"]["model"]["data"]["isActiveMeeting"], Json(true));
        QVERIFY(activeFor(*m_bruno));
        // A second participant changes nothing.
        m_brunoRoom = makeRoom();
        wait(m_brunoRoom->connect(url(), token(*m_bruno), {}));
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->remoteParticipants().size(), 1, 5000);
        QTest::qWait(100);
        // Still the single update from Alice's join. The pause before it gives a wrongly sent
        // second one time to arrive.
        QCOMPARE(updates.size(), 1);
        // Bruno leaves while Alice stays, so the meeting goes on: no update may be sent and the
        // flag must still be set.
        wait(m_brunoRoom->disconnect());
        QTest::qWait(100);
        QCOMPARE(updates.size(), 1);
        QVERIFY(activeFor(*m_alice));
        // The last one leaves: the meeting is over.
        wait(m_aliceRoom->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 2, 5000);
        QCOMPARE(updates.last()["payload"]["model"]["data"]["isActiveMeeting"], Json(false));
        QVERIFY(!activeFor(*m_bruno));
    }

    // A server that stops with a meeting running and starts again on the same
    // data holds nobody in that room: the chat no longer says a meeting runs.
    void theMeetingFlagDoesNotOutliveTheServer()
    {
        const std::string room = kActor.toStdString();
        const auto activeFor = [&](TestClient &who) {
            const auto got =
                who.rpc(QStringLiteral("actor/get"), Json{{"accId", "ws-acme"}, {"actorId", room}});
            return got.json["result"]["data"].value("isActiveMeeting", false);
        };
        m_aliceRoom = makeRoom();
        wait(m_aliceRoom->connect(url(), token(*m_alice), {}));
        // Bruno has not joined. He sees the flag only through the chat's data, which makes sure it
        // was set before the server is restarted.
        QTRY_VERIFY_WITH_TIMEOUT(activeFor(*m_bruno), 5000);
        QVERIFY(m_fixture->restart());
        // The room's socket went with the server; its session is not resumed.
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected,
                                  30000);
        // Both clients ask without signing in again after the restart.
        QVERIFY(!activeFor(*m_bruno));
        QVERIFY(!activeFor(*m_alice));
    }

    // The first column selects how tokenTable alters the token or the address, and the second is
    // the error code expected from connect. An empty code stands for a successful join. A changed
    // signature and a replaced one must give the same code.
    void tokenTable_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("code");
        QTest::newRow("valid") << "valid" << QString();
        QTest::newRow("bad signature") << "badSignature"
                                       << "badSignature";
        QTest::newRow("other room") << "otherRoom"
                                    << "otherRoom";
        QTest::newRow("expired") << "expired"
                                 << "tokenExpired";
        QTest::newRow("garbage signature") << "garbage"
                                           << "badSignature";
        QTest::newRow("not a token") << "noDot"
                                     << "malformedToken";
    }
    void tokenTable()
    {
        QFETCH(QString, which);
        QFETCH(QString, code);
        QString tok = token(*m_alice);
        QString address = url();
        // An 'A' becomes 'B' and any other character becomes 'A', so the token is sure to differ
        // while its length stays the same. The other cases leave the token whole and ask for
        // another room, keep only the part before the dot, or use text without a dot.
        if (which == QLatin1String("badSignature"))
            tok[tok.size() - 2] =
                tok[tok.size() - 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        else if (which == QLatin1String("otherRoom"))
            address = url(QStringLiteral("?room=acme-event-kickoff"));
        else if (which == QLatin1String("garbage"))
            tok = tok.left(tok.indexOf(QLatin1Char('.'))) + QStringLiteral(".not-a-real-signature");
        else if (which == QLatin1String("noDot"))
            tok = QStringLiteral("not-a-token-at-all");
        else if (which == QLatin1String("expired")) {
            // A negative ttl asks for a token whose life is already over, so the test need not
            // wait for one to expire.
            tok = QString::fromStdString(
                control(QStringLiteral("token"), Json{{"room", kActor.toStdString()},
                                                      {"identity", "1#old"},
                                                      {"ttl", -10}})["token"]
                    .get<std::string>());
            // This token was made directly through the control call, so it is added by hand to the
            // list that tokensNeverLeak searches for.
            m_tokens << tok;
        }
        m_aliceRoom = makeRoom();
        // Stays empty when connect succeeds, which equals the code of the "valid" row, so a single
        // comparison serves the good and the bad rows. The connection state checked afterwards
        // confirms that the join really took place.
        QString gotCode;
        int kind = -1;
        try {
            wait(m_aliceRoom->connect(address, tok, {}));
        } catch (const RoomError &e) {
            gotCode = e.code();
            kind = int(e.kind());
        }
        QCOMPARE(gotCode, code);
        if (code.isEmpty()) {
            QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Connected);
        } else {
            QCOMPARE(kind, int(RoomErrorKind::SignalConnect));
            QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected);
            // A refused join must leave no local participant behind, so callers have to expect
            // null here after a failure.
            QVERIFY(!m_aliceRoom->localParticipant());
        }
    }

    void joinThatHangsTimesOut()
    {
        // The fault is set before the room connects, since it has to meet the join request itself.
        control(QStringLiteral("fault"),
                Json{{"room", kActor.toStdString()}, {"op", "join"}, {"mode", "hang"}});
        m_aliceRoom = makeRoom();
        // Shortens the wait for the server's answer to 300 ms and has to be set before connect.
        m_aliceRoom->setSignalTimeoutMs(300);
        int kind = -1;
        try {
            wait(m_aliceRoom->connect(url(), token(*m_alice), {}));
        } catch (const RoomError &e) {
            kind = int(e.kind());
        }
        // A join without an answer is told apart from a refused one, which reports SignalConnect
        // in tokenTable. The value would still be -1 if connect had succeeded.
        QCOMPARE(kind, int(RoomErrorKind::SignalTimeout));
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected);
    }

    void droppedSocketResumes()
    {
        // The microphone is published so that there is a track whose survival can be checked after
        // the resume.
        joinBoth({true, false, false});
        wait(m_aliceRoom->localParticipant()->setAttributes(
            {{QStringLiteral("zel.captions"), QStringLiteral("1")}}));
        // Kept from before the drop. If the client had joined afresh and not resumed, it could
        // have come back as someone else.
        const QString identity = aliceId();
        auto listener = m_aliceRoom->createListener();
        QList<RoomEvent::Type> types;
        connect(listener.get(), &RoomEventsListener::event, this,
                [&](const RoomEvent &e) { types << e.type; });
        QCOMPARE(
            control(QStringLiteral("drop"), Json{{"room", kActor.toStdString()},
                                                 {"identity", identity.toStdString()}})["dropped"],
            Json(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(), RoomConnectionState::Connected,
                                  10000);
        // The state was Connected before the drop as well, so these two events are what shows that
        // the connection was lost and regained.
        QVERIFY(types.contains(RoomEvent::Type::Reconnecting));
        QVERIFY(types.contains(RoomEvent::Type::Reconnected));
        QVERIFY(!types.contains(RoomEvent::Type::ParticipantDisconnected));
        QCOMPARE(aliceId(), identity);
        // Bruno and Alice's own track must be there exactly once, neither lost nor added a second
        // time by the resume.
        QCOMPARE(m_aliceRoom->remoteParticipants().size(), 1);
        QCOMPARE(m_aliceRoom->localParticipant()->audioTrackPublications().size(), 1);
        // The other side never saw alice leave; her attributes are intact.
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(identity);
        QVERIFY(alice);
        QCOMPARE(alice->attributes().value(QStringLiteral("zel.captions")), QStringLiteral("1"));
        // Requests work again.
        wait(m_aliceRoom->localParticipant()->setMetadata(QStringLiteral("{\"x\":1}")));
        QTRY_COMPARE_WITH_TIMEOUT(alice->metadata(), QStringLiteral("{\"x\":1}"), 5000);
    }

    void refusedResumeEndsTheRoom()
    {
        joinBoth();
        // Set before the socket is dropped, because the client starts to resume on its own once it
        // notices the loss.
        control(QStringLiteral("fault"),
                Json{{"room", kActor.toStdString()}, {"op", "resume"}, {"mode", "refuse"}});
        QString reason;
        auto listener = m_aliceRoom->createListener();
        connect(listener.get(), &RoomEventsListener::event, this, [&](const RoomEvent &e) {
            if (e.type == RoomEvent::Type::Disconnected)
                reason = e.reason;
        });
        control(QStringLiteral("drop"),
                Json{{"room", kActor.toStdString()}, {"identity", aliceId().toStdString()}});
        // The reason is empty until the Disconnected event arrives, so this waits for the event
        // and checks its text at once. Unlike in droppedSocketResumes, the room does not return to
        // Connected.
        QTRY_COMPARE_WITH_TIMEOUT(reason, QStringLiteral("resumeRefused"), 10000);
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected);
    }

    void serverDisconnectCarriesItsReason()
    {
        joinBoth();
        QString reason;
        auto listener = m_aliceRoom->createListener();
        connect(listener.get(), &RoomEventsListener::event, this, [&](const RoomEvent &e) {
            if (e.type == RoomEvent::Type::Disconnected)
                reason = e.reason;
        });
        // Saved first, because the identity is needed after Alice's room has ended, to look her up
        // in Bruno's.
        const QString alice = aliceId();
        control(QStringLiteral("disconnect"), Json{{"room", kActor.toStdString()},
                                                   {"identity", alice.toStdString()},
                                                   {"reason", "participantRemoved"}});
        QTRY_COMPARE_WITH_TIMEOUT(reason, QStringLiteral("participantRemoved"), 5000);
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected);
        // A participant removed by the server disappears for the others. After a mere socket drop,
        // as in droppedSocketResumes, Bruno goes on seeing her.
        QTRY_VERIFY_WITH_TIMEOUT(!m_brunoRoom->remoteParticipant(alice), 5000);
    }

    void malformedFrameIsReportedOnce()
    {
        joinBoth();
        control(QStringLiteral("malformed"),
                Json{{"room", kActor.toStdString()}, {"identity", aliceId().toStdString()}});
        QTRY_COMPARE_WITH_TIMEOUT(m_failures.size(), 1, 5000);
        QCOMPARE(m_failures.first().kind(), RoomErrorKind::SignalDecode);
        // The report quotes the beginning of the frame that could not be read, so that it can be
        // traced.
        QVERIFY(m_failures.first().message().contains(QStringLiteral("{\"type\":\"event\"")));
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Connected);
        // A bad frame must not stop the ones after it. This request has to be answered as usual,
        // and the number of failures must remain one.
        wait(m_aliceRoom->localParticipant()->setMetadata(QStringLiteral("{}")));
        QCOMPARE(m_failures.size(), 1);
    }

    // A participant of its own that sends no media reads as sending nothing:
    // the server makes up no figures for it. Only the test controls' scripted
    // participants have invented media, which grows and can be frozen.
    void statisticsGrowAndFreeze()
    {
        joinBoth({true, true, false});
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(aliceId());
        const auto mic = alice->publicationBySource(TrackSource::Microphone);
        const auto cam = alice->publicationBySource(TrackSource::Camera);
        QVERIFY(mic && cam);
        const auto silent = wait(mic->track()->audioReceiverStats());
        // The statistics are there and hold zeros. A participant without media is not reported as
        // having no statistics.
        QVERIFY(silent);
        QCOMPARE(silent->packetsReceived, 0);
        QCOMPARE(silent->totalSamplesDuration, 0.0);
        // The same pause is enough for the scripted participant's counters to grow further down,
        // so a zero after it is not just a reading taken too early.
        QTest::qWait(120);
        QCOMPARE(wait(mic->track()->audioReceiverStats())->packetsReceived, 0);
        const auto dark = wait(cam->track()->videoReceiverStats());
        QVERIFY(dark);
        QCOMPARE(dark->bytesReceived, 0);
        QCOMPARE(dark->frameWidth, 0);
        const auto localMic =
            m_aliceRoom->localParticipant()->publicationBySource(TrackSource::Microphone);
        QCOMPARE(wait(localMic->track()->senderStats())->bytesSent, 0);

        control(QStringLiteral("participant"),
                Json{{"room", kActor.toStdString()},
                     {"identity", "scripted-1"},
                     {"name", "Scripted"},
                     {"tracks",
                      Json::array({Json{{"source", "microphone"}}, Json{{"source", "camera"}}})}});
        QTRY_VERIFY_WITH_TIMEOUT(m_brunoRoom->remoteParticipant(QStringLiteral("scripted-1")),
                                 5000);
        RemoteParticipant *scripted = m_brunoRoom->remoteParticipant(QStringLiteral("scripted-1"));
        // The participant can be known before both of its tracks are, so the publications are
        // waited for separately before they are used.
        QTRY_VERIFY_WITH_TIMEOUT(scripted->publicationBySource(TrackSource::Microphone) &&
                                     scripted->publicationBySource(TrackSource::Camera),
                                 5000);
        const auto smic = scripted->publicationBySource(TrackSource::Microphone);
        const auto scam = scripted->publicationBySource(TrackSource::Camera);
        const auto a1 = wait(smic->track()->audioReceiverStats());
        QVERIFY(a1);
        QCOMPARE(a1->codecMimeType, QStringLiteral("audio/opus"));
        QTest::qWait(120);
        const auto a2 = wait(smic->track()->audioReceiverStats());
        // Two readings are compared because the figures depend on the time that has passed.
        // Packets and duration must rise, while the energy only has to not fall.
        QVERIFY(a2->packetsReceived > a1->packetsReceived);
        QVERIFY(a2->totalSamplesDuration > a1->totalSamplesDuration);
        QVERIFY(a2->totalAudioEnergy >= a1->totalAudioEnergy);
        const auto v = wait(scam->track()->videoReceiverStats());
        QVERIFY(v);
        QCOMPARE(v->frameWidth, 1280);
        QVERIFY(v->bytesReceived > 0);
        // A silent microphone: its counters stop.
        control(QStringLiteral("stats/freeze"),
                Json{{"room", kActor.toStdString()}, {"identity", "scripted-1"}});
        // Taken after the freeze and compared with f2, not with a2, since the counters may still
        // have grown between a2 and the freeze.
        const auto f1 = wait(smic->track()->audioReceiverStats());
        QTest::qWait(120);
        const auto f2 = wait(smic->track()->audioReceiverStats());
        QCOMPARE(f2->packetsReceived, f1->packetsReceived);
        // Freezing holds the counters where they are. If it set them back to zero, f1 would fall
        // below a2.
        QVERIFY(f1->packetsReceived >= a2->packetsReceived);
    }

    void transportQueriesAnswerHangAndFail()
    {
        joinBoth();
        QVERIFY(m_aliceRoom->hasTransport(RoomTransport::Subscriber));
        QVERIFY(!m_aliceRoom->hasTransport(RoomTransport::Publisher)); // nothing published yet
        QCOMPARE(wait(m_aliceRoom->transportState(RoomTransport::Subscriber)),
                 std::optional<QString>(QStringLiteral("connected")));
        const std::string room = kActor.toStdString();
        // The fault applies to one query. The failing query below uses it up, so the next fault
        // alone decides how the following query behaves.
        control(QStringLiteral("fault"),
                Json{{"room", room}, {"op", "transportState"}, {"mode", "fail"}, {"times", 1}});
        QVERIFY_THROWS_EXCEPTION(RoomError,
                                 wait(m_aliceRoom->transportState(RoomTransport::Subscriber)));
        control(QStringLiteral("fault"),
                Json{{"room", room}, {"op", "transportState"}, {"mode", "hang"}, {"times", 1}});
        // The limit of 200 ms comes from awaitAtMost around the query, so a hanging query ends in
        // AwaitTimeout, while a failing one gives the RoomError seen above.
        QVERIFY_THROWS_EXCEPTION(
            AwaitTimeout,
            wait(awaitAtMost(Clock::system(),
                             m_aliceRoom->transportState(RoomTransport::Subscriber), 200)));
        // A leave that hangs is the caller's to bound; one that fails still ends the room.
        control(QStringLiteral("fault"), Json{{"room", room}, {"op", "leave"}, {"mode", "fail"}});
        // The caller gets the error from the failed leave, but the room must still end up
        // disconnected and not stay half open.
        QVERIFY_THROWS_EXCEPTION(RoomError, wait(m_aliceRoom->disconnect()));
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected);
    }

    // Last: the room tokens of the whole suite never reached a log line or the
    // server's request record.
    void tokensNeverLeak()
    {
        // Guards the loop below, which would pass without checking anything if no tokens had been
        // collected.
        QVERIFY(m_tokens.size() >= 5);
        const QByteArray requests = m_requests;
        // The record is filled by the cleanup of the earlier tests, so this test cannot run by
        // itself. Finding the path "/rtc" shows that the text searched really contains room
        // connections.
        QVERIFY(requests.contains("/rtc"));
        const QByteArray log = m_stderr->text();
        for (const QString &tok : std::as_const(m_tokens)) {
            QVERIFY(!requests.contains(tok.toLatin1()));
            QVERIFY(!log.contains(tok.toLatin1()));
            // The part after the first dot is searched for by itself as well, because a log line
            // could show only a piece of the token. Without a dot indexOf gives -1, so mid(0)
            // takes the whole text.
            const QByteArray signature = tok.toLatin1().mid(tok.indexOf(QLatin1Char('.')) + 1);
            // A signature under 8 characters is not searched for, as so short a text could turn up
            // in the log by chance.
            QVERIFY(signature.size() < 8 || !log.contains(signature));
        }
    }
};

// The guiless form creates a QCoreApplication, which gives the sockets and timers their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TstDevRoom)
#include "tst_dev_room.moc"
