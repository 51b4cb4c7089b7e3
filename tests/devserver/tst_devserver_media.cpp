// The dev server's forwarding server: two participants made of webrtcbin send
// a tone and a colour through "/rtc" and receive each other's media.
#include "dev_server_fixture.h"
#include "gst_runtime.h"
#include "webrtc_test_peer.h"

#include <QRegularExpression>
#include <QTest>
#include <QWebSocket>

#include <gst/gst.h>

#include <memory>

using namespace zeldev;

namespace {
// The tones lie 220 Hz apart and are checked to within 10 Hz, so a participant who got back its
// own tone instead of the other's would fail the check. Keep that gap well above the tolerance
// when changing either.
constexpr int kAliceTone = 440;
constexpr int kBrunoTone = 660;
// Packed as 0xRRGGBB. Red and blue differ by 255 in two channels, far beyond the tolerance in
// near(), so the two pictures cannot be taken for each other.
constexpr quint32 kAliceColour = 0xff0000; // red
constexpr quint32 kBrunoColour = 0x0000ff; // blue
// Media arrives within this on a loaded sanitizer build (the client's target is seconds).
constexpr int kMediaMs = 20000;

std::string str(const QString &s)
{
    return s.toStdString();
}

// Compares channel by channel with a difference of at most 39, because lossy video coding does not
// return the exact colour. Against 0xff0000 a decoded (230, 20, 10) passes with differences 25, 20
// and 10, while a red of 215 fails with exactly 40.
bool near(const QColor &c, quint32 rgb)
{
    const QColor want(QRgb(0xff000000u | rgb));
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
}
} // namespace

// One server fixture serves the whole run, while Alice and Bruno are made anew for each test. Most
// tests call joinAndSend() first, then judge the server from two sides: what Bruno's peer decoded
// and which events he got, and what the server says through "stats" and "transportState". Qt Test
// runs the slots in the order they are declared, which jsonRoomsLeaveGStreamerAlone() depends on.
class TstDevServerMedia : public QObject
{
    Q_OBJECT
private:
    // Every peer is built from this fixture, so it is created first and must outlive them. Being
    // declared first also makes it the last of these members to be destroyed.
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<WebRtcTestPeer> m_alice;
    std::unique_ptr<WebRtcTestPeer> m_bruno;
    // The track sids that publish() returned in joinAndSend(). They are the keys for "stats",
    // "subscribe", "trackSettings" and "unpublish". Tests that build their own Alice leave these
    // alone and use local variables.
    QString m_aliceMic, m_aliceCam, m_brunoMic, m_brunoCam;
    // The malformed-signalling rows share one participant with a live publisher peer.
    std::unique_ptr<WebRtcTestPeer> m_signaller;

    // Each test function meets in a room of its own.
    static QString room() { return QStringLiteral("media-") + QTest::currentTestFunction(); }

