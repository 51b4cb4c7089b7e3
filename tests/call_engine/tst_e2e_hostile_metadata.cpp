// Another participant's metadata is outside input: through the dev server's
// rooms, a participant sets metadata nested far too deep (with members after
// the deep one, which is what made reading it overflow the stack) or too long,
// and the other participant's client goes on: its call engine and the
// participant's tile read such metadata as empty and follow the next good one.
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "models/participant_metadata.h"
#include "screens/meeting/video/call_participant.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"
#include "wait_task.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::DevCallEngine;
using zeltest::LogRecorder;

namespace {
const QString kMeetingChat = QStringLiteral("acme-p2p-1-2");

QString handMetadata(bool raised)
{
    ParticipantMetadata metadata;
    metadata.reactions.raisedHand = raised;
    return QString::fromStdString(metadata.toJson().dump());
}

// {"deep":[[[…]]],"reactions":{"raisedHand":true},"a":1,"b":"after"}, the list
// `depth` levels deep.
QString deepMetadata(int depth)
{
    return QStringLiteral("{\"deep\":") + QString(depth, QLatin1Char('[')) +
           QString(depth, QLatin1Char(']')) +
           QStringLiteral(R"(,"reactions":{"raisedHand":true},"a":1,"b":"after"})");
}

} // namespace

class TstE2eHostileMetadata : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<TestClient> m_bruno;

    // Bruno's own room, joined to the one-to-one chat's meeting.
    std::unique_ptr<DevRoom> brunoJoins()
    {
        QString url = m_fixture->site();
        url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        const auto reply = m_bruno->rpc(
            QStringLiteral("meet/token/create"),
            zeldev::Json{{"accId", "ws-acme"}, {"actorId", kMeetingChat.toStdString()}});
        const QString token =
            QString::fromStdString(reply.json["result"]["token"].get<std::string>());
        auto room = std::make_unique<DevRoom>(RoomOptions{}, m_fixture->tls());
        room->setSignalTimeoutMs(5000);
        zeltest::wait(room->connect(url + QStringLiteral("/rtc"), token, {}));
        return room;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
        m_bruno = std::make_unique<TestClient>(*m_fixture);
        m_bruno->signIn(2);
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void othersGoOn_data()
    {
        QTest::addColumn<QString>("metadata");
        // Whether the room keeps the text (it is within the length cap) and
        // the reader then refuses it, rather than the room refusing it.
        QTest::addColumn<bool>("kept");
        QTest::newRow("nested 100,000 deep, members after (200 kB)")
            << deepMetadata(100000) << false;
        QTest::newRow("nested 30,000 deep, members after (60 kB)") << deepMetadata(30000) << true;
        QTest::newRow("shallow but longer than the cap")
            << QStringLiteral("{\"reactions\":{\"raisedHand\":false},\"pad\":\"") +
                   QString(kMaxParticipantMetadataChars, QLatin1Char('x')) + QStringLiteral("\"}")
            << false;
        QTest::newRow("not JSON") << QStringLiteral("{\"reactions\":") << true;
    }
    void othersGoOn()
    {
        QFETCH(QString, metadata);
        QFETCH(bool, kept);
        LogRecorder log;
        DevCallEngine alice(*m_fixture, *m_alice);
        QVERIFY(alice.join(kMeetingChat, QStringLiteral("Bruno"), 15000));
        std::unique_ptr<DevRoom> bruno = brunoJoins();
        const QString brunoId = bruno->localParticipant()->identity();
        Room *room = alice.kit->room();
        QVERIFY(QTest::qWaitFor([&] { return room->remoteParticipant(brunoId) != nullptr; }, 5000));
        RemoteParticipant *seen = room->remoteParticipant(brunoId);
        CallParticipant tile(alice.kit.get(), seen, {}, alice.clock);
        QSignalSpy updates(seen, &Participant::metadataUpdated);
        const auto handShown = [&] {
            return alice.kit->raisedHands().contains(brunoId) && tile.handRaised();
        };
        const auto handHidden = [&] {
            return !alice.kit->raisedHands().contains(brunoId) && !tile.handRaised();
        };

        zeltest::wait(bruno->localParticipant()->setMetadata(handMetadata(true)));
        QTRY_VERIFY_WITH_TIMEOUT(handShown(), 5000);

        zeltest::wait(bruno->localParticipant()->setMetadata(metadata));
        if (kept) {
            QTRY_COMPARE_WITH_TIMEOUT(seen->metadata(), metadata, 5000);
            // Read as no metadata at all: the hand is down.
            QTRY_VERIFY_WITH_TIMEOUT(handHidden(), 5000);
            QVERIFY(log.mentions(QStringLiteral("json.decode error")));
        }
        // The next good metadata is followed.
        const QString lowered = handMetadata(false);
        zeltest::wait(bruno->localParticipant()->setMetadata(lowered));
        QTRY_COMPARE_WITH_TIMEOUT(seen->metadata(), lowered, 5000);
        QVERIFY(handHidden());
        bool arrived = false;
        for (const QList<QVariant> &update : std::as_const(updates))
            arrived = arrived || update.at(0).toString() == metadata;
        QCOMPARE(arrived, kept);
        zeltest::wait(bruno->localParticipant()->setMetadata(handMetadata(true)));
        QTRY_VERIFY_WITH_TIMEOUT(handShown(), 5000);
        QVERIFY(alice.kit->IsActiveCall());
        QCOMPARE(alice.kit->room()->remoteParticipants().size(), 1);

        zeltest::wait(bruno->dispose());
        zeltest::Outcome ended;
        auto leaving = zeltest::track(alice.kit->endCall(), &ended);
        QVERIFY(QTest::qWaitFor([&] { return ended.done; }, 10000));
    }
};

QTEST_MAIN(TstE2eHostileMetadata)
#include "tst_e2e_hostile_metadata.moc"
