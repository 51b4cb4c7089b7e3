// Call media through the media stack plug-in's channel, as the client drives
// it: two sessions on the test devices, their signalling relayed by the test
// as the server would. The media component is opened by the first session.
#include "core/callkit/media/call_media_channel.h"
#include "core/callkit/media/room_media_link.h"
#include "core/channel_call.h"
#include "media_stack_rig.h"
#include "utils/detached.h"
#include "wait_task.h"

#include <QCoroTimer>
#include <QFile>
#include <QtTest>

#include <chrono>

using namespace zel;
using zeltest::wait;

namespace {

// A negotiation on a loaded two-core machine under the sanitizers has taken
// just over ten seconds.
constexpr int kNegotiationMs = 30000;

// Searches this process's memory map for the GStreamer core library, so it works on Linux only. A
// map that cannot be opened reads as "not loaded", the same answer as a process that has not
// loaded the framework.
bool mediaFrameworkLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgstreamer-1.0");
}

// Samples the centre pixel alone and lets each channel differ by up to 39, since coded video does
// not return exact colours. Against pure red, (216, 39, 39) passes and (215, 0, 0) fails, its red
// being 40 off. A null image counts as no match, so the polling checks can call this before the
// first frame has come.
bool near(const QImage &frame, const QColor &want)
{
    if (frame.isNull())
        return false;
    const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
           qAbs(c.blue() - want.blue()) < 40;
}

RoomOptions::AudioCapture processedAudio()
{
    RoomOptions::AudioCapture a;
    a.echoCancellation = a.noiseSuppression = a.autoGainControl = a.highPassFilter = true;
    return a;
}

// The room server's part in the signalling, in memory: Alice's publisher
// offer goes to Bruno's subscriber as the server's offer, Bruno's answer
// comes back as the offer's result, candidates cross over. It records every
// request the links make.
class SignalRelay : public QObject
{
    Q_OBJECT
public:
    using Json = RoomMediaLink::Json;
    // Neither link is owned here. Both pointers must be set before the first request, because
    // relay() follows them without a check. The links need the relay's callbacks to be built, so
    // the pointers can only be filled in afterwards.
    RoomMediaLink *alice = nullptr;
    RoomMediaLink *bruno = nullptr;
    QStringList requests; // "<who> <type> <transport>"
    // Replaced by each offer from Alice, so its size tells how many tracks the latest negotiation
    // carried. Before the first offer it is a null value of size 0.
    Json lastOfferTracks;
    // Empty means that Bruno has not answered yet. There is one slot for all negotiations, so two
    // offers from Alice must not wait at the same time.
    QString answer;

    // Binds the caller's name so that one relay can serve both links. The lambda holds a bare
    // pointer to the relay, so no link may make a request after the relay is gone; the QPointer
    // protects only requests already suspended.
    RoomMediaLink::Request requestFor(const QString &who)
    {
        // The coroutine gets copies: a lambda's captures die with the
        // std::function, before a suspended request resumes.
        return [this, who](QString type, Json body) {
            return relay(QPointer<SignalRelay>(this), who, std::move(type), std::move(body));
        };
    }

