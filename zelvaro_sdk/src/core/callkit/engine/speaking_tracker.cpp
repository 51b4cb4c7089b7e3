/*
 * Marks participants as speaking from the sound level of translated tracks published on their
 * behalf. A subscription creates a probe, which tick polls on a timer; poll derives a level from
 * the receiver statistics and applyLevel turns it into the probe's speaking flag. recompute then
 * combines the probes of one speaker and passes on changes only. m_probes is keyed by track sid
 * and m_speaking by speaker identity, and disposing a probe silences its timers and any poll still
 * waiting.
 */
#include "core/callkit/engine/speaking_tracker.h"

#include "core/callkit/engine/translate_controller.h"
#include "utils/detached.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zel {

// One subscribed translated audio track, polled for the level of what it
// carries, with a hang time before its speaker stops speaking.
class AudioActivityProbe
{
public:
    std::shared_ptr<RoomTrack> track;
    QString sid;
    QString publisher;
    QString identity; // the speaker the track's name gives
    QPointer<Room> room;
    Clock::TimerId pollTimer = 0;
    Clock::TimerId hangTimer = 0;
    bool speaking = false;
    double lastEnergy = 0;
    double lastDuration = 0;
    bool disposed = false;
};

SpeakingTracker::SpeakingTracker(std::function<Room *()> room, Clock &clock)
    : m_room(std::move(room))
    , m_clock(clock)
{}

SpeakingTracker::~SpeakingTracker()
{
    for (const ProbePtr &probe : std::as_const(m_probes))
        dispose(*probe);
}

void SpeakingTracker::onTrackSubscribed(const RoomEvent &event)
{
    if (event.kind != TrackKind::Audio)
        return;
    Room *room = m_room ? m_room() : nullptr;
    RemoteParticipant *publisher = room ? room->remoteParticipant(event.identity) : nullptr;
    const TrackPublicationPtr pub = publisher ? publisher->publication(event.sid) : nullptr;
    const std::shared_ptr<RoomTrack> track = pub ? pub->track() : nullptr;
    if (!track || track->isLocal() || track->kind() != TrackKind::Audio)
        return;
    // Only an agent's translated track speaks for somebody else.
    const auto info = translatedTrackOf(*publisher, *pub);
    if (!info || info->speakerIdentity.isEmpty())
        return;
    // A repeated sid replaces the probe. The old speaker is recomputed because the new track may
    // name somebody else.
    if (const ProbePtr old = m_probes.take(event.sid)) {
        dispose(*old);
        recompute(old->identity);
    }
    auto probe = std::make_shared<AudioActivityProbe>();
    probe->track = track;
    probe->sid = event.sid;
    // Kept apart from the speaker's identity because isStale looks the publication up under its
    // publisher.
    probe->publisher = publisher->identity();
    probe->identity = info->speakerIdentity;
    probe->room = room;
    m_probes.insert(event.sid, probe);
    startPolling(probe);
}

void SpeakingTracker::onTrackUnsubscribed(const RoomEvent &event)
{
    // Only translated tracks have probes.
    drop(event.sid);
}

void SpeakingTracker::reset()
{
    const auto probes = std::exchange(m_probes, {});
    for (const ProbePtr &probe : probes)
        dispose(*probe);
    // Emptied before the calls below, so whatever setSpeaking sets off finds no probes or speakers
    // left.
    const auto identities = std::exchange(m_speaking, {});
    for (auto it = identities.begin(); it != identities.end(); ++it)
        if (Participant *p = findParticipant(it.key()))
            p->setSpeaking(false);
}

void SpeakingTracker::startPolling(const ProbePtr &probe)
{
    if (probe->pollTimer || probe->disposed)
        return;
    // A weak reference, so the timer does not keep a dropped probe alive.
    std::weak_ptr<AudioActivityProbe> weak = probe;
    const QString sid = probe->sid;
    probe->pollTimer = m_clock.startTimer(kPollMs, [this, sid, weak] { tick(sid, weak); });
}

void SpeakingTracker::tick(const QString &sid, const std::weak_ptr<AudioActivityProbe> &weak)
{
    const ProbePtr probe = weak.lock();
    if (!probe || probe->disposed)
        return;
    probe->pollTimer = 0;
    // Catches a probe whose room or track was replaced without an unsubscribe event.
    if (isStale(*probe)) {
        drop(sid);
        return;
    }
    startPolling(probe); // periodic: the next tick does not wait for this poll
    detached(poll(probe, this), QStringLiteral("speaking_probe"));
}

