/*
 * Polls one audio track's amplitude on a repeating timer and emits it as a row of meter bands.
 * Each period re-arms the timer and, unless a read is still running, starts tick(), which awaits
 * the reader, converts the amplitude to a decibel-based level and spreads it over the bands. A
 * non-zero m_timer means running, and m_reading keeps reads from overlapping.
 */
#include "core/callkit/media/audio_visualizer.h"

#include "core/callkit/room/track_publication.h"
#include "utils/detached.h"

#include <QPointer>

#include <cmath>

namespace zel {

namespace {
QCoro::Task<double> localLevel(std::shared_ptr<LocalAudioTrack> track)
{
    const AudioCaptureStats stats = co_await track->stats();
    co_return stats.level;
}

// Holds the publication weakly between reads, so a visualizer does not keep it alive; one that is
// gone, has no track or is muted reads as 0.
QCoro::Task<double> publicationLevel(std::weak_ptr<TrackPublication> held)
{
    const std::shared_ptr<TrackPublication> publication = held.lock();
    const std::shared_ptr<RoomTrack> track = publication ? publication->track() : nullptr;
    if (!track || publication->isMuted())
        co_return 0.0;
    auto reading = track->senderStats();
    const std::optional<AudioSenderStats> stats = co_await std::move(reading);
    co_return stats ? stats->audioLevel : 0.0;
}
} // namespace

AudioVisualizer::AudioVisualizer(LevelReader reader, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_clock(clock)
{}

AudioVisualizer::~AudioVisualizer()
{
    stop();
}

std::unique_ptr<AudioVisualizer>
AudioVisualizer::forLocalTrack(std::shared_ptr<LocalAudioTrack> track, Clock &clock)
{
    // The reader is a plain lambda calling a coroutine that takes the track by value, so a read in
    // progress owns its track even if the visualizer and this lambda are destroyed.
    return std::make_unique<AudioVisualizer>([track] { return localLevel(track); }, clock);
}

std::unique_ptr<AudioVisualizer>
AudioVisualizer::forPublication(std::shared_ptr<TrackPublication> publication, Clock &clock)
{
    std::weak_ptr<TrackPublication> held = publication;
    return std::make_unique<AudioVisualizer>([held] { return publicationLevel(held); }, clock);
}

void AudioVisualizer::start()
{
    if (m_disposed || m_timer)
        return;
    schedule();
}

void AudioVisualizer::stop()
{
    // The id is zeroed before the cancel. A read already under way is not cancelled, but tick()
    // sees the zero and emits nothing.
    if (m_timer)
        m_clock.cancelTimer(std::exchange(m_timer, 0));
}

void AudioVisualizer::dispose()
{
    m_disposed = true;
    stop();
}

double AudioVisualizer::meterLevelOf(double amplitude)
{
    if (!std::isfinite(amplitude) || amplitude <= 0)
        return 0;
    // With the floor at -60, an amplitude of 0.1 is -20 dB and gives (-20 + 60) / 60 = 0.67; 0.001
    // is -60 dB and gives 0. Amplitudes above 1 are held at 1.
    const double dbfs = 20.0 * std::log10(amplitude);
    return qBound(0.0, (dbfs - kFloorDbfs) / -kFloorDbfs, 1.0);
}

QList<double> AudioVisualizer::bandsOf(double level)
{
    if (!std::isfinite(level))
        level = 0;
    level = qBound(0.0, level, 1.0);
    QList<double> out;
    const int middle = kBands / 2;
    for (int i = 0; i < kBands; ++i) {
        // With 7 bands the middle is index 3 and the factors run 0.55, 0.70, 0.85, 1, 0.85, 0.70,
        // 0.55, so a level of 0.8 peaks at 0.8 and ends at 0.44.
        const double falloff = 1.0 - 0.15 * std::abs(i - middle);
        out << level * falloff;
    }
    return out;
}

void AudioVisualizer::schedule()
{
    m_timer = m_clock.startTimer(kPeriodMs, [this] {
        m_timer = 0;
        // Re-armed before the read starts, so m_timer is already set when tick() checks it, even
        // if the reader answers at once.
        schedule();
        // A read still running from the last period keeps its turn.
        if (!m_reading)
            detached(tick(), QStringLiteral("audio visualiser"));
    });
}

QCoro::Task<> AudioVisualizer::tick()
{
    QPointer<AudioVisualizer> self(this);
    m_reading = true;
    double amplitude = 0;
    bool read = false;
    try {
        amplitude = co_await m_reader();
        read = true;
    } catch (const std::exception &) {
        // A capture that went away shows nothing for this period.
    }
    if (!self)
        co_return;
    // Reached after a failed read too; otherwise one failure would block every later period.
    m_reading = false;
    if (read && m_timer)
        Q_EMIT levels(bandsOf(meterLevelOf(amplitude)));
}

} // namespace zel