    // Static, with its arguments by value, so that the suspended coroutine depends on no object
    // that may die while it waits. The code up to the first co_await runs within the call itself,
    // and self is tested again only after a suspension.
    static QCoro::Task<Json> relay(QPointer<SignalRelay> self, QString who, QString type, Json body)
    {
        const QString transport = QString::fromStdString(body.value("transport", ""));
        // Recorded before the request is handled, so an offer still waiting for its answer already
        // counts. The transport was read above, before a candidate's is rewritten below, so the
        // entry keeps the sender's own name for it.
        self->requests << who + QLatin1Char(' ') + type + QLatin1Char(' ') + transport;
        if (who == QLatin1String("alice") && type == QLatin1String("rtcOffer")) {
            self->lastOfferTracks = body["tracks"];
            Json tracks = Json::array();
            // Only mid and sid are carried over, and the publisher's identity is added. A track
            // with mid "0" and sid "TR_cam" reaches Bruno as those two plus identity "alice",
            // which is what his remoteVideoChanged handler compares.
            for (const Json &t : body["tracks"])
                tracks.push_back(Json{{"mid", t["mid"]}, {"identity", "alice"}, {"sid", t["sid"]}});
            // Must come before Bruno gets the offer. Otherwise the answer to an earlier offer
            // would end the wait below at once, or an answer given during handleEvent() would be
            // wiped.
            self->answer.clear();
            self->bruno->handleEvent(
                QStringLiteral("rtcOffer"),
                Json{{"transport", "subscriber"}, {"sdp", body["sdp"]}, {"tracks", tracks}});
            // Bruno's answer comes as his own request.
            while (self && self->answer.isEmpty())
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            // The wait also ends when the relay has been destroyed. There is then no answer to
            // read, and the request finishes with an empty object.
            if (!self)
                co_return Json::object();
            co_return Json{{"sdp", self->answer.toStdString()}};
        }
        // The answer is only stored here. Alice's suspended rtcOffer request finds it at its next
        // 10 ms look and returns it as its own result, while Bruno's request gets an empty object.
        if (who == QLatin1String("bruno") && type == QLatin1String("rtcAnswer"))
            self->answer = QString::fromStdString(body["sdp"].get<std::string>());
        if (type == QLatin1String("rtcCandidate")) {
            RoomMediaLink *to = who == QLatin1String("alice") ? self->bruno : self->alice;
            // The two ends name the connection differently: Alice's publisher is Bruno's
            // subscriber. A candidate she sends for "publisher" must therefore arrive as
            // "subscriber", and his for "subscriber" as "publisher".
            body["transport"] = who == QLatin1String("alice") ? "subscriber" : "publisher";
            to->handleEvent(QStringLiteral("rtcCandidate"), body);
        }
        co_return Json::object();
    }
};

} // namespace

// The rig lives for the whole run, while init() and cleanup() give each test, and each data row, a
// fresh pair of sessions.
class TstCallMediaChannel : public QObject
{
    Q_OBJECT
    std::unique_ptr<zeltest::MediaStackRig> m_rig;
    std::unique_ptr<CallMediaChannel> m_alice;
    std::unique_ptr<CallMediaChannel> m_bruno;
    QHash<QString, QString> m_brunoTracks; // mid → kind

