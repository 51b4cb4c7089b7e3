#pragma once

#include "core/callkit/media/media_device.h"
#include "core/plugin_event_stream.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace zel {

// The local media devices: the media stack's list by kind, its changes, and
// the audio input, audio output and camera chosen for new captures.
class HardwareService : public QObject
{
    Q_OBJECT
public:
    explicit HardwareService(QObject *parent = nullptr);
    ~HardwareService() override;
    static HardwareService &instance();

    // Reads the list afresh; fails (RoomError) when the media stack cannot
    // answer, keeping the last list.
    QCoro::Task<QList<MediaDevice>> enumerateDevices();
    // The last list read, every kind, each kind's system default first.
    QList<MediaDevice> devices() const { return m_devices; }
    QList<MediaDevice> devicesOfKind(const QString &kind) const;

    // None until chosen.
    std::optional<MediaDevice> selectedAudioInput() const { return m_audioInput; }
    std::optional<MediaDevice> selectedAudioOutput() const { return m_audioOutput; }
    std::optional<MediaDevice> selectedVideoInput() const { return m_videoInput; }
    void selectAudioInput(const MediaDevice &device);
    void selectAudioOutput(const MediaDevice &device);
    void selectVideoInput(const MediaDevice &device);

    // The media stack's change reports are listened to while anyone
    // subscribes, on the engine bound when listening began; a subscriber
    // that comes after that engine went listens on the one bound now.
    void subscribe();
    void unsubscribe();
    bool isListening() const { return m_changes.isListening(); }

Q_SIGNALS:
    // The media stack reported a changed list; `devices()` holds the new one.
    void devicesChanged();
    void selectionChanged();

private:
    QCoro::Task<> refreshAfterChange();

    QList<MediaDevice> m_devices;
    std::optional<MediaDevice> m_audioInput;
    std::optional<MediaDevice> m_audioOutput;
    std::optional<MediaDevice> m_videoInput;
    int m_subscribers = 0;
    PluginEventStream m_changes;
};

} // namespace zel
