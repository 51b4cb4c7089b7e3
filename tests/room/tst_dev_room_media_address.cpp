// Media beyond loopback: the dev server's forwarding server gathers its
// candidates on the machine's first non-loopback address only, as a media
// server on another host would, and the two clients, which gather on every
// address of the machine, still hear and see each other through it.
#include "call_media_rig.h"

#include <QNetworkInterface>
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

} // namespace

class TstDevRoomMediaAddress : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;
    QString m_address;

private Q_SLOTS:
    void initTestCase()
    {
        m_address = firstOutsideAddress();
        if (m_address.isEmpty())
            QSKIP("This machine has no running interface with a non-loopback IPv4 address: "
                  "there is no address to put the media server on.");
        zeldev::DevServerOptions server;
        server.mediaAddress = m_address;
        m_rig = std::make_unique<CallMediaRig>(CallMediaRig::OnChannel, server);
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }

    void toneAndColourCrossThroughTheMediaAddress()
    {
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
