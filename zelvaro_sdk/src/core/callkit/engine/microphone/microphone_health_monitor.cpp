/*
 * Samples the local microphone on a timer and counts the samples in a row in which it is on but
 * sends nothing. Each tick arms the next one and then runs sample detached; sample resets, raises
 * or keeps the count, and report passes it to telemetry once the limit is reached. The count and
 * the last byte total are compared across samples, and stop clears both along with the timer.
 */
#include "core/callkit/engine/microphone/microphone_health_monitor.h"

#include "core/analytics/call/call_telemetry_session.h"
#include "core/callkit/room/room.h"
#include "utils/detached.h"

namespace zel {

MicrophoneHealthMonitor::MicrophoneHealthMonitor(Clock &clock, Sources sources)
    : m_clock(clock)
    , m_sources(std::move(sources))
{}

MicrophoneHealthMonitor::~MicrophoneHealthMonitor()
{
    if (m_timer)
        m_clock.cancelTimer(m_timer);
}

void MicrophoneHealthMonitor::start()
{
    if (m_timer)
        m_clock.cancelTimer(m_timer);
    m_timer = 0;
    arm();
}

void MicrophoneHealthMonitor::stop()
{
    if (m_timer)
        m_clock.cancelTimer(m_timer);
    m_timer = 0;
    reset();
}

void MicrophoneHealthMonitor::arm()
{
    // The callback clears the spent id and arms again before sampling, so a slow statistics read
    // does not stretch the period.
    m_timer = m_clock.startTimer(kSampleEveryMs, [this] {
        m_timer = 0;
        arm();
        detached(sample(), QStringLiteral("microphone_health"));
    });
}

void MicrophoneHealthMonitor::reset()
{
    m_lastBytes.reset();
    m_stagnant = 0;
}

void MicrophoneHealthMonitor::report(const QString &reason, std::optional<qint64> bytes,
                                     std::optional<qint64> packets)
{
    // The sixth stagnant sample reports, and so do those after it. With stuck bytes the first
    // reading is only a baseline, so it takes seven samples, about 70 s.
    if (m_stagnant < kStagnantLimit)
        return;
    if (const auto telemetry = m_sources.telemetry())
        detached(telemetry->silentMicDetected(reason, m_stagnant, bytes, packets),
                 QStringLiteral("silent_microphone"));
}

QCoro::Task<> MicrophoneHealthMonitor::sample()
{
    Room *room = m_sources.room();
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    // A microphone that is off, or a room that is not connected, is no silence; the count starts
    // afresh.
    if (m_sources.ended() || !local || !local->isMicrophoneEnabled() ||
        room->connectionState() != RoomConnectionState::Connected) {
        reset();
        co_return;
    }
    TrackPublicationPtr publication;
    for (const auto &candidate : local->audioTrackPublications()) {
        if (candidate->source() == TrackSource::Microphone) {
            publication = candidate;
            break;
        }
    }
    const auto track = publication ? publication->track() : nullptr;
    if (!publication || !track || !track->isActive()) {
        ++m_stagnant;
        report(!publication ? QStringLiteral("publication_missing")
               : !track     ? QStringLiteral("track_missing")
                            : QStringLiteral("track_inactive"));
        co_return;
    }
    std::optional<AudioSenderStats> stats;
    try {
        auto reading = track->senderStats();
        stats = co_await std::move(reading);
    } catch (...) {
        // A sample whose statistics cannot be read is skipped.
        co_return;
    }
    // The call may have ended while the statistics were read.
    if (m_sources.ended()) {
        reset();
        co_return;
    }
    // Missing statistics count as stagnant. Totals of 1000, 1000 and 900 give counts 0, 1 and 2;
    // 901 then gives 0, because each total is compared with the one just before it.
    if (!stats) {
        ++m_stagnant;
    } else if (!m_lastBytes) {
        m_stagnant = 0;
    } else if (stats->bytesSent <= *m_lastBytes) {
        ++m_stagnant;
    } else {
        m_stagnant = 0;
    }
    // Without statistics this is cleared, so the next readable total is a baseline again and
    // resets the count.
    m_lastBytes = stats ? std::optional<qint64>(stats->bytesSent) : std::nullopt;
    report(QStringLiteral("rtp_bytes_not_progressing"),
           stats ? std::optional<qint64>(stats->bytesSent) : std::nullopt,
           stats ? std::optional<qint64>(stats->packetsSent) : std::nullopt);
}

} // namespace zel