// Shares ownership of the probe, so its disposed flag can still be read after the tracker's
// destructor has set it.
QCoro::Task<> SpeakingTracker::poll(ProbePtr probe, SpeakingTracker *tracker)
{
    if (probe->disposed)
        co_return;
    std::optional<AudioReceiverStats> stats;
    try {
        auto asking = probe->track->audioReceiverStats();
        stats = co_await std::move(asking);
    } catch (...) {
        co_return; // tried again on the next tick
    }
    // A disposed probe's tracker may be gone: nothing of it is touched.
    if (probe->disposed || !stats)
        co_return;
    // The statistics are running totals, so the differences cover the time since the last
    // successful poll. Energy over duration is a mean square, and its root is the level: 0.005
    // more energy over 0.5 s gives sqrt(0.01) = 0.1. The first poll compares with zero.
    const double dE = stats->totalAudioEnergy - probe->lastEnergy;
    const double dT = stats->totalSamplesDuration - probe->lastDuration;
    probe->lastEnergy = stats->totalAudioEnergy;
    probe->lastDuration = stats->totalSamplesDuration;
    double level = 0;
    // Without new duration, or when the energy total fell, the level stays 0; this avoids a
    // division by zero and the root of a negative number.
    if (dT > 0 && dE >= 0)
        level = std::clamp(std::sqrt(dE / dT), 0.0, 1.0);
    tracker->applyLevel(probe, level);
}

void SpeakingTracker::applyLevel(const ProbePtr &probe, double level)
{
    // Reaching the threshold also ends a running hang, so a short pause does not interrupt the
    // speaking state.
    if (level >= kThreshold) {
        if (probe->hangTimer) {
            m_clock.cancelTimer(probe->hangTimer);
            probe->hangTimer = 0;
        }
        if (!probe->speaking) {
            probe->speaking = true;
            recompute(probe->identity);
        }
        return;
    }
    // The hang counts from the first quiet poll. Restarting it on later quiet polls could keep
    // pushing the end back.
    if (!probe->speaking || probe->hangTimer)
        return;
    std::weak_ptr<AudioActivityProbe> weak = probe;
    probe->hangTimer = m_clock.startTimer(kHangMs, [this, weak] {
        const ProbePtr p = weak.lock();
        if (!p || p->disposed)
            return;
        p->hangTimer = 0;
        if (p->speaking) {
            p->speaking = false;
            recompute(p->identity);
        }
    });
}

void SpeakingTracker::dispose(AudioActivityProbe &probe)
{
    // Cancelling timers cannot stop a poll that is waiting for statistics; this flag makes it
    // return before touching the tracker.
    probe.disposed = true;
    if (probe.pollTimer)
        m_clock.cancelTimer(std::exchange(probe.pollTimer, 0));
    if (probe.hangTimer)
        m_clock.cancelTimer(std::exchange(probe.hangTimer, 0));
}

bool SpeakingTracker::isStale(const AudioActivityProbe &probe) const
{
    Room *room = m_room ? m_room() : nullptr;
    // The QPointer becomes null when its room is destroyed, so a new room at the same address is
    // not mistaken for it. Past this check room is not null, as it equals a non-null pointer.
    if (!probe.room || probe.room != room)
        return true;
    const RemoteParticipant *publisher = room->remoteParticipant(probe.publisher);
    const TrackPublicationPtr pub = publisher ? publisher->publication(probe.sid) : nullptr;
    return !pub || pub->track() != probe.track;
}

void SpeakingTracker::drop(const QString &sid)
{
    const ProbePtr probe = m_probes.take(sid);
    if (!probe)
        return;
    // The probe has already left m_probes, so recompute sees only the speaker's other tracks.
    dispose(*probe);
    recompute(probe->identity);
}

void SpeakingTracker::recompute(const QString &identity)
{
    // One speaking probe is enough. If one of a speaker's two probes goes quiet while the other
    // speaks, the result stays true, m_speaking already has the identity, and setSpeaking is not
    // called.
    bool speaking = false;
    for (const ProbePtr &probe : std::as_const(m_probes))
        speaking = speaking || (probe->identity == identity && probe->speaking);
    if (speaking == m_speaking.contains(identity))
        return;
    if (Participant *p = findParticipant(identity))
        p->setSpeaking(speaking);
    if (speaking)
        m_speaking.insert(identity, true);
    else
        m_speaking.remove(identity);
}

Participant *SpeakingTracker::findParticipant(const QString &identity) const
{
    Room *room = m_room ? m_room() : nullptr;
    return room ? room->participant(identity) : nullptr;
}

} // namespace zel