    // Asks as `asker`, which matters because "packetsSent" follows the forwarding to the one who
    // asks, while "packets" counts what the publisher delivered. A refused request has no "result"
    // and yields an empty object, so the callers' value() calls fall back to their defaults, such
    // as 0 packets, and a polling check simply tries again.
    Json stats(WebRtcTestPeer &asker, const QString &identity, const QString &sid)
    {
        const Json r = asker.request(QStringLiteral("stats"),
                                     Json{{"identity", str(identity)}, {"sid", str(sid)}});
        return r.value("result", Json::object());
    }
    // What was already on its way when the forwarding stopped still plays (on a
    // loaded machine, seconds of it may wait for the processor); then nothing
    // more comes. Forwarding that went on would never leave a quiet moment.
    bool brunoFallsSilent()
    {
        // Each try takes a 400 ms window of its own and succeeds when the sample count is the same
        // at both ends. Leftover audio only makes a window fail and the next one start, so the
        // wait ends at the first quiet window, or fails after kMediaMs.
        return QTest::qWaitFor(
            [&] {
                const quint64 before = m_bruno->receivedSamples();
                QTest::qWait(400);
                return m_bruno->receivedSamples() == before;
            },
            kMediaMs);
    }
    // `shaper` rewrites Alice's offer before it is sent.
    void joinAndSend(std::function<QString(const QString &)> shaper = {})
    {
        // The order matters: the shaper has to be in place before startMedia(), which makes and
        // sends the offer, and the sids from publish() must exist before startMedia() can tie them
        // to the media. Both participants join before either publishes, so each is in the room
        // when the other's tracks appear.
        m_alice = std::make_unique<WebRtcTestPeer>(*m_fixture, QStringLiteral("alice"));
        // Without an argument this sets an empty function, and the offer goes out as it was made.
        m_alice->setOfferShaper(std::move(shaper));
        m_bruno = std::make_unique<WebRtcTestPeer>(*m_fixture, QStringLiteral("bruno"));
        QVERIFY(m_alice->join(room()));
        QVERIFY(m_bruno->join(room()));
        m_aliceMic = m_alice->publish(QStringLiteral("microphone"));
        m_aliceCam = m_alice->publish(QStringLiteral("camera"));
        m_brunoMic = m_bruno->publish(QStringLiteral("microphone"));
        m_brunoCam = m_bruno->publish(QStringLiteral("camera"));
        QVERIFY(!m_aliceMic.isEmpty() && !m_brunoCam.isEmpty());
        QVERIFY(m_alice->startMedia(kAliceTone, kAliceColour, m_aliceMic, m_aliceCam));
        QVERIFY(m_bruno->startMedia(kBrunoTone, kBrunoColour, m_brunoMic, m_brunoCam));
    }

private Q_SLOTS:
    // If this check fails, Qt Test runs none of the test functions, so they can use m_fixture
    // without testing it.
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
    }
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // no peer carries over into the next room. m_signaller is left out on purpose, because its
    // rows share it.
    void cleanup()
    {
        m_alice.reset();
        m_bruno.reset();
    }
    void cleanupTestCase()
    {
        // The signaller goes first, since it was built on the fixture that is destroyed next.
        m_signaller.reset();
        m_fixture.reset();
    }

    // First, before this process starts any peer of its own: rooms that only
    // exchange JSON never start GStreamer in the server.
    void jsonRoomsLeaveGStreamerAlone()
    {
        // GStreamer's initialisation holds for the whole process and is not undone between tests,
        // so this function has to stay the first slot. Any peer started earlier would make this
        // check fail before the server had done anything.
        QVERIFY(!gst_is_initialized());
        // A plain web socket stands in for WebRtcTestPeer here, so that the test itself has no
        // need of GStreamer.
        TestClient client(*m_fixture);
        const Json token = client
                               .control(QStringLiteral("/_test/room/token"),
                                        Json{{"room", str(room())}, {"identity", "carla"}})
                               .json;
        QWebSocket socket;
        // The TLS settings must be set before open(), because the handshake uses them.
        socket.setSslConfiguration(m_fixture->tls());
        QString url = m_fixture->site();
        url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        QList<Json> frames;
        // With exceptions turned off, text that is not JSON becomes a discarded value instead of
        // throwing out of the slot.
        connect(&socket, &QWebSocket::textMessageReceived, this,
                [&](const QString &t) { frames << Json::parse(t.toStdString(), nullptr, false); });
        socket.open(QUrl(url + QStringLiteral("/rtc")));
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // The three requests go out back to back without waiting for replies; the "id" in each is
        // what links a response to its request.
        socket.sendTextMessage(QString::fromStdString(
            Json{{"id", 1}, {"type", "join"}, {"token", token["token"]}}.dump()));
        socket.sendTextMessage(QString::fromStdString(
            Json{{"id", 2}, {"type", "publish"}, {"source", "microphone"}}.dump()));
        // A stray answer is refused without starting anything.
        socket.sendTextMessage(QString::fromStdString(Json{
            {"id", 3},
            {"type", "rtcCandidate"},
            {"transport", "publisher"},
            {"candidate", "candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host"},
            {"sdpMLineIndex", 0}}.dump()));
        // The frames mix events with responses, so both the type and the id must match. Until the
        // response is there this returns a null value, which is what the QTRY_VERIFY below polls
        // for.
        auto response = [&](qint64 id) {
            for (const Json &f : frames)
                if (f.value("type", std::string()) == "response" && f.value("id", 0) == id)
                    return f;
            return Json();
        };
        QTRY_VERIFY(!response(3).is_null());
        // The candidate is well formed but there has been no offer, so no publisher transport
        // exists that could take it.
        QVERIFY(response(3)["error"].value("code", std::string()) == "badSignal");
        QVERIFY(!GstRuntime::loaded());
        QVERIFY(!gst_is_initialized());
    }

    void mediaReachesTheOtherParticipant()
    {
        joinAndSend();
        // Each hears the other's tone and sees the other's colour, decoded.
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 48000; }, kMediaMs));
        // 48000 samples are one second at 48 kHz, more than the 16384 that the frequency check
        // takes next.
        QVERIFY(QTest::qWaitFor([&] { return m_alice->receivedSamples() > 48000; }, kMediaMs));
        // 16384 samples at 48 kHz last about 0.34 s, which separates frequencies roughly 3 Hz
        // apart. The allowed 10 Hz is therefore wider than the measuring step and still far from
        // the other tone.
        const double heardByBruno =
            WebRtcTestPeer::strongestFrequency(m_bruno->lastSamples(16384), 48000);
        const double heardByAlice =
            WebRtcTestPeer::strongestFrequency(m_alice->lastSamples(16384), 48000);
        QVERIFY2(std::abs(heardByBruno - kAliceTone) <= 10,
                 qPrintable(QString::number(heardByBruno)));
        QVERIFY2(std::abs(heardByAlice - kBrunoTone) <= 10,
                 qPrintable(QString::number(heardByAlice)));
        // Waiting for a first pixel keeps the dereference of the optional in the next check valid.
        // The check for Alice below tests the optional within its own condition instead, and uses
        // value_or() so that its failure message can be built without a picture.
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->lastPixel().has_value(); }, kMediaMs));
        QTRY_VERIFY2_WITH_TIMEOUT(near(*m_bruno->lastPixel(), kAliceColour),
                                  qPrintable(m_bruno->lastPixel()->name()), kMediaMs);
        QTRY_VERIFY2_WITH_TIMEOUT(m_alice->lastPixel() && near(*m_alice->lastPixel(), kBrunoColour),
                                  qPrintable(m_alice->lastPixel().value_or(QColor()).name()),
                                  kMediaMs);
        // The server's statistics come from the packets it received.
        const Json audio = stats(*m_bruno, QStringLiteral("alice"), m_aliceMic);
        QCOMPARE(audio.value("codec", std::string()), "audio/opus");
        QVERIFY(audio.value("packets", 0) > 50);
        QVERIFY(audio.value("totalSamplesDuration", 0.0) > 1.0);
        const Json video = stats(*m_bruno, QStringLiteral("alice"), m_aliceCam);
        QCOMPARE(video.value("codec", std::string()), "video/VP8");
        QCOMPARE(video.value("frameWidth", 0), 320);
        QCOMPARE(video.value("frameHeight", 0), 240);
        QVERIFY(video.value("framesPerSecond", 0) > 0);
        // Both transports are real peer connections now.
        for (const char *transport : {"publisher", "subscriber"}) {
            const Json r =
                m_alice->request(QStringLiteral("transportState"), Json{{"transport", transport}});
            QCOMPARE(r["result"].value("state", std::string()), "connected");
        }
        // The tones make both speakers; the levels come from the decoded audio.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bruno->events(QStringLiteral("activeSpeakers")).isEmpty(),
                                 kMediaMs);
        // The newest event is used, as the list keeps every one received. The check for an empty
        // list has to come before speakers[0].
        const Json speakers = m_bruno->events(QStringLiteral("activeSpeakers")).last()["speakers"];
        QVERIFY(!speakers.empty());
        QVERIFY(speakers[0].value("level", 0.0) > 0.2);
    }

    void unsubscribingStopsForwarding()
    {
        joinAndSend();
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 24000; }, kMediaMs));
        // Counts the packets of Alice's microphone forwarded to Bruno. It is a lambda because each
        // call must ask the server again.
        auto sent = [&] {
            return stats(*m_bruno, QStringLiteral("alice"), m_aliceMic).value("packetsSent", 0);
        };
        QVERIFY(sent() > 0);
        const Json r = m_bruno->request(QStringLiteral("subscribe"),
                                        Json{{"sid", str(m_aliceMic)}, {"subscribed", false}});
        QVERIFY(r.value("ok", false));
        // Both counters are read after the "subscribe" request was answered, so they are the
        // baseline of the stopped state. If `stopped` is 120, "packetsSent" must still be 120
        // after 600 ms, while "packets" has to climb past `published` + 10.
        const qint64 stopped = sent();
        const qint64 published =
            stats(*m_bruno, QStringLiteral("alice"), m_aliceMic).value("packets", qint64(0));
        QTest::qWait(600);
        QCOMPARE(sent(), stopped);
        // Alice still sends; only the forwarding to Bruno stopped.
        QTRY_VERIFY_WITH_TIMEOUT(
            stats(*m_bruno, QStringLiteral("alice"), m_aliceMic).value("packets", qint64(0)) >
                published + 10,
            kMediaMs);
        // The counters show what the server sends; this shows the same at the far end, in the
        // audio Bruno decodes.
        QVERIFY(brunoFallsSilent());
        // The video still flows, and subscribing again resumes the audio.
        const qint64 video =
            stats(*m_bruno, QStringLiteral("alice"), m_aliceCam).value("packetsSent", qint64(0));
        // A growing count for the camera shows that unsubscribing works per track and did not stop
        // everything sent to Bruno.
        QTRY_VERIFY(
            stats(*m_bruno, QStringLiteral("alice"), m_aliceCam).value("packetsSent", qint64(0)) >
            video);
        // The camera is now switched off by "trackSettings", the other way to stop forwarding, so
        // that the last check can tell whether subscribing to one track wakes another.
        m_bruno->request(QStringLiteral("trackSettings"),
                         Json{{"sid", str(m_aliceCam)}, {"enabled", false}});
        const qint64 videoStopped =
            stats(*m_bruno, QStringLiteral("alice"), m_aliceCam).value("packetsSent", qint64(0));
        m_bruno->request(QStringLiteral("subscribe"),
                         Json{{"sid", str(m_aliceMic)}, {"subscribed", true}});
        // The counter goes on from its old value: with `stopped` at 120, at least 131 is needed.
        // By then the audio has flowed for a while, so an unchanged camera count means the
        // disabled track really stayed off.
        QTRY_VERIFY_WITH_TIMEOUT(sent() > stopped + 10, kMediaMs);
        QCOMPARE(
            stats(*m_bruno, QStringLiteral("alice"), m_aliceCam).value("packetsSent", qint64(0)),
            videoStopped);
    }

    // A track that goes away leaves the subscriber's next offer; the rest keeps flowing.
    void unpublishingRenegotiatesTheSubscribers()
    {
        joinAndSend();
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 24000; }, kMediaMs));
        // Reads the sids from the newest offer only, since events() keeps the earlier ones too.
        // They are sorted, as is the expected list, so the order of tracks within an offer does
        // not matter.
        auto offeredToBruno = [&] {
            QStringList sids;
            const QList<Json> offers = m_bruno->events(QStringLiteral("rtcOffer"));
            if (!offers.isEmpty())
                for (const Json &t : offers.last()["tracks"])
                    sids << QString::fromStdString(t.value("sid", std::string()));
            sids.sort();
            return sids;
        };
        QStringList both{m_aliceMic, m_aliceCam};
        both.sort();
        QCOMPARE(offeredToBruno(), both);
        // Counted before the unpublish request. Waiting for a larger number makes sure that
        // offeredToBruno() then reads a new offer and not the one that still names both tracks.
        const qsizetype offers = m_bruno->events(QStringLiteral("rtcOffer")).size();
        QVERIFY(m_alice->request(QStringLiteral("unpublish"), Json{{"sid", str(m_aliceCam)}})
                    .value("ok", false));
        QTRY_VERIFY_WITH_TIMEOUT(m_bruno->events(QStringLiteral("rtcOffer")).size() > offers,
                                 kMediaMs);
        QCOMPARE(offeredToBruno(), QStringList{m_aliceMic});
        // Measured after the new offer arrived, so the further 24000 samples, half a second, show
        // that the audio survived the renegotiation.
        const quint64 heard = m_bruno->receivedSamples();
        QTRY_VERIFY_WITH_TIMEOUT(m_bruno->receivedSamples() > heard + 24000, kMediaMs);
        // The track is gone from the server as well.
        const Json gone = m_bruno->request(QStringLiteral("stats"),
                                           Json{{"identity", "alice"}, {"sid", str(m_aliceCam)}});
        QCOMPARE(gone.value("ok", true), false);
    }

    // A participant leaving mid-call takes its peers down; the others' offers drop its tracks.
    void leavingStopsItsMedia()
    {
        joinAndSend();
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 24000; }, kMediaMs));
        // Taken before Alice leaves, so that the wait below ends with an offer made because of it.
        const qsizetype offers = m_bruno->events(QStringLiteral("rtcOffer")).size();
        QVERIFY(m_alice->request(QStringLiteral("leave"), Json::object()).value("ok", false));
        QTRY_VERIFY_WITH_TIMEOUT(m_bruno->events(QStringLiteral("rtcOffer")).size() > offers,
                                 kMediaMs);
        // Alice was the only other publisher in the room, so nothing is left to offer to Bruno.
        QVERIFY(m_bruno->events(QStringLiteral("rtcOffer")).last()["tracks"].empty());
        // The others hear who left and why.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bruno->events(QStringLiteral("participantLeft")).isEmpty(),
                                 kMediaMs);
        const Json left = m_bruno->events(QStringLiteral("participantLeft")).last();
        QCOMPARE(left.value("identity", std::string()), "alice");
        QCOMPARE(left.value("reason", std::string()), "leave");
        QVERIFY(brunoFallsSilent());
        // Bruno's own peers are untouched.
        const Json state =
            m_bruno->request(QStringLiteral("transportState"), Json{{"transport", "publisher"}});
        QCOMPARE(state["result"].value("state", std::string()), "connected");
    }

    void statisticsFreezeWithRealMedia()
    {
        joinAndSend();
        QTRY_VERIFY_WITH_TIMEOUT(
            stats(*m_bruno, QStringLiteral("alice"), m_aliceMic).value("packets", 0) > 20,
            kMediaMs);
        TestClient client(*m_fixture);
        // Leaving out "frozen" freezes; the later call passes false to undo it.
        client.control(QStringLiteral("/_test/room/stats/freeze"),
                       Json{{"room", str(room())}, {"identity", "alice"}});
        // The snapshot is taken after the freeze was answered. Alice keeps sending during the 300
        // ms, so any figure still being counted would show up in the comparison of the whole
        // dumped result.
        const Json frozen = stats(*m_bruno, QStringLiteral("alice"), m_aliceMic);
        QTest::qWait(300);
        QCOMPARE(stats(*m_bruno, QStringLiteral("alice"), m_aliceMic).dump(), frozen.dump());
        client.control(QStringLiteral("/_test/room/stats/freeze"),
                       Json{{"room", str(room())}, {"identity", "alice"}, {"frozen", false}});
        // A higher count than in the snapshot shows that the figures move again once the freeze is
        // lifted.
        QTRY_VERIFY(stats(*m_bruno, QStringLiteral("alice"), m_aliceMic).value("packets", 0) >
                    frozen.value("packets", 0));
    }

    // The answer keeps what the server forwards and acts on: Opus, VP8, picture
    // loss and full intra requests; no generic NACK or retransmission (nothing
    // is retransmitted), no congestion feedback, no header extension.
    void answerHoldsOnlyWhatIsForwarded()
    {
        joinAndSend();
        const QString answer = QString::fromStdString(
            m_alice->lastOfferResponse()["result"].value("sdp", std::string()));
        // Codec names in SDP are case-insensitive, so the answer may write Opus in either case.
        QVERIFY2(answer.contains(QLatin1String("OPUS/48000"), Qt::CaseInsensitive),
                 qPrintable(answer));
        QVERIFY2(answer.contains(QLatin1String("VP8/90000")), qPrintable(answer));
        QVERIFY2(answer.contains(QLatin1String(" nack pli\r\n")), qPrintable(answer));
        // The line end in " nack\r\n" matters: it finds only a bare nack, as in "a=rtcp-fb:96
        // nack", and not the "nack pli" that was required just above.
        for (const char *gone : {"transport-cc", "goog-remb", " nack\r\n", "rtx/", "a=extmap"})
            QVERIFY2(!answer.contains(QLatin1String(gone)),
                     qPrintable(gone + QLatin1String(": ") + answer));
        // Leaving those lines out must not break the call, so audio still has to reach Bruno.
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 24000; }, kMediaMs));
    }

    // A video section that offers another codec first is answered with VP8,
    // which is what the server forwards and the subscribers decode.
    void theForwardedCodecIsAnsweredWhateverComesFirst()
    {
        joinAndSend([](const QString &offer) {
            QString out;
            // The offer is rebuilt line by line, with the extra codec's attributes directly under
            // the video line so that they belong to that section.
            for (const QString &line : offer.split(QStringLiteral("\r\n"))) {
                if (line.startsWith(QLatin1String("m=video "))) {
                    QStringList f = line.split(QLatin1Char(' '));
                    // The fields are "m=video", port, profile and then the payload types in order
                    // of preference, so index 3 is the first choice. "m=video 9 UDP/TLS/RTP/SAVPF
                    // 96" becomes "m=video 9 UDP/TLS/RTP/SAVPF 98 96".
                    f.insert(3, QStringLiteral("98"));
                    out += f.join(QLatin1Char(' ')) + QLatin1String("\r\n");
                    out += QLatin1String("a=rtpmap:98 VP9/90000\r\na=rtcp-fb:98 nack pli\r\n");
                    continue;
                }
                // Splitting text that ends in a line break leaves an empty last piece; writing it
                // back would add a blank line to the SDP.
                if (!line.isEmpty())
                    out += line + QLatin1String("\r\n");
            }
            return out;
        });
        const QString answer = QString::fromStdString(
            m_alice->lastOfferResponse()["result"].value("sdp", std::string()));
        // The line end is part of the match, so 96 must be the only payload type left in the
        // answer.
        QVERIFY2(answer.contains(QLatin1String("m=video 9 UDP/TLS/RTP/SAVPF 96\r\n")),
                 qPrintable(answer));
        QVERIFY2(!answer.contains(QLatin1String("VP9")), qPrintable(answer));
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->lastPixel().has_value(); }, kMediaMs));
        QTRY_VERIFY2_WITH_TIMEOUT(near(*m_bruno->lastPixel(), kAliceColour),
                                  qPrintable(m_bruno->lastPixel()->name()), kMediaMs);
        const Json video = stats(*m_bruno, QStringLiteral("alice"), m_aliceCam);
        QCOMPARE(video.value("codec", std::string()), "video/VP8");
    }

    // An offer whose section has nothing the room forwards is refused.
    void offerWithoutTheForwardedCodecIsRefused_data()
    {
        // Each row spoils one section and leaves the other usable, so a single unusable section is
        // enough to have the whole offer refused.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("H.264 only") << "VP8/90000"
                                    << "H264/90000";
        QTest::newRow("audio without Opus") << "OPUS/48000"
                                            << "PCMU/8000";
    }
    void offerWithoutTheForwardedCodecIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        m_alice = std::make_unique<WebRtcTestPeer>(*m_fixture, QStringLiteral("alice"));
        QVERIFY(m_alice->join(room()));
        const QString mic = m_alice->publish(QStringLiteral("microphone"));
        const QString cam = m_alice->publish(QStringLiteral("camera"));
        // Only the codec name in the offer changes; the payload number stays, so the SDP remains
        // well formed. The lambda refers to the row's local strings, which are alive while
        // startMedia() below runs it.
        m_alice->setOfferShaper([&](const QString &offer) {
            QString out = offer;
            return out.replace(from, to, Qt::CaseInsensitive);
        });
        // Here startMedia() has to report failure, and the refused offer is the message if it does
        // not.
        QVERIFY2(!m_alice->startMedia(kAliceTone, kAliceColour, mic, cam),
                 qPrintable(m_alice->lastOffer()));
        const Json r = m_alice->lastOfferResponse();
        QCOMPARE(r.value("ok", true), false);
        QCOMPARE(r["error"].value("code", std::string()), "badSignal");
        // The message names both codecs whichever section lacked its own, so one check serves both
        // rows.
        QVERIFY2(r["error"].value("message", std::string()).find("Opus and VP8") !=
                     std::string::npos,
                 r.dump().c_str());
    }

    // A stopped transceiver's section (port 0, outside BUNDLE) stays so in
    // the answer.
    void rejectedSectionStaysRejected()
    {
        m_alice = std::make_unique<WebRtcTestPeer>(*m_fixture, QStringLiteral("alice"));
        QVERIFY(m_alice->join(room()));
        const QString mic = m_alice->publish(QStringLiteral("microphone"));
        const QString cam = m_alice->publish(QStringLiteral("camera"));
        m_alice->setOfferShaper([](const QString &offer) {
            // A copy of the video section, stopped.
            const qsizetype at = offer.indexOf(QLatin1String("m=video "));
            // Cuts out the video section: from its "m=" line up to the next one, or to the end of
            // the offer when it is the last. The + 2 keeps the line break that ends the section.
            QString section = offer.mid(at);
            const qsizetype next = section.indexOf(QLatin1String("\r\nm="));
            if (next >= 0)
                section = section.left(next + 2);
            // Port 0 is how SDP marks a section as rejected. The ^ ties the pattern to the start
            // of the copied section.
            section.replace(QRegularExpression(QStringLiteral("^m=video [0-9]+ ")),
                            QStringLiteral("m=video 0 "));
            // In a bundled offer "a=bundle-only" gives port 0 another meaning, a section in use
            // that shares the bundle's transport, so it has to go for the copy to count as
            // stopped.
            section.remove(QStringLiteral("a=bundle-only\r\n"));
            // A mid must be unique within the SDP. The new one is not added to the BUNDLE line,
            // which puts the copy outside the group.
            section.replace(QRegularExpression(QStringLiteral("a=mid:[^\r]*")),
                            QStringLiteral("a=mid:stopped"));
            section.replace(QRegularExpression(QStringLiteral("a=(sendonly|sendrecv)")),
                            QStringLiteral("a=inactive"));
            // The copy must not claim the same stream ids as the real video section. The pattern
            // also takes "a=ssrc-group" lines.
            section.remove(QRegularExpression(QStringLiteral("a=ssrc[^\r]*\r\n")));
            // Added at the end, the copy becomes the third section and the first two keep their
            // positions. Naming QString makes the lambda return a finished string even where +
            // only builds an expression that refers to its operands.
            return QString(offer + section);
        });
        m_alice->startMedia(kAliceTone, kAliceColour, mic, cam);
        // The test looks at the server's response rather than at what startMedia() returned,
        // because it is about the answer's text.
        const Json r = m_alice->lastOfferResponse();
        QVERIFY2(r.value("ok", false), r.dump().c_str());
        const QString answer = QString::fromStdString(r["result"].value("sdp", std::string()));
        const QStringList lines = answer.split(QStringLiteral("\r\n"));
        QStringList media;
        QString bundle;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("m=")))
                media << line;
            if (line.startsWith(QLatin1String("a=group:BUNDLE")))
                bundle = line;
        }
        // An SDP answer has a section for each one offered, in the same order, so the rejected one
        // must still be there, third, and not be dropped.
        QCOMPARE(media.size(), 3);
        QVERIFY2(media[2].startsWith(QLatin1String("m=video 0 ")), qPrintable(answer));
        QVERIFY2(!media[0].startsWith(QLatin1String("m=audio 0 ")), qPrintable(answer));
        QVERIFY2(!bundle.isEmpty() && !bundle.contains(QLatin1String("stopped")),
                 qPrintable(answer));
        // "a=group:BUNDLE" counts as one piece and each mid as another, so a group of audio and
        // video splits into three.
        QCOMPARE(bundle.split(QLatin1Char(' ')).size(), 3); // a=group:BUNDLE and two mids
    }

    // A browser ends its candidates with an empty one: taken, and ignored.
    void endOfCandidatesIsTaken()
    {
        joinAndSend();
        // The two forms are the bare empty candidate and one with a null line index and a mid.
        // Neither gives a usable index, which a candidate with content must have, as a row of
        // malformedSignallingIsRefused_data() checks.
        for (const Json &body :
             {Json{{"transport", "publisher"}, {"candidate", ""}}, Json{{"transport", "publisher"},
                                                                        {"candidate", ""},
                                                                        {"sdpMLineIndex", nullptr},
                                                                        {"sdpMid", "0"}}}) {
            const Json r = m_alice->request(QStringLiteral("rtcCandidate"), body);
            QVERIFY2(r.value("ok", false), r.dump().c_str());
        }
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 24000; }, kMediaMs));
    }

    // New ICE credentials in an offer ask for an ICE restart, which the server
    // refuses (the client starts over with rtcRestart) rather than answering
    // with its old credentials; the running transport goes on.
    void iceRestartIsRefused()
    {
        joinAndSend();
        QVERIFY(QTest::qWaitFor([&] { return m_bruno->receivedSamples() > 24000; }, kMediaMs));
        const QString firstAnswer = QString::fromStdString(
            m_alice->lastOfferResponse()["result"].value("sdp", std::string()));
        // Starting from the offer that was accepted leaves the credentials as the only change to
        // the SDP.
        QString restart = m_alice->lastOffer();
        // The pattern stops at the line end and replaces the value in every section, so they all
        // agree. Both new values have a length that ICE allows (at least 4 characters for the
        // ufrag, 22 for the password), so the refusal is not about their form.
        restart.replace(QRegularExpression(QStringLiteral("a=ice-ufrag:[^\r]*")),
                        QStringLiteral("a=ice-ufrag:RSTRTufrag"));
        restart.replace(QRegularExpression(QStringLiteral("a=ice-pwd:[^\r]*")),
                        QStringLiteral("a=ice-pwd:restartedpasswordrestartedpwd"));
        // Sent as a bare request, so Alice's own peer knows nothing of the new credentials and
        // keeps running with the old ones.
        const Json r = m_alice->request(
            QStringLiteral("rtcOffer"),
            Json{{"transport", "publisher"},
                 {"sdp", str(restart)},
                 {"tracks", Json::array({Json{{"sid", str(m_aliceMic)},
                                              {"mid", str(m_alice->audioMid())}}})}});
        QCOMPARE(r.value("ok", true), false);
        QCOMPARE(r["error"].value("code", std::string()), "badSignal");
        QVERIFY2(r["error"].value("message", std::string()).find("rtcRestart") != std::string::npos,
                 r.dump().c_str());
        QVERIFY(!firstAnswer.isEmpty());
        const Json state =
            m_alice->request(QStringLiteral("transportState"), Json{{"transport", "publisher"}});
        QCOMPARE(state["result"].value("state", std::string()), "connected");
        // The count is taken after the refusal, so the extra half second of audio must have
        // arrived over the transport that was already running.
        const quint64 heard = m_bruno->receivedSamples();
        QVERIFY(
            QTest::qWaitFor([&] { return m_bruno->receivedSamples() > heard + 24000; }, kMediaMs));
    }

    void malformedSignallingIsRefused_data()
    {
        // A row is the JSON text of a request with some parts left open, because no peer exists
        // yet when the rows are built. "useOffer" stands for the signaller's real offer and
        // "$audio" for its audio mid; the test function fills in both.
        QTest::addColumn<QString>("frame");
        const QString cand =
            QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host");
        auto row = [](const char *name, const Json &j) {
            QTest::newRow(name) << QString::fromStdString(j.dump());
        };
        row("sdp that does not parse",
            Json{{"type", "rtcOffer"}, {"transport", "publisher"}, {"sdp", "hello\x01"}});
        // This one is readable SDP, but it uses plain RTP/AVP and carries no fingerprint for DTLS.
        row("sdp without transport security",
            Json{{"type", "rtcOffer"},
                 {"transport", "publisher"},
                 {"sdp", "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 RTP/AVP "
                         "0\r\na=mid:0\r\n"}});
        // The offer and the mid are real, which leaves the sid as the only thing to refuse.
        row("offer naming an unknown sid",
            Json{{"type", "rtcOffer"},
                 {"transport", "publisher"},
                 {"useOffer", true},
                 {"tracks", Json::array({Json{{"sid", "TR_nope"}, {"mid", "$audio"}}})}});
        row("offer for the subscriber transport",
            Json{{"type", "rtcOffer"}, {"transport", "subscriber"}, {"useOffer", true}});
        // The signaller is alone in its room, so the server has had no track to offer it and no
        // answer is due.
        row("answer with no offer waiting",
            Json{{"type", "rtcAnswer"}, {"transport", "subscriber"}, {"useOffer", true}});
        row("candidate that does not parse", Json{{"type", "rtcCandidate"},
                                                  {"transport", "publisher"},
                                                  {"candidate", "candidate:x y"},
                                                  {"sdpMLineIndex", 0}});
        row("candidate without its line index",
            Json{{"type", "rtcCandidate"}, {"transport", "publisher"}, {"candidate", str(cand)}});
        row("candidate for a missing transport", Json{{"type", "rtcCandidate"},
                                                      {"transport", "subscriber"},
                                                      {"candidate", str(cand)},
                                                      {"sdpMLineIndex", 0}});
        // The signaller's offer has one audio and one video section, so index 7 lies beyond them.
        row("candidate for a media the transport lacks", Json{{"type", "rtcCandidate"},
                                                              {"transport", "publisher"},
                                                              {"candidate", str(cand)},
                                                              {"sdpMLineIndex", 7}});
        // The candidate itself is valid; the ufrag added to it differs from the one in the
        // publisher's offer and so ties it to another session.
        row("candidate of another session",
            Json{{"type", "rtcCandidate"},
                 {"transport", "publisher"},
                 {"candidate", str(cand + QStringLiteral(" ufrag someoneElse"))},
                 {"sdpMLineIndex", 0}});
        row("unknown transport word", Json{{"type", "rtcCandidate"},
                                           {"transport", "sideways"},
                                           {"candidate", str(cand)},
                                           {"sdpMLineIndex", 0}});
    }
    void malformedSignallingIsRefused()
    {
        QFETCH(QString, frame);
        // Made by whichever row runs first, so a single row can also be run by itself. The room
        // name comes from the test function and not from the row, so it is the same for all of
        // them.
        if (!m_signaller) {
            m_signaller = std::make_unique<WebRtcTestPeer>(*m_fixture, QStringLiteral("alice"));
            QVERIFY(m_signaller->join(room()));
            const QString mic = m_signaller->publish(QStringLiteral("microphone"));
            const QString cam = m_signaller->publish(QStringLiteral("camera"));
            // A real publisher peer first, so that the checks past the grammar are reached.
            QVERIFY(m_signaller->startMedia(kAliceTone, kAliceColour, mic, cam));
        }
        WebRtcTestPeer *alice = m_signaller.get();
        Json body = Json::parse(frame.toStdString());
        // The type travels separately in request(), so it is taken out of the body, as is the
        // "useOffer" marker, and the server gets only the fields under test.
        const QString type = QString::fromStdString(body["type"].get<std::string>());
        body.erase("type");
        if (body.value("useOffer", false)) {
            body.erase("useOffer");
            body["sdp"] = str(alice->lastOffer());
        }
        // Overwrites the placeholder with the real mid.
        if (body.contains("tracks"))
            body["tracks"][0]["mid"] = str(alice->audioMid());
        const Json r = alice->request(type, body);
        QCOMPARE(r.value("ok", true), false);
        QCOMPARE(r["error"].value("code", std::string()), "badSignal");
        // The server goes on answering, and the peer it had stays up.
        QVERIFY(alice->request(QStringLiteral("setMetadata"), Json{{"metadata", "still here"}})
                    .value("ok", false));
        // The rows share this peer, so a bad frame that took it down would spoil the rows after
        // it. Only the presence of a state is required here, not that it is "connected".
        const Json state =
            alice->request(QStringLiteral("transportState"), Json{{"transport", "publisher"}});
        QVERIFY(state["result"]["state"].is_string());
    }
};

// Provides main() with an application object, whose event loop the sockets and the waiting macros
// need. The .moc include below has to stay because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TstDevServerMedia)
#include "tst_devserver_media.moc"
