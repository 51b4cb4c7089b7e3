/*
 * Holds the state and helpers a room test inherits: the server fixture, one signed client per
 * person, and one room for each. The test fills in the fixture and both clients first, since the
 * helpers dereference them unchecked. Joining then turns a client's RPC reply into a token, and
 * the token into a connected room, while failures and tokens collect in shared lists.
 */
#pragma once
// Two room clients of the dev server's room emulation, Alice and Bruno, with
// the one-to-one chat's room: what the room tests set up before each case.
#include "core/callkit/room/dev_room.h"
#include "dev_server_fixture.h"
#include "stderr_capture.h"
#include "wait_task.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace dev_room_pair {

class DevRoomPair
{
protected:
    using DevServerFixture = zeldev::DevServerFixture;
    using Json = zeldev::Json;
    using TestClient = zeldev::TestClient;
    using DevRoom = zel::DevRoom;
    using RoomError = zel::RoomError;
    using RoomOptions = zel::RoomOptions;
    using RoomConnectOptions = zel::RoomConnectOptions;

    // The one-to-one chat of Alice and Bruno, whose room the tests join.
    static inline const QString kActor = QStringLiteral("acme-p2p-1-2");

    QString url(const QString &query = {}) const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc") + query;
    }
    QString token(TestClient &client, const QString &actor = kActor)
    {
        const auto r = client.rpc(QStringLiteral("meet/token/create"),
                                  Json{{"accId", "ws-acme"}, {"actorId", actor.toStdString()}});
        const QString t = QString::fromStdString(r.json["result"]["token"].get<std::string>());
        // Kept in order of issue, so after joinBoth() Alice's token comes just before Bruno's.
        m_tokens << t;
        return t;
    }
    std::unique_ptr<DevRoom> makeRoom()
    {
        auto room = std::make_unique<DevRoom>(RoomOptions{}, m_fixture->tls());
        room->setSignalTimeoutMs(5000);
        // The hook holds this object, so the room must not report failures after it is gone.
        room->setFailureHook([this](const RoomError &e) { m_failures << e; });
        return room;
    }
    // Joins alice then bruno to the one-to-one chat's room.
    void joinBoth(RoomConnectOptions aliceOptions = {})
    {
        m_aliceRoom = makeRoom();
        m_brunoRoom = makeRoom();
        zeltest::wait(m_aliceRoom->connect(url(), token(*m_alice), aliceOptions));
        zeltest::wait(m_brunoRoom->connect(url(), token(*m_bruno), {}));
        // Waits only for Alice to see Bruno. A failed check returns from this helper alone, and
        // the calling test runs on unless it checks for that.
        QVERIFY(
            QTest::qWaitFor([&] { return m_aliceRoom->remoteParticipants().size() == 1; }, 5000));
    }
    Json control(const QString &path, const Json &body)
    {
        // Goes through Alice's client, whichever participant the request concerns.
        return m_alice->control(QStringLiteral("/_test/room/") + path, body).json;
    }
    Json roomState()
    {
        return control(QStringLiteral("state"), Json{{"room", kActor.toStdString()}});
    }
    // Valid only once the room exists, as after joinBoth().
    QString aliceId() const { return m_aliceRoom->localParticipant()->identity(); }
    QString brunoId() const { return m_brunoRoom->localParticipant()->identity(); }

    // Declared first and so destroyed last, after the clients and rooms that use it.
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<TestClient> m_bruno;
    std::unique_ptr<DevRoom> m_aliceRoom;
    std::unique_ptr<DevRoom> m_brunoRoom;
    QList<RoomError> m_failures;
    QStringList m_tokens;
    QByteArray m_requests;
    std::unique_ptr<StderrCapture> m_stderr;
};

} // namespace dev_room_pair
