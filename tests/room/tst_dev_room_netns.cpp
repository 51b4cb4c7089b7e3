// Media beyond loopback, with nothing to fall back on: the dev server (its
// signalling and its forwarding server) and Bruno are in one network
// namespace, Alice is a program of her own in another, and a veth pair is all
// that joins them. Alice has a loopback of her own, but it leads nowhere near
// the server, so her call can only cross the link: the server sees her media
// come from her address there. The tone and the colour cross both ways.
#include "call_media_rig.h"
#include "network_namespace_pair.h"

#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::NetworkNamespacePair;
using zeltest::wait;

namespace {

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kMediaMs = 90000;

} // namespace

class TstDevRoomNetns : public QObject
{
    Q_OBJECT
    NetworkNamespacePair m_namespaces;
    std::unique_ptr<CallMediaRig> m_rig;
    QProcess m_alice;
    QStringList m_aliceSaid;

    QString m_aliceErrors;

    // What Alice's program said, for a failure's message.
    QString aliceReport() const
    {
        const QStringList errors = m_aliceErrors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return QStringLiteral("Alice said: %1\nher errors (last lines): %2")
            .arg(m_aliceSaid.join(QStringLiteral(" | ")),
                 errors.mid(qMax(0, int(errors.size()) - 30)).join(QLatin1Char('\n')));
    }
    bool aliceSays(const QString &line, int ms)
    {
        return CallMediaRig::within(ms,
                                    [&] {
                                        return m_aliceSaid.contains(line) ||
                                               m_alice.state() == QProcess::NotRunning;
                                    }) &&
               m_aliceSaid.contains(line);
    }
    // The participant of the room whose user is `userId`, from the server's record.
    zeldev::Json member(int userId)
    {
        const zeldev::Json state = m_rig->control(QStringLiteral("state"), zeldev::Json::object());
        for (const zeldev::Json &m : state.value("participants", zeldev::Json::array()))
            if (m.value("identity", std::string()).rfind(std::to_string(userId) + "#", 0) == 0)
                return m;
        return zeldev::Json::object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!m_namespaces.create(&why)) {
            if (why.startsWith(QLatin1String("this machine")) ||
                why.startsWith(QLatin1String("the ip command")))
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        QVERIFY2(m_namespaces.enterServerSide(&why), qPrintable(why));
        zeldev::DevServerOptions server;
        server.host = NetworkNamespacePair::serverAddress();
        server.mediaAddress = NetworkNamespacePair::serverAddress();
        m_rig = std::make_unique<CallMediaRig>(CallMediaRig::OnChannel, server);
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase()
    {
        if (m_alice.state() != QProcess::NotRunning) {
            m_alice.kill();
            m_alice.waitForFinished(10000);
        }
        m_rig.reset();
        m_namespaces.remove();
    }

    void toneAndColourCrossTheLinkOnly()
    {
        QVERIFY(m_rig->url().startsWith(QStringLiteral("wss://") +
                                        NetworkNamespacePair::serverAddress() + QLatin1Char(':')));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEL_ROOM_PEER_TOKEN"), CallMediaRig::token(*m_rig->alice));
        m_alice.setProcessEnvironment(env);
        connect(&m_alice, &QProcess::readyReadStandardOutput, this, [this] {
            m_aliceSaid += QString::fromUtf8(m_alice.readAllStandardOutput())
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        });
        connect(&m_alice, &QProcess::readyReadStandardError, this,
                [this] { m_aliceErrors += QString::fromUtf8(m_alice.readAllStandardError()); });
        m_alice.start(QStringLiteral("ip"),
                      {QStringLiteral("netns"), QStringLiteral("exec"),
                       m_namespaces.clientNamespace(), QStringLiteral(ROOM_CALL_PEER),
                       QStringLiteral("--url"), m_rig->url(), QStringLiteral("--ca"),
                       m_rig->fixture().server().caPath(), QStringLiteral("--microphone"),
                       QStringLiteral("tone:440"), QStringLiteral("--camera"),
                       QStringLiteral("colour:#ff0000"), QStringLiteral("--hear"),
                       QStringLiteral("660"), QStringLiteral("--see"), QStringLiteral("#0000ff"),
                       QStringLiteral("--time-limit"), QStringLiteral("300")});
        QVERIFY2(aliceSays(QStringLiteral("joined"), kMediaMs), qPrintable(aliceReport()));

        auto bruno = m_rig->makeRoom();
        wait(bruno->setAudioInput(QStringLiteral("tone:660")));
        wait(bruno->setVideoInput(QStringLiteral("colour:#0000ff")));
        wait(bruno->connect(m_rig->url(), CallMediaRig::token(*m_rig->bruno), {true, true, false}));
        QVERIFY2(CallMediaRig::within(kMediaMs, [&] { return CallMediaRig::hears(*bruno, 440); }),
                 qPrintable(QStringLiteral("Bruno does not hear Alice. ") + aliceReport()));
        const auto aliceCamera = [&] {
            for (RemoteParticipant *p : bruno->remoteParticipants())
                if (const auto pub = p->publicationBySource(TrackSource::Camera))
                    return pub->sid();
            return QString();
        };
        QVERIFY2(CallMediaRig::within(kMediaMs,
                                      [&] {
                                          return CallMediaRig::near(
                                              m_rig->remoteFrame(*bruno, aliceCamera()), Qt::red);
                                      }),
                 qPrintable(QStringLiteral("Bruno does not see Alice's camera. ") + aliceReport()));
        QVERIFY2(aliceSays(QStringLiteral("hears 660"), kMediaMs), qPrintable(aliceReport()));
        QVERIFY2(aliceSays(QStringLiteral("sees #0000ff"), kMediaMs), qPrintable(aliceReport()));

        // Both of Alice's transports reach the server from her side of the link.
        const zeldev::Json alice = member(1);
        const zeldev::Json from = alice.value("mediaFrom", zeldev::Json::object());
        QCOMPARE(QString::fromStdString(from.value("publisher", std::string())),
                 NetworkNamespacePair::clientAddress());
        QCOMPARE(QString::fromStdString(from.value("subscriber", std::string())),
                 NetworkNamespacePair::clientAddress());

        m_alice.write("leave\n");
        QVERIFY2(aliceSays(QStringLiteral("left"), 30000), qPrintable(aliceReport()));
        QVERIFY(m_alice.waitForFinished(30000));
        QCOMPARE(m_alice.exitStatus(), QProcess::NormalExit);
        QVERIFY2(m_alice.exitCode() == 0, qPrintable(aliceReport()));
        QVERIFY2(m_rig->failures.isEmpty(), qPrintable(m_rig->firstFailure()));
        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstDevRoomNetns)
#include "tst_dev_room_netns.moc"
