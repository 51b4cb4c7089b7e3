/*
 * Meters the microphone through a queue of asynchronous steps that bring the attached visualiser
 * in line with the current state: the room's published microphone in a call, a capture opened here
 * on the preview. Starting, stopping, restarting and engine changes append steps, and
 * synchronize() reads the state when its turn comes, not when it was requested. Levels flow from
 * the visualiser through levelOf() and setLevel() to levelChanged. m_running changes at once while
 * the work waits, so synchronising steps check it again.
 */
#include "screens/meeting/devices/livekit_mic_level_source.h"

#include "app_localizations.h"
#include "core/callkit/call_kit_seam.h"
#include "core/callkit/media/audio_visualizer.h"
#include "core/callkit/media/hardware_service.h"
#include "core/callkit/media/media_stack_channel.h"
#include "core/callkit/room/room.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "zel_l10n.h"

#include <QPointer>

#include <cmath>

namespace zel {

namespace {
LocalMediaSource &mediaStack()
{
    static MediaStackChannel channel;
    return channel;
}

// Seeds the queue with a finished result, so the first step has nothing to wait for.
SharedResult<bool> completed()
{
    SharedResult<bool> done;
    done.setValue(true);
    return done;
}
} // namespace

// m_clock reads m_deps, which works because m_deps is declared before it; members are initialised
// in declaration order.
LiveKitMicLevelSource::LiveKitMicLevelSource(CallDeviceSurface surface, MicLevelDeps deps,
                                             QObject *parent)
    : QObject(parent)
    , m_surface(surface)
    , m_deps(std::move(deps))
    , m_clock(m_deps.clock ? *m_deps.clock : Clock::system())
    , m_tail(completed())
{
    if (!m_deps.engine)
        m_deps.engine = &CallKitSeam::instance();
    if (!m_deps.hardware)
        m_deps.hardware = &HardwareService::instance();
    if (!m_deps.media)
        m_deps.media = &mediaStack();
    if (!m_deps.reportError)
        m_deps.reportError = recordCallDeviceError;
}

LiveKitMicLevelSource::~LiveKitMicLevelSource()
{
    // A destructor cannot await the queue, so it tears down directly. Steps still waiting find the
    // source gone in enqueue() and are skipped.
    disconnect(m_engineChanges);
    detach();
    // A capture still held when the meter goes is released all the same.
    if (std::shared_ptr<LocalAudioTrack> owned = std::exchange(m_owned, nullptr))
        detached(owned->stop(), QStringLiteral("mic level"));
}

double LiveKitMicLevelSource::levelOf(const QList<double> &values)
{
    // Starting from 0 drops negative values, and NaN or infinity is ignored: {0.2, NaN, 1.4} gives
    // a top of 1.4 and returns 1.0.
    double top = 0;
    for (double v : values)
        if (std::isfinite(v) && v > top)
            top = v;
    return qBound(0.0, top, 1.0);
}

QCoro::Task<> LiveKitMicLevelSource::enqueue(Step step)
{
    QPointer<LiveKitMicLevelSource> self(this);
    // The tail is swapped before the first suspension, so order follows the calls: with A running,
    // B waits for A's result and C for B's.
    SharedResult<bool> previous = m_tail;
    SharedResult<bool> mine;
    m_tail = mine;
    co_await previous;
    if (self) {
        try {
            QCoro::Task<> running = step();
            co_await std::move(running);
        } catch (...) {
            // Steps handle their own failures; nothing else may stall the queue.
        }
    }
    // Set even when the step failed or the source is gone; otherwise each later step would wait
    // forever.
    mine.setValue(true);
}

QCoro::Task<> LiveKitMicLevelSource::start()
{
    if (m_running)
        co_return;
    m_running = true;
    if (m_surface == CallDeviceSurface::call && m_deps.engine) {
        m_engineChanges = connect(m_deps.engine, &CallKitSeam::changed, this, [this] {
            detached(enqueue([this] { return synchronize(); }), QStringLiteral("mic level"));
        });
    }
    QCoro::Task<> step = enqueue([this] { return synchronize(); });
    co_await std::move(step);
}

QCoro::Task<> LiveKitMicLevelSource::stop()
{
    if (!m_running)
        co_return;
    // Cleared before queueing, so a waiting synchronize() does nothing and a microphone still
    // being opened is stopped as soon as it arrives.
    m_running = false;
    disconnect(m_engineChanges);
    QCoro::Task<> step = enqueue([this] { return teardown(QStringLiteral("stop")); });
    co_await std::move(step);
}

QCoro::Task<> LiveKitMicLevelSource::restart()
{
    if (!m_running)
        co_return;
    // Both steps are queued before either is awaited, so no other step can slip between closing
    // the old capture and opening the new one. In a call no capture is owned, and synchronizing
    // alone picks up a changed track.
    QCoro::Task<> teardownStep =
        m_surface == CallDeviceSurface::preview
            ? enqueue([this] { return teardown(QStringLiteral("restart")); })
            : idle();
    QCoro::Task<> syncStep = enqueue([this] { return synchronize(); });
    co_await std::move(teardownStep);
    co_await std::move(syncStep);
}

QCoro::Task<> LiveKitMicLevelSource::synchronize()
{
    if (!m_running)
        co_return;
    QPointer<LiveKitMicLevelSource> self(this);
    try {
        if (m_surface == CallDeviceSurface::call)
            co_await synchronizeCall();
        else
            co_await synchronizePreview();
    } catch (...) {
        if (!self)
            co_return;
        // m_running stays set after a failure, so restart() or, in a call, an engine change tries
        // again.
        setStatus(ZelL10n::current().devicesLevelUnavailable());
        setLevel(0.0);
        report(std::current_exception(),
               {{QStringLiteral("surface"), callDeviceSurfaceName(m_surface)}});
    }
}

QCoro::Task<> LiveKitMicLevelSource::synchronizeCall()
{
    Room *room = m_deps.room ? m_deps.room() : nullptr;
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    TrackPublicationPtr publication;
    if (local) {
        for (const TrackPublicationPtr &p : local->audioTrackPublications()) {
            if (p->source() == TrackSource::Microphone) {
                publication = p;
                break;
            }
        }
    }
    const AppLocalizations &t = ZelL10n::current();
    const std::shared_ptr<RoomTrack> track = publication ? publication->track() : nullptr;
    if (!track)
        setStatus(t.devicesMicTestOff());
    else if (publication->isMuted())
        setStatus(t.devicesMicTestMuted());
    else
        setStatus(std::nullopt);
    // Compared by track, so muting or unmuting the same one keeps its visualiser.
    if (track != m_attached)
        attach(track, track ? AudioVisualizer::forPublication(publication, m_clock) : nullptr);
    // Muting does not detach, so the last level would otherwise stay on display.
    if (!publication || publication->isMuted())
        setLevel(0.0);
    co_return;
}

QCoro::Task<> LiveKitMicLevelSource::synchronizePreview()
{
    QPointer<LiveKitMicLevelSource> self(this);
    if (!m_owned) {
        const std::optional<MediaDevice> input = m_deps.hardware->selectedAudioInput();
        RoomOptions::AudioCapture options;
        options.noiseSuppression = true;
        options.echoCancellation = true;
        options.autoGainControl = true;
        options.typingNoiseDetection = true;
        options.highPassFilter = false;
        QCoro::Task<std::shared_ptr<LocalAudioTrack>> opening =
            m_deps.media->openMicrophone(input ? input->deviceId : QString(), options);
        std::shared_ptr<LocalAudioTrack> track = co_await std::move(opening);
        // The new track is not in m_owned yet, so no teardown could find it; it must be stopped
        // here.
        if (!self || !m_running) {
            if (track)
                co_await track->stop();
            co_return;
        }
        m_owned = std::move(track);
    }
    setStatus(std::nullopt);
    if (m_owned != m_attached)
        attach(m_owned, AudioVisualizer::forLocalTrack(m_owned, m_clock));
}

void LiveKitMicLevelSource::attach(std::shared_ptr<void> track,
                                   std::unique_ptr<AudioVisualizer> visualizer)
{
    detach();
    m_attached = std::move(track);
    if (!m_attached || !visualizer)
        return;
    m_visualizer = std::move(visualizer);
    // Connected before start() so that no early level is missed.
    m_visualizerEvents =
        connect(m_visualizer.get(), &AudioVisualizer::levels, this,
                [this](const QList<double> &values) { setLevel(levelOf(values)); });
    m_visualizer->start();
}

void LiveKitMicLevelSource::detach()
{
    // Moved out first, so m_visualizer is already empty when setLevel() notifies listeners.
    std::unique_ptr<AudioVisualizer> visualizer = std::move(m_visualizer);
    m_attached.reset();
    setLevel(0.0);
    // Cut before stopping, so a late value cannot overwrite the zero.
    disconnect(m_visualizerEvents);
    if (visualizer) {
        visualizer->stop();
        visualizer->dispose();
    }
}

QCoro::Task<> LiveKitMicLevelSource::teardown(QString stage)
{
    QPointer<LiveKitMicLevelSource> self(this);
    try {
        detach();
        // Emptying m_owned before the wait keeps the destructor from stopping the same track
        // again.
        if (std::shared_ptr<LocalAudioTrack> owned = std::exchange(m_owned, nullptr))
            co_await owned->stop();
    } catch (...) {
        if (!self)
            co_return;
        report(std::current_exception(),
               {{QStringLiteral("surface"), callDeviceSurfaceName(m_surface)},
                {QStringLiteral("stage"), stage}});
    }
}

void LiveKitMicLevelSource::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged(level);
}

void LiveKitMicLevelSource::setStatus(std::optional<QString> status)
{
    // Repeated synchronizing often yields the same text; listeners hear of real changes only.
    if (status == m_status)
        return;
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

void LiveKitMicLevelSource::report(const std::exception_ptr &error,
                                   ZelEventParameters context) const
{
    m_deps.reportError(error, context);
}

} // namespace zel
