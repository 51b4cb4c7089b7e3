// Media beyond loopback: the dev server's forwarding server gathers its
// candidates on the machine's first non-loopback address only, as a media
// server on another host would, and the two clients, which gather on every
// address of the machine, still hear and see each other through it. And the
// STUN server the room's join answer names is the one the clients ask for
// their server-reflexive candidates (here a small one of the test's own).
#include "call_media_rig.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kAddressMediaMs = 90000;

// The first IPv4 address of a running interface other than loopback.
QString firstOutsideAddress()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) ||
            !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback() &&
                !e.ip().isLinkLocal())
                return e.ip().toString();
    }
    return {};
}

// Answers STUN binding requests with the address they came from, and counts them.
class StunResponder : public QObject
{
public:
    bool start()
    {
        if (!m_socket.bind(QHostAddress::LocalHost, 0))
            return false;
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams())
                answer(m_socket.receiveDatagram());
        });
        return true;
    }
    quint16 port() const { return m_socket.localPort(); }
    int requests() const { return m_requests; }

private:
    void answer(const QNetworkDatagram &d)
    {
        const QByteArray in = d.data();
        // A binding request: type 0x0001 and the magic cookie.
        if (in.size() < 20 || in.at(0) != 0 || in.at(1) != 1 ||
            in.mid(4, 4) != QByteArray::fromHex("2112a442"))
            return;
        ++m_requests;
        const quint16 port = quint16(d.senderPort()) ^ 0x2112;
        const quint32 address = d.senderAddress().toIPv4Address() ^ 0x2112a442u;
        QByteArray out = QByteArray::fromHex("01010000") + in.mid(4, 16);
        out += QByteArray::fromHex("002000080001");
        out += char(port >> 8);
        out += char(port & 0xff);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((address >> shift) & 0xff);
        out[3] = char(out.size() - 20);
        m_socket.writeDatagram(out, d.senderAddress(), quint16(d.senderPort()));
    }

    QUdpSocket m_socket;
    int m_requests = 0;
};

} // namespace

class TstDevRoomMediaAddress : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;
    QString m_address;
    StunResponder m_stun;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_stun.start());
        m_address = firstOutsideAddress();
        zeldev::DevServerOptions server;
        if (!m_address.isEmpty())
            server.mediaAddress = m_address;
        server.iceServers = zeldev::Json::array({zeldev::Json{
            {"urls",
             zeldev::Json::array(
                 {QStringLiteral("stun:127.0.0.1:%1").arg(m_stun.port()).toStdString()})}}});
        m_rig = std::make_unique<CallMediaRig>(CallMediaRig::OnChannel, server);
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }

    // A client's ICE asks the STUN server the join answer names.
    void theRoomsStunServerIsAsked()
    {
        auto alice = m_rig->makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(
            alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, false, false}));
        QVERIFY2(CallMediaRig::within(kAddressMediaMs, [&] { return m_stun.requests() > 0; }),
                 "the client never asks the room's STUN server");
        wait(alice->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
    }

    void toneAndColourCrossThroughTheMediaAddress()
    {
        if (m_address.isEmpty())
            QSKIP("This machine has no running interface with a non-loopback IPv4 address: "
                  "there is no address to put the media server on.");
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        m_rig->joinPair(*alice, *bruno, QStringLiteral("tone:440"),
                        QStringLiteral("colour:#ff0000"), QStringLiteral("tone:660"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        const QString camera = CallMediaRig::sidOf(*alice, TrackSource::Camera);
        QVERIFY2(
            CallMediaRig::within(kAddressMediaMs, [&] { return CallMediaRig::hears(*bruno, 440); }),
            "Bruno does not hear Alice");
        QVERIFY2(
            CallMediaRig::within(kAddressMediaMs, [&] { return CallMediaRig::hears(*alice, 660); }),
            "Alice does not hear Bruno");
        QVERIFY2(
            CallMediaRig::within(
                kAddressMediaMs,
                [&] { return CallMediaRig::near(m_rig->remoteFrame(*bruno, camera), Qt::red); }),
            "Bruno does not see Alice's camera");
        QVERIFY2(
            m_rig->failures.isEmpty(),
            qPrintable(m_rig->failures.isEmpty() ? QString() : m_rig->failures.first().message()));
        wait(alice->disconnect());
        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstDevRoomMediaAddress)
#include "tst_dev_room_media_address.moc"
