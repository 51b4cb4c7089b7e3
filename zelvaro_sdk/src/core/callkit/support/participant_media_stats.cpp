/*
 * Asks a remote participant's tracks for their receive statistics and turns the answers into
 * figures to show. sample() first collects the tracks, then queries them one after another, and
 * last derives the video bit rate from the bytes and time kept by the previous successful sample.
 * Because of that memory, a sampler should stay with one participant.
 */
#include "core/callkit/support/participant_media_stats.h"

#include "core/callkit/room/participant.h"
#include "utils/clock.h"

#include <memory>
#include <vector>

namespace zel {

std::optional<double> ParticipantMediaStats::lossOf(std::optional<qint64> lost,
                                                    std::optional<qint64> received)
{
    if (!lost || !received)
        return std::nullopt;
    const qint64 total = *lost + *received;
    // Avoids dividing by zero before any packet has come. With 5 lost and 95 received the result
    // is 5 / 100 × 100 = 5 percent.
    if (total <= 0)
        return std::nullopt;
    return double(*lost) / double(total) * 100.0;
}

std::optional<QString> ParticipantMediaStats::codecName(const std::optional<QString> &mimeType)
{
    if (!mimeType || mimeType->isEmpty())
        return std::nullopt;
    const qsizetype slash = mimeType->lastIndexOf(u'/');
    QString name = slash < 0 ? *mimeType : mimeType->mid(slash + 1);
    // A text such as "audio/" has nothing after the slash, and name[0] below needs at least one
    // character.
    if (name.isEmpty())
        return std::nullopt;
    name[0] = name[0].toUpper();
    return name;
}

ParticipantStatsSampler::ParticipantStatsSampler(Clock &clock)
    : m_clock(&clock)
{}

QCoro::Task<std::optional<ParticipantMediaStats>>
ParticipantStatsSampler::sample(const Participant &participant)
{
    // The tracks to ask, taken now: the participant may leave during the waits.
    std::vector<std::shared_ptr<RoomTrack>> audioTracks;
    for (const TrackPublicationPtr &publication : participant.audioTrackPublications()) {
        std::shared_ptr<RoomTrack> track = publication ? publication->track() : nullptr;
        // The shared pointer keeps the track alive through the waits below. A publication without
        // a track is skipped.
        if (track && !track->isLocal() && track->kind() == TrackKind::Audio)
            audioTracks.push_back(std::move(track));
    }
    std::vector<std::shared_ptr<RoomTrack>> videoTracks;
    for (const TrackPublicationPtr &publication : participant.videoTrackPublications()) {
        // Only video is filtered by mute; a muted audio track is still asked.
        if (!publication || publication->isMuted())
            continue;
        std::shared_ptr<RoomTrack> track = publication->track();
        if (track && !track->isLocal() && track->kind() == TrackKind::Video)
            videoTracks.push_back(std::move(track));
    }

    std::optional<AudioReceiverStats> audio;
    for (const auto &track : audioTracks) {
        audio = co_await track->audioReceiverStats();
        if (audio)
            break;
    }
    std::optional<VideoReceiverStats> video;
    for (const auto &track : videoTracks) {
        video = co_await track->videoReceiverStats();
        if (video)
            break;
    }
    if (!audio && !video)
        co_return std::nullopt;

    // Read after the waits, so the time lies close to the arrival of the byte count.
    const qint64 now = m_clock->monotonicMs();
    std::optional<qint64> bytes;
    if (video)
        bytes = video->bytesReceived;
    std::optional<double> bitrate;
    if (bytes && m_lastBytes && m_lastAt) {
        const qint64 elapsedMs = now - *m_lastAt;
        // A smaller count, as after a switch to another track, would give a negative rate, so none
        // is reported. Going from 100000 to 350000 bytes in 2000 ms gives 2000 kbit over 2 s, or
        // 1000 kbit/s.
        if (elapsedMs > 0 && *bytes >= *m_lastBytes)
            bitrate = double(*bytes - *m_lastBytes) * 8.0 / 1000.0 / (double(elapsedMs) / 1000.0);
    }
    // An audio-only sample stores no bytes here, so the next sample with video has no bit rate
    // either.
    m_lastBytes = bytes;
    m_lastAt = now;

    ParticipantMediaStats stats;
    if (audio) {
        stats.codec = ParticipantMediaStats::codecName(audio->codecMimeType);
        stats.jitterMs = audio->jitter * 1000.0;
        stats.lossPercent =
            ParticipantMediaStats::lossOf(audio->packetsLost, audio->packetsReceived);
    }
    if (video) {
        // The room reports 0 for a size it does not know yet (no frame decoded).
        if (video->frameWidth > 0)
            stats.frameWidth = video->frameWidth;
        if (video->frameHeight > 0)
            stats.frameHeight = video->frameHeight;
        stats.framesPerSecond = video->framesPerSecond;
    }
    stats.bitrateKbps = bitrate;
    co_return stats;
}

} // namespace zel
