#pragma once

#include "core/callkit/room/room.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <functional>
#include <memory>

namespace zel {

class AudioActivityProbe;

// Marks the speakers of translated audio as speaking: every subscribed
// translated track of an agent is polled for its level, and the speaker its
// name gives speaks while that level is heard.
class SpeakingTracker
{
public:
    static constexpr qint64 kPollMs = 250;
    static constexpr qint64 kHangMs = 600;
    static constexpr double kThreshold = 0.02;

    SpeakingTracker(std::function<Room *()> room, Clock &clock);
    ~SpeakingTracker();
    SpeakingTracker(const SpeakingTracker &) = delete;
    SpeakingTracker &operator=(const SpeakingTracker &) = delete;

    void onTrackSubscribed(const RoomEvent &event);
    void onTrackUnsubscribed(const RoomEvent &event);
    // Stops everything and clears every speaking flag it set.
    void reset();

    // The identities it marks as speaking now.
    QList<QString> speakingIdentities() const { return m_speaking.keys(); }
    int probeCount() const { return int(m_probes.size()); }

private:
    using ProbePtr = std::shared_ptr<AudioActivityProbe>;

    void startPolling(const ProbePtr &probe);
    void tick(const QString &sid, const std::weak_ptr<AudioActivityProbe> &weak);
    static QCoro::Task<> poll(ProbePtr probe, SpeakingTracker *tracker);
    void applyLevel(const ProbePtr &probe, double level);
    void dispose(AudioActivityProbe &probe);
    // The probe's track is gone from the current room: it stops.
    bool isStale(const AudioActivityProbe &probe) const;
    void drop(const QString &sid);
    void recompute(const QString &identity);
    Participant *findParticipant(const QString &identity) const;

    std::function<Room *()> m_room;
    Clock &m_clock;
    QHash<QString, ProbePtr> m_probes; // by publication id
    QHash<QString, bool> m_speaking;   // identities marked speaking
};

} // namespace zel
