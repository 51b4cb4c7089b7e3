// What the forwarding server reads of outside input without a peer connection:
// the RTP it counts and the signalling it checks before any of it reaches webrtcbin.
#include "rtc_signal.h"
#include "rtp_fanout.h"
#include "rtp_track_counters.h"

#include <QTest>

#include <vector>

using namespace zeldev;

namespace {

// Feeds hand-made RTP packets, ICE candidates, session descriptions and offers straight to the
// parsing, counting and section-matching code, with no server or socket. Most refusal cases start
// from a good input and damage one part of it, so a failure points at a single check. Arrival and
// snapshot times are passed in as plain milliseconds, which keeps the statistics independent of
// the real clock. The packet builder writes a 12-byte header with the fixed SSRC 0x11223344 and a
// one-byte payload by default, 13 bytes in all.
std::vector<quint8> rtp(quint16 seq, quint32 ts, bool marker = false,
                        const std::vector<quint8> &payload = {0xfc})
{
    // Multi-byte fields go out high byte first, and the casts keep the low eight bits: sequence
    // 65534 becomes 0xff, 0xfe. The marker is the top bit of the second byte, above the payload
    // type 96.
    std::vector<quint8> p{0x80,
                          quint8((marker ? 0x80 : 0) | 96),
                          quint8(seq >> 8),
                          quint8(seq),
                          quint8(ts >> 24),
                          quint8(ts >> 16),
                          quint8(ts >> 8),
                          quint8(ts),
                          0x11,
                          0x22,
                          0x33,
                          0x44};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// The first packet of a VP8 key frame of this size (RFC 7741 descriptor, then the frame header).
std::vector<quint8> vp8KeyFrame(int width, int height)
{
    // Width and height are written low byte first, unlike the RTP header: 640 becomes 0x80, 0x02
    // and 360 becomes 0x68, 0x01. The top two bits of each pair are a scale in VP8, so sizes must
    // stay below 16384.
    return {0x10,
            0x00,
            0x00,
            0x00,
            0x9d,
            0x01,
            0x2a,
            quint8(width),
            quint8(width >> 8),
            quint8(height),
            quint8(height >> 8),
            0x00};
}

// The complete description from which the refusal rows are cut. They remove or replace exact
// pieces of this text, so a line changed here must be changed there too, or the row would silently
// test an undamaged description. The mid "audio0" is also what the offer test maps its track to.
const QString kSdp = QStringLiteral(
    "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=setup:actpass\r\na=ice-ufrag:abcd\r\n"
    "a=ice-pwd:0123456789abcdef0123\r\na=fingerprint:sha-256 00:11\r\na=mid:audio0\r\n"
    "a=rtpmap:111 OPUS/48000/2\r\n");

} // namespace

class TstDevServerRtp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerReadsOnlyRtp_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("ok");
        // QByteArray copies the bytes, so passing a temporary vector is fine.
        auto bytes = [](const std::vector<quint8> &v) {
            return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
        };
        QTest::newRow("plain") << bytes(rtp(1, 2)) << true;
        // One byte short of the 12-byte fixed header.
        QTest::newRow("short") << bytes(rtp(1, 2)).left(11) << false;
        QByteArray v1 = bytes(rtp(1, 2));
        // The version is in the top two bits: 0x80 means 2 and 0x40 means 1.
        v1[0] = char(0x40);
        QTest::newRow("version 1") << v1 << false;
        // Fifteen CSRCs of four bytes would need 60 bytes after the fixed header, and the packet
        // has one.
        QByteArray csrc = bytes(rtp(1, 2));
        csrc[0] = char(0x8f); // 15 CSRCs that are not there
        QTest::newRow("missing csrcs") << csrc << false;
        // The extension bit calls for at least four more bytes after the fixed header, where one
        // is left.
        QByteArray ext = bytes(rtp(1, 2));
        ext[0] = char(0x90); // an extension header that is not there
        QTest::newRow("missing extension") << ext << false;
        // 0xa0 sets the padding bit, which makes the last byte the padding length: 200 in a packet
        // of 13 bytes.
        QByteArray pad = bytes(rtp(1, 2));
        pad[0] = char(0xa0);
        pad[pad.size() - 1] = char(200); // more padding than packet
        QTest::newRow("padding past the start") << pad << false;
    }
    void headerReadsOnlyRtp()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, ok);
        RtpHeader h;
        QCOMPARE(parseRtpHeader(reinterpret_cast<const quint8 *>(packet.constData()),
                                std::size_t(packet.size()), &h),
                 ok);
        // The header fields are compared for accepted packets alone; after a refusal nothing is
        // assumed about them.
        if (ok) {
            QCOMPARE(h.sequence, quint16(1));
            QCOMPARE(h.ssrc, 0x11223344u);
        }
    }

    void lossesComeFromSequenceGaps()
    {
        // The highest sequence number after the wrap is 65536 + 3 = 65539, so 65534 to 65539 makes
        // 6 expected. The second 65535 counts as received, which is why the loss is 1 although two
        // numbers are missing.
        RtpTrackCounters c(true, 48000);
        // 65534, 65535, then (after the wrap) 2 and 3: 0 and 1 are lost; a late
        // copy of an old packet moves nothing back.
        for (quint16 seq :
             {quint16(65534), quint16(65535), quint16(2), quint16(65535), quint16(3)}) {
            const auto p = rtp(seq, quint32(seq) * 960);
            c.addPacket(p.data(), p.size(), seq);
        }
        const Json s = c.snapshot(100);
        QCOMPARE(s.value("packets", 0), 5);
        QCOMPARE(s.value("packetsLost", -1), 1); // 6 expected, 5 came (one twice)
        QCOMPARE(s.value("codec", std::string()), "audio/opus");
    }

    // Both counters get the same packets and differ only in arrival times. 960 samples at 48000 Hz
    // are 20 ms, so arrivals every 20 ms match the timestamps and give no jitter, while the other
    // counter gets every second packet 15 ms late.
    void jitterAndDurationFollowTheClock()
    {
        RtpTrackCounters steady(true, 48000);
        RtpTrackCounters uneven(true, 48000);
        for (int i = 0; i < 50; ++i) {
            const auto p = rtp(quint16(i), quint32(i) * 960); // 20 ms of audio each
            steady.addPacket(p.data(), p.size(), i * 20);
            uneven.addPacket(p.data(), p.size(), i * 20 + (i % 2 ? 15 : 0));
        }
        QCOMPARE(steady.snapshot(1000).value("jitter", -1.0), 0.0);
        // Jitter is in seconds, so the bound is 5 ms, well under the 15 ms swing between
        // neighbouring packets.
        QVERIFY(uneven.snapshot(1000).value("jitter", 0.0) > 0.005);
        // The duration runs from the first timestamp to the last: 50 packets span 49 steps of 20
        // ms, or 0.98 s.
        QCOMPARE(steady.snapshot(1000).value("totalSamplesDuration", 0.0), 49 * 0.02);
    }

    void videoSizeAndRateFromTheStream()
    {
        RtpTrackCounters c(false, 90000);
        // The key frame alone carries the size; the three-byte payloads that follow have no room
        // for one, so the counters must keep it from here.
        auto key = rtp(1, 0, true, vp8KeyFrame(640, 360));
        c.addPacket(key.data(), key.size(), 0);
        for (int i = 1; i < 15; ++i) {
            // The timestamp step of 6000 at 90000 Hz is one fifteenth of a second. The marker is
            // set on each packet, so each one ends a frame.
            const auto p = rtp(quint16(i + 1), quint32(i) * 6000, true, {0x10, 0x01, 0x00});
            c.addPacket(p.data(), p.size(), i * 66);
        }
        const Json s = c.snapshot(1000);
        QCOMPARE(s.value("frameWidth", 0), 640);
        QCOMPARE(s.value("frameHeight", 0), 360);
        // The key frame at 0 ms and 14 more up to 14 * 66 = 924 ms make 15 frames within the
        // second before the snapshot.
        QCOMPARE(s.value("framesPerSecond", 0), 15);
        QCOMPARE(c.snapshot(5000).value("framesPerSecond", -1), 0); // nothing recent
    }

    void candidatesAreChecked_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<QString>("ufrag");
        const QString base =
            QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host");
        QTest::newRow("host") << base << "127.0.0.1"
                              << "";
        // Text after the type is read as name and value pairs; the ufrag is taken from there and
        // stays empty when it is absent.
        QTest::newRow("with ufrag") << base + " generation 0 ufrag ab12"
                                    << "127.0.0.1"
                                    << "ab12";
        QTest::newRow("sdp attribute form") << "a=" + base << "127.0.0.1"
                                            << "";
        QTest::newRow("ipv6") << "candidate:2 1 udp 1 ::1 9 typ host"
                              << "::1"
                              << "";
        // mid(10) cuts off exactly "candidate:".
        QTest::newRow("no prefix") << base.mid(10) << ""
                                   << "";
        // Ports end at 65535.
        QTest::newRow("port too big") << "candidate:1 1 UDP 1 127.0.0.1 70000 typ host"
                                      << ""
                                      << "";
        QTest::newRow("unknown type") << "candidate:1 1 UDP 1 127.0.0.1 9 typ sideways"
                                      << ""
                                      << "";
        QTest::newRow("bad address") << "candidate:1 1 UDP 1 not_an;ip 9 typ host"
                                     << ""
                                     << "";
        // An extension name without its value must be refused, not ignored.
        QTest::newRow("odd extensions") << base + " generation"
                                        << ""
                                        << "";
        QTest::newRow("too long") << base + QString(2000, QLatin1Char('x')) << ""
                                  << "";
    }
    void candidatesAreChecked()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, address);
        QFETCH(QString, ufrag);
        QString gotAddress, gotUfrag, error;
        // The address column doubles as the verdict: an empty one means that the candidate must be
        // refused.
        QCOMPARE(checkCandidate(candidate, &gotAddress, &gotUfrag, &error), !address.isEmpty());
        // A refusal has to come with a reason, and the output address and ufrag are not looked at
        // in that case.
        if (address.isEmpty()) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(gotAddress, address);
        QCOMPARE(gotUfrag, ufrag);
    }

    void descriptionsNeedWhatATransportNeeds_data()
    {
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<bool>("ok");
        QTest::newRow("complete") << kSdp << true;
        QTest::newRow("not sdp") << QStringLiteral("hello") << false;
        QTest::newRow("plain rtp")
            << QString(kSdp).replace("UDP/TLS/RTP/SAVPF", "RTP/AVP") << false;
        QTest::newRow("no mid") << QString(kSdp).remove("a=mid:audio0\r\n") << false;
        QTest::newRow("no fingerprint")
            << QString(kSdp).remove("a=fingerprint:sha-256 00:11\r\n") << false;
        QTest::newRow("no ice") << QString(kSdp).remove("a=ice-ufrag:abcd\r\n") << false;
        QTest::newRow("data section") << QString(kSdp).replace("m=audio", "m=application") << false;
        QTest::newRow("too long") << kSdp + QString(70000, QLatin1Char('a')) << false;
    }
    void descriptionsNeedWhatATransportNeeds()
    {
        QFETCH(QString, sdp);
        QFETCH(bool, ok);
        QString error;
        QCOMPARE(checkRoomSdp(sdp, &error), ok);
        // The error text must be set exactly when the description is refused, so callers can show
        // it.
        QCOMPARE(error.isEmpty(), ok);
    }

    // An offer is accepted when its tracks are an array whose mids name sections of its own
    // description. The variants each change one thing in a copy of the good offer, so the good one
    // must be accepted first.
    void offersMapKnownMids()
    {
        QString error;
        const Json good{{"transport", "publisher"},
                        {"sdp", kSdp.toStdString()},
                        {"tracks", Json::array({Json{{"sid", "TR_1"}, {"mid", "audio0"}}})}};
        const auto offer = parseRtcSignal(QStringLiteral("rtcOffer"), good, &error);
        QVERIFY2(offer, qPrintable(error));
        QCOMPARE(offer->tracks.size(), 1);
        QCOMPARE(offer->tracks[0].mid, QStringLiteral("audio0"));
        // The mid has to match whole: a plain text search for "a=mid:audio" would also find
        // "a=mid:audio0".
        Json otherMid = good;
        otherMid["tracks"][0]["mid"] = "audio"; // a prefix of the real one
        QVERIFY(!parseRtcSignal(QStringLiteral("rtcOffer"), otherMid, &error));
        Json notArray = good;
        notArray["tracks"] = "TR_1";
        QVERIFY(!parseRtcSignal(QStringLiteral("rtcOffer"), notArray, &error));
        QVERIFY(!parseRtcSignal(QStringLiteral("rtcAnswer"), good, &error)); // wrong transport
    }

    // Which publisher section a received stream belongs to, after
    // renegotiations that left sections idle or added ones whose SSRC the
    // offer could not name yet.
    void streamsFindTheirSection_data()
    {
        QTest::addColumn<QList<OfferedMedia>>("offered");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<quint32>("ssrc");
        QTest::addColumn<QString>("transceiverMid");
        QTest::addColumn<QString>("mid");
        // The values are the mid, whether the section is audio, whether it is in use, and the
        // SSRCs that the offer named. camera and newCamera share the mid "video2" and differ in
        // whether an SSRC was announced.
        const OfferedMedia mic{QStringLiteral("audio0"), true, true, {11}};
        const OfferedMedia idleCamera{QStringLiteral("video1"), false, false, {}};
        const OfferedMedia camera{QStringLiteral("video2"), false, true, {22}};
        const OfferedMedia newCamera{QStringLiteral("video2"), false, true, {}};
        const OfferedMedia screen{QStringLiteral("video3"), false, true, {}};
        // The announced SSRC 22 decides, although the transceiver points at the audio section.
        QTest::newRow("announced") << QList{mic, camera} << false << 22u << "audio0"
                                   << "video2";
        // 33 was not announced. The idle video1 is passed over, which leaves video2 as the one
        // video section in use.
        QTest::newRow("camera again, beside its idle section")
            << QList{mic, idleCamera, newCamera} << false << 33u << "audio0"
            << "video2";
        // video2 already has its announced stream, 22, so 44 must belong to video3, even though
        // the transceiver says video2.
        QTest::newRow("new screen beside an announced camera")
            << QList{mic, idleCamera, camera, screen} << false << 44u << "video2"
            << "video3";
        // 55 differs from the SSRC announced for video2, but there is no other video section it
        // could belong to.
        QTest::newRow("only one of its kind") << QList{mic, camera} << false << 55u << ""
                                              << "video2";
        // Two video sections in use have no announced SSRC, so the transceiver's mid breaks the
        // tie, provided that it names a section of the same kind.
        QTest::newRow("ambiguous: the transceiver's own")
            << QList{mic, newCamera, screen} << false << 66u << "video3"
            << "video3";
        // The same tie, but the hint names an audio section for a video stream, so the result is
        // empty instead of a guess.
        QTest::newRow("ambiguous, and the transceiver of the other kind")
            << QList{mic, newCamera, screen} << false << 66u << "audio0"
            << "";
    }
    void streamsFindTheirSection()
    {
        QFETCH(QList<OfferedMedia>, offered);
        QFETCH(bool, audio);
        QFETCH(quint32, ssrc);
        QFETCH(QString, transceiverMid);
        QFETCH(QString, mid);
        RtpFanout fanout;
        fanout.setOffered(QStringLiteral("alice"), offered);
        QCOMPARE(fanout.resolveMid(QStringLiteral("alice"), audio, ssrc, transceiverMid), mid);
        // Another publisher's offer says nothing about hers.
        QCOMPARE(fanout.resolveMid(QStringLiteral("bruno"), audio, ssrc, transceiverMid),
                 transceiverMid);
    }
};

// Runs on QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstDevServerRtp)
#include "tst_devserver_rtp.moc"
