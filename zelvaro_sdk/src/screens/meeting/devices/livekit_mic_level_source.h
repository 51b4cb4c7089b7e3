#pragma once

#include "core/analytics/zel_event.h"
#include "core/callkit/room/local_media.h"
#include "screens/meeting/devices/call_device.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class AudioVisualizer;
class CallKitSeam;
class Clock;
class HardwareService;
class LocalParticipant;
class Room;

// What the meter works with; empty members use the process-wide ones.
struct MicLevelDeps
{
    // The running call's room (surface call).
    std::function<Room *()> room;
    // Tells when the call changed (surface call); the installed engine when null.
    CallKitSeam *engine = nullptr;
    // The microphone chosen for the preview (surface preview).
    HardwareService *hardware = nullptr;
    // Opens the preview's capture (surface preview); the media stack when null.
    LocalMediaSource *media = nullptr;
    Clock *clock = nullptr;
    std::function<void(const std::exception_ptr &error, const ZelEventParameters &context)>
        reportError;
};

// The microphone's level (0..1) and a status text while the device picker is
// open. In a call it meters the published microphone and owns no track; on
// the preview it owns one capture track of the chosen microphone. Its steps
// run one at a time in the order they were asked for.
class LiveKitMicLevelSource : public QObject
{
    Q_OBJECT
public:
    explicit LiveKitMicLevelSource(CallDeviceSurface surface, MicLevelDeps deps = {},
                                   QObject *parent = nullptr);
    ~LiveKitMicLevelSource() override;

    QCoro::Task<> start();
    QCoro::Task<> stop();
    // After another microphone was chosen.
    QCoro::Task<> restart();

    CallDeviceSurface surface() const { return m_surface; }
    double level() const { return m_level; }
    // None while the meter works.
    std::optional<QString> status() const { return m_status; }
    bool isRunning() const { return m_running; }
    std::shared_ptr<LocalAudioTrack> ownedTrack() const { return m_owned; }
    bool isAttached() const { return m_attached != nullptr; }

    // The largest value of a visualiser event, clamped to 0..1 (0 without any).
    static double levelOf(const QList<double> &values);
    static QCoro::Task<> idle() { co_return; }

Q_SIGNALS:
    void levelChanged(double level);
    void statusChanged();

private:
    using Step = std::function<QCoro::Task<>()>;
    QCoro::Task<> enqueue(Step step);
    QCoro::Task<> synchronize();
    QCoro::Task<> synchronizeCall();
    QCoro::Task<> synchronizePreview();
    QCoro::Task<> teardown(QString stage);
    void attach(std::shared_ptr<void> track, std::unique_ptr<AudioVisualizer> visualizer);
    void detach();
    void setLevel(double level);
    void setStatus(std::optional<QString> status);
    void report(const std::exception_ptr &error, ZelEventParameters context) const;

    CallDeviceSurface m_surface;
    MicLevelDeps m_deps;
    Clock &m_clock;
    double m_level = 0.0;
    std::optional<QString> m_status;
    std::unique_ptr<AudioVisualizer> m_visualizer;
    QMetaObject::Connection m_visualizerEvents;
    std::shared_ptr<void> m_attached;
    std::shared_ptr<LocalAudioTrack> m_owned;
    bool m_running = false;
    QMetaObject::Connection m_engineChanges;
    SharedResult<bool> m_tail;
};

} // namespace zel
