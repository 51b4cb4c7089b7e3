// A scripted room for the agent features: remote procedure calls are
// recorded with their payload and time-out and bounded by a manual clock, and
// the room's events drive the controllers and the speaking tracker the way
// the call engine does.
#pragma once

#include "core/callkit/engine/speaking_tracker.h"
#include "core/callkit/engine/translate_controller.h"
#include "core/callkit/engine/voice_ai_controller.h"
#include "core/callkit/room/timed_await.h"
#include "fake_room.h"
#include "wait_task.h"

#include <QObject>

#include <memory>

namespace zeltest {

struct RpcCall
{
    QString destination;
    QString method;
    QString payload;
    qint64 timeoutMs = 0;
};

class AgentRoom : public zel::FakeRoom
{
public:
    explicit AgentRoom(zel::ManualClock &clock)
        : m_clock(clock)
    {}

    QList<RpcCall> rpcs;

    QCoro::Task<QString> performRpc(QString destination, QString method, QString payload,
                                    qint64 responseTimeoutMs) override
    {
        rpcs.append({destination, method, payload, responseTimeoutMs});
        bool timedOut = false;
        QString answer;
        try {
            auto asking = FakeRoom::performRpc(destination, method, payload, responseTimeoutMs);
            answer = co_await zel::awaitAtMost(m_clock, std::move(asking), responseTimeoutMs);
        } catch (const zel::AwaitTimeout &) {
            timedOut = true;
        }
        if (timedOut)
            throw zel::RoomRpcError(zel::RoomRpcError::Kind::Timeout, QStringLiteral("1502"),
                                    QStringLiteral("Response timeout"));
        co_return answer;
    }

    // Connects as "me" with nothing published.
    void join()
    {
        setLocalIdentity(QStringLiteral("me"), QStringLiteral("Me"));
        wait(connect(QStringLiteral("wss://rooms.example.test/rtc"), QStringLiteral("token"), {}));
    }

    // The room's main agent (kind agent, role "agent-main").
    zel::RemoteParticipant *addMainAgent(const QString &identity = QStringLiteral("agent-1"))
    {
        return addRemote(identity, zel::ParticipantKind::Agent,
                         {{QStringLiteral("role"), QStringLiteral("agent-main")}});
    }

    bool subscribed(const QString &identity, const QString &sid) const
    {
        const zel::Participant *p = participant(identity);
        const auto pub = p ? p->publication(sid) : nullptr;
        return pub && pub->subscriptionAllowed() && pub->track();
    }

private:
    zel::ManualClock &m_clock;
};

// The engine's part: the room's events reach the controllers and the tracker
// in the engine's order.
struct AgentFeatures
{
    zel::TranslateController translate;
    zel::VoiceAiController voiceAi;
    zel::SpeakingTracker speaking;
    std::shared_ptr<zel::RoomEventsListener> listener;

    AgentFeatures(AgentRoom &room, zel::Clock &clock)
        : translate([&room] { return &room; })
        , voiceAi([&room] { return &room; })
        , speaking([&room] { return &room; }, clock)
        , listener(room.createListener())
    {
        QObject::connect(listener.get(), &zel::RoomEventsListener::event, listener.get(),
                         [this](const zel::RoomEvent &e) { onEvent(e); });
    }

    void onEvent(const zel::RoomEvent &e)
    {
        using Type = zel::RoomEvent::Type;
        switch (e.type) {
        case Type::ParticipantConnected:
        case Type::ParticipantDisconnected:
        case Type::TrackPublished:
        case Type::TrackUnpublished:
            translate.alignSubscriptions();
            return;
        case Type::TrackSubscribed:
            translate.alignSubscriptions();
            speaking.onTrackSubscribed(e);
            return;
        case Type::TrackUnsubscribed:
            translate.alignSubscriptions();
            speaking.onTrackUnsubscribed(e);
            return;
        default:
            return;
        }
    }
};

} // namespace zeltest
