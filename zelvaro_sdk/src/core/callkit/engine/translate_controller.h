#pragma once

#include "core/callkit/room/room.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace zel {

// The time the room's main agent has to answer a request.
inline constexpr qint64 kAgentRpcTimeoutMs = 15'000;

// What a translated track's name tells: whose speech, in which language.
struct TranslateTrackInfo
{
    QString speakerIdentity;
    QString language;
    bool operator==(const TranslateTrackInfo &) const = default;
};

// "agent|translate|<speaker identity>|<not read>|<language>[|...]": the
// speaker and the language of such a name; none for any other name.
std::optional<TranslateTrackInfo> parseTranslateTrackName(const QString &name);

// A translated track is one whose name says so and whose publisher the server
// made an agent; a name alone proves nothing, since publishers choose names.
std::optional<TranslateTrackInfo> translatedTrackOf(const Participant &publisher,
                                                    const TrackPublication &publication);

// The first remote participant of the agent kind whose "role" is "agent-main".
RemoteParticipant *findMainAgent(const Room &room);

// Sends one request to the main agent with the agents' time-out: none once it
// is answered, else the failure's text.
QCoro::Task<std::optional<QString>> askAgent(LocalParticipant &local, const RemoteParticipant &agent,
                                             QString method, QString payload = {});

// Live translation through the room's main agent: with a language on, the
// translated tracks of that language are heard in place of their speakers'
// microphones. Lives as long as the engine and acts on its current room.
class TranslateController : public QObject
{
    Q_OBJECT
public:
    explicit TranslateController(std::function<Room *()> room, QObject *parent = nullptr);

    // The language code being heard; empty while translation is off.
    QString language() const { return m_language; }
    bool isActive() const { return !m_language.isEmpty(); }

    // Asks the main agent for that language; the language changes only on
    // its answer. Never throws.
    QCoro::Task<> start(QString language);
    // Tells the agent (when it is there) and turns translation off in any case.
    QCoro::Task<> stop();
    // Forgets the language without contacting the agent (a new call).
    void reset();
    // Brings the room's audio subscriptions in line with the language.
    void alignSubscriptions();

Q_SIGNALS:
    void changed();

private:
    void alignOnce(Room &room);
    // Subscribes or unsubscribes unless the same request is already on its way.
    void requestSubscription(Room &room, const TrackPublicationPtr &publication, bool subscribe);

    std::function<Room *()> m_room;
    QString m_language;
    // Re-entry from the room's events while aligning runs the pass again.
    bool m_aligning = false;
    bool m_alignAgain = false;
    // Requests on their way, by publication id, in the room they were made in.
    QPointer<Room> m_requestsRoom;
    QHash<QString, bool> m_requests;
};

} // namespace zel