    // Alice's publisher towards Bruno's subscriber.
    void relay()
    {
        // The handlers keep plain pointers to the opposite channel, so both channels have to stay
        // alive while either can still signal. cleanup() closes both before it destroys the first.
        CallMediaChannel *alice = m_alice.get();
        CallMediaChannel *bruno = m_bruno.get();
        // The sender's transport name is ignored and the receiver's written in, as media flows
        // only from Alice to Bruno here. The slot cannot await the call, so it is started
        // detached.
        connect(alice, &CallMediaChannel::localDescription, this,
                [bruno](const QString &, const QString &type, const QString &sdp) {
                    detached(bruno->setRemoteDescription(QStringLiteral("subscriber"), type, sdp),
                             QStringLiteral("test relay"));
                });
        connect(alice, &CallMediaChannel::localCandidate, this,
                [bruno](const QString &, const QString &c, int m) {
                    detached(bruno->addRemoteCandidate(QStringLiteral("subscriber"), c, m),
                             QStringLiteral("test relay"));
                });
        connect(bruno, &CallMediaChannel::localDescription, this,
                [alice](const QString &, const QString &type, const QString &sdp) {
                    detached(alice->setRemoteDescription(QStringLiteral("publisher"), type, sdp),
                             QStringLiteral("test relay"));
                });
        connect(bruno, &CallMediaChannel::localCandidate, this,
                [alice](const QString &, const QString &c, int m) {
                    detached(alice->addRemoteCandidate(QStringLiteral("publisher"), c, m),
                             QStringLiteral("test relay"));
                });
        // Track announcements arrive at any time during negotiation, so they are collected here
        // and the tests poll the map.
        connect(
            bruno, &CallMediaChannel::remoteTrack, this,
            [this](const QString &mid, const QString &kind) { m_brunoTracks.insert(mid, kind); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<zeltest::MediaStackRig>(true);
        // Nothing has opened the media framework before the first session.
        QVERIFY(!mediaFrameworkLoaded());
    }
    void init()
    {
        // A mid left over from the previous row could satisfy the next row's check before its own
        // track was announced.
        m_brunoTracks.clear();
        m_alice = wait(CallMediaChannel::open(QString()));
        QVERIFY(mediaFrameworkLoaded());
        m_bruno = wait(CallMediaChannel::open(QString()));
        relay();
    }
    void cleanup()
    {
        // A null channel is normal here: roomLinkSpeaksTheRoomFrames() moves both into its links
        // and closes them itself. After the "closed session" row Bruno is closed a second time, so
        // close() has to accept that.
        if (m_alice)
            wait(m_alice->close());
        if (m_bruno)
            wait(m_bruno->close());
        m_alice.reset();
        m_bruno.reset();
        // Counted after both channels are gone, so a session that outlives its channel fails the
        // test that left it behind.
        QCOMPARE(m_rig->calls()->sessionCount(), 0);
    }
    void cleanupTestCase() { m_rig.reset(); }

    void toneAndMuteThroughTheChannel()
    {
        const auto mic =
            wait(m_alice->publishMicrophone(QStringLiteral("tone:440"), processedAudio()));
        QVERIFY(mic.trackId > 0);
        wait(m_alice->createOffer());
        // The mid stays empty until negotiation has assigned one, so a non-empty value shows that
        // the offer has got that far.
        QTRY_VERIFY_WITH_TIMEOUT(!wait(m_alice->mid(mic.trackId)).isEmpty(), kNegotiationMs);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(wait(m_bruno->probeOutput(500)).frequency - 440) <= 10,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(wait(m_bruno->probeOutput(200)).level > 0.02, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(wait(m_alice->state()).publisher, QStringLiteral("connected"),
                                  5000);
        wait(m_alice->setMuted(mic.trackId, true));
        // The limits for sound and silence lie well apart, above 0.02 and below 0.003, so a level
        // in between passes neither check.
        QTRY_VERIFY_WITH_TIMEOUT(wait(m_bruno->probeOutput(200)).level < 0.003, 3000);
        // No sound starts in a silent second; unmuted, the probe finds where
        // the tone starts, dated on the steady clock after the unmuting.
        QTRY_VERIFY_WITH_TIMEOUT(wait(m_bruno->probeOutput(1000)).onsetAgoMs < 0, 5000);
        // Read before the unmute request is sent, so every tone start that the unmuting causes has
        // to be later than this.
        const qint64 unmutedAtUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
        wait(m_alice->setMuted(mic.trackId, false));
        CallMediaChannel::OutputProbe heard;
        // The assignment inside the condition keeps the very probe that met it. Another probe
        // afterwards might no longer have the onset in its window.
        QTRY_VERIFY_WITH_TIMEOUT((heard = wait(m_bruno->probeOutput(1000))).onsetAgoMs >= 0, 5000);
        // Onset age is in milliseconds and the other times in microseconds. With the newest sample
        // at 5,000,000 and an onset 120 ms ago, the tone began at 4,880,000, which passes for an
        // unmute at 4,800,000.
        QVERIFY(double(heard.newestAtUs) - heard.onsetAgoMs * 1000 > double(unmutedAtUs));
        // Muting and unmuting leave the capture open; only unpublishing brings the count to 0.
        QCOMPARE(wait(m_alice->state()).captures, 1);
        wait(m_alice->unpublish(mic.trackId));
        QCOMPARE(wait(m_alice->state()).captures, 0);
    }

    void cameraAndScreenReachTextures_data()
    {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("camera") << false << QStringLiteral("colour:#ff0000") << QColor(Qt::red);
        QTest::newRow("screen") << true << QStringLiteral("colour:#00ff00") << QColor(Qt::green);
    }
    void cameraAndScreenReachTextures()
    {
        QFETCH(bool, screen);
        QFETCH(QString, device);
        QFETCH(QColor, colour);
        const auto video =
            screen ? wait(m_alice->publishScreen(device, zeltest::MediaStackRig::smallVideo()))
                   : wait(m_alice->publishCamera(device, zeltest::MediaStackRig::smallVideo()));
        QVERIFY(video.textureId != 0);
        // The own tile's texture shows the own capture.
        QTRY_VERIFY_WITH_TIMEOUT(near(m_rig->textures().frame(video.textureId), colour), 10000);
        // The offer follows the check of the own picture, which shows that the local texture needs
        // no negotiation.
        wait(m_alice->createOffer());
        QTRY_VERIFY_WITH_TIMEOUT(!wait(m_alice->mid(video.trackId)).isEmpty(), kNegotiationMs);
        const QString mid = wait(m_alice->mid(video.trackId));
        QTRY_VERIFY_WITH_TIMEOUT(m_brunoTracks.value(mid) == QLatin1String("video"), 20000);
        // Returns the texture of the remote picture; the same call with false returns 0.
        const qint64 remote = wait(m_bruno->subscribe(mid, QStringLiteral("video"), true));
        QVERIFY(remote != 0);
        QTRY_VERIFY_WITH_TIMEOUT(near(m_rig->textures().frame(remote), colour), 10000);
        // Unsubscribing stops the decoding and takes the texture away.
        QCOMPARE(wait(m_bruno->subscribe(mid, QStringLiteral("video"), false)), 0);
        QVERIFY(!m_rig->textures().contains(remote));
        // Unpublishing stops the capture and its texture.
        wait(m_alice->unpublish(video.trackId));
        QVERIFY(!m_rig->textures().contains(video.textureId));
    }

    void faultsComeBackAsRoomErrors_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("code");
        QTest::newRow("bad description") << "description"
                                         << "badSignal";
        QTest::newRow("bad candidate") << "candidate"
                                       << "badSignal";
        QTest::newRow("unknown transport") << "transport"
                                           << "badSignal";
        QTest::newRow("missing microphone") << "microphone"
                                            << "noDevice";
        QTest::newRow("closed session") << "closed"
                                        << "noSession";
    }
    void faultsComeBackAsRoomErrors()
    {
        QFETCH(QString, what);
        QFETCH(QString, code);
        try {
            if (what == QLatin1String("description"))
                wait(m_bruno->setRemoteDescription(QStringLiteral("subscriber"),
                                                   QStringLiteral("offer"),
                                                   QStringLiteral("not a description")));
            else if (what == QLatin1String("candidate"))
                wait(m_bruno->addRemoteCandidate(QStringLiteral("subscriber"),
                                                 QStringLiteral("candidate:x"), 0));
            else if (what == QLatin1String("transport"))
                wait(m_bruno->addRemoteCandidate(
                    QStringLiteral("sideways"),
                    QStringLiteral("candidate:1 1 UDP 2013266431 127.0.0.1 5000 typ host"), 0));
            else if (what == QLatin1String("microphone"))
                wait(m_alice->publishMicrophone(QStringLiteral("no-such-mic"), {}));
            else {
                // The fault under test is the state() call on a session that is already closed.
                // This last branch also takes any row whose name matches none above.
                wait(m_bruno->close());
                wait(m_bruno->state());
            }
            // QFAIL returns from the test instead of throwing a RoomError, so the handler below
            // cannot mistake it for the expected fault.
            QFAIL("the call succeeded");
        } catch (const RoomError &e) {
            QCOMPARE(e.code(), code);
        }
        // The other session is untouched.
        QCOMPARE(wait(m_alice->state()).captures, 0);
    }

    // The room layer's link: the contract's frames, the sid and mid of each
    // published track, a remote video texture per forwarded sid.
    void roomLinkSpeaksTheRoomFrames()
    {
        // The links relay for themselves: the direct relay of init() goes.
        QObject::disconnect(m_alice.get(), nullptr, this, nullptr);
        // Drops every connection from Bruno to this object, the remoteTrack recorder included, so
        // m_brunoTracks stays empty in this test.
        QObject::disconnect(m_bruno.get(), nullptr, this, nullptr);
        // Declared before the links so that it is destroyed after them, as their request callbacks
        // point to it.
        SignalRelay relay;
        RoomMediaLink alice(std::move(m_alice), relay.requestFor(QStringLiteral("alice")));
        RoomMediaLink bruno(std::move(m_bruno), relay.requestFor(QStringLiteral("bruno")));
        relay.alice = &alice;
        relay.bruno = &bruno;
        QStringList failures;
        connect(&alice, &RoomMediaLink::failed, this, [&](const QString &m) { failures << m; });
        connect(&bruno, &RoomMediaLink::failed, this, [&](const QString &m) { failures << m; });
        QHash<QString, qint64> pictures; // sid → texture at Bruno
        // A texture of 0 means that the picture is gone and overwrites the earlier entry. The
        // QCOMPARE in here leaves only the lambda when it fails, though the test is still marked
        // as failed.
        connect(&bruno, &RoomMediaLink::remoteVideoChanged, this,
                [&](const QString &identity, const QString &sid, qint64 texture) {
                    QCOMPARE(identity, QStringLiteral("alice"));
                    pictures.insert(sid, texture);
                });

        const auto camera = wait(alice.media().publishCamera(QStringLiteral("colour:#0000ff"),
                                                             zeltest::MediaStackRig::smallVideo()));
        const auto mic =
            wait(alice.media().publishMicrophone(QStringLiteral("tone:600"), processedAudio()));
        // Capturing and announcing are separate steps: the track must exist in the channel first,
        // as its trackId is what gets tied to the sid.
        wait(alice.publish(camera.trackId, QStringLiteral("TR_cam")));
        wait(alice.publish(mic.trackId, QStringLiteral("TR_mic")));
        QTRY_VERIFY_WITH_TIMEOUT(pictures.value(QStringLiteral("TR_cam")) != 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            near(m_rig->textures().frame(pictures.value(QStringLiteral("TR_cam"))), Qt::blue),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(wait(bruno.media().probeOutput(500)).frequency - 600) <= 10,
                                 20000);
        // Both tracks went out with their sid and mid.
        QTRY_COMPARE_WITH_TIMEOUT(relay.lastOfferTracks.size(), size_t(2), kNegotiationMs);
        QVERIFY(relay.requests.contains(QStringLiteral("alice rtcOffer publisher")));
        QVERIFY(relay.requests.contains(QStringLiteral("bruno rtcAnswer subscriber")));
        QVERIFY(relay.requests.contains(QStringLiteral("alice rtcCandidate publisher")));
        QVERIFY(relay.requests.contains(QStringLiteral("bruno rtcCandidate subscriber")));
        // One answer for each offer.
        QCOMPARE(relay.requests.count(QStringLiteral("bruno rtcAnswer subscriber")),
                 relay.requests.count(QStringLiteral("alice rtcOffer publisher")));

        // Bruno stops the camera track: its picture goes.
        wait(bruno.setRemoteEnabled(QStringLiteral("TR_cam"), false));
        QTRY_COMPARE_WITH_TIMEOUT(pictures.value(QStringLiteral("TR_cam")), 0, kNegotiationMs);
        QTRY_COMPARE_WITH_TIMEOUT(bruno.textureOf(QStringLiteral("TR_cam")), 0, kNegotiationMs);
        // Alice unpublishes the camera: its capture stops, the offer holds the microphone only.
        wait(alice.unpublish(camera.trackId));
        QTRY_COMPARE_WITH_TIMEOUT(relay.lastOfferTracks.size(), size_t(1), kNegotiationMs);
        QCOMPARE(wait(alice.media().state()).captures, 1);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        // The links took the channels over, so cleanup() finds null pointers and closes nothing;
        // without these calls its session count would rest on the links' destructors.
        wait(alice.close());
        wait(bruno.close());
    }

    void screenCaptureIsDispatched()
    {
        // The desktop capture answers for itself now, with a capture or a
        // missing source, never as an unknown method.
        engine::ValueMap args;
        args.emplace_back(engine::Value("sourceId"), engine::Value("window:0"));
        try {
            // This goes to the channel by name, past CallMediaChannel, so the failure arrives as a
            // PlatformException and not as the RoomError the tests above catch.
            wait(invokeChannelMethod(QStringLiteral("zelvaro/media_stack"),
                                     QStringLiteral("screen.start"),
                                     engine::Value(std::move(args))));
            QFAIL("a window that does not exist was captured");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code, QStringLiteral("noSource"));
        }
    }
};

QTEST_MAIN(TstCallMediaChannel)
#include "tst_call_media_channel.moc"
