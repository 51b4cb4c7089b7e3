#pragma once

#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QMediaDevices;

namespace engine {
class TextureRegistrar;
class BinaryMessenger;
} // namespace engine

namespace zel::media {
struct CaptureRequest;
} // namespace zel::media

namespace zel_plugins {

class ScreenCapture;

// The local devices behind the media stack's channel. QtMultimedia lists the
// machine's devices and reports their changes; microphones and cameras are
// captured by the call media component (call_media/local_capture.h), the
// device layer a call's captures use, so what the preview shows and meters
// is what a call would send:
//   "devices.list"        → [{deviceId, label, kind}], kinds "audioinput",
//                           "videoinput", "audiooutput", each kind's system
//                           default first
//   "microphone.start"    {deviceId, processing flags} → {captureId, deviceId};
//                           the capture only meters (nobody hears it), so
//                           no voice processing runs on it
//   "microphone.stats"    {captureId} → {bytes, level (the newest buffer's
//                           loudest sample, 0..1), active}
//   "microphone.stop"     {captureId} → null
//   "camera.start"        {deviceId, width, height, fps, frontCamera}
//                           → {captureId, textureId, deviceId}
//   "camera.switch"       {captureId, deviceId} → {deviceId}
//   "camera.stop"         {captureId} → null
//   "screen.start"        {sourceId, width, height, fps}
//                           → {captureId, textureId, sourceId}
//   "screen.stop"         {captureId} → null
// With the call media component's test devices (ZEL_MEDIA_TEST_DEVICES, in
// tests only) the list is theirs, and two test controls take one away and
// bring it back, each reported as a change:
//   "devices.testUnplug"  {deviceId} → bool (whether it was there)
//   "devices.testStall"   {deviceId, stalled} → bool (whether it changed): a
//                         capture on it stops delivering samples, or resumes
//   "devices.testPlug"    {deviceId} → bool (whether it was gone)
// An empty device identifier means the system default. Errors: "noDevice"
// (nothing to open), "noSource" (a desktop source that is not there),
// "captureFailed" (the device refused; the message is the media framework's
// reason), "noCapture" (an unknown or ended capture). Changes of the device list are reported on
// the event channel "zelvaro/media_stack/devices" as {event: "devicesChanged"}.
class MediaCaptureHost : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kDeviceEvents = "zelvaro/media_stack/devices";

    // The sink of the device change events while a listener is there.
    using SinkOf = std::function<engine::EventSink *()>;

    // Serves the device change events on the messenger itself.
    MediaCaptureHost(engine::BinaryMessenger *messenger, engine::TextureRegistrar *textures);
    // Sends them through a stream its plug-in holds.
    MediaCaptureHost(SinkOf events, engine::TextureRegistrar *textures);
    ~MediaCaptureHost() override;

    // Starts the audio and camera back ends and reports device changes from
    // then on (a listener came, or devices were asked for).
    void watchDevices();

    // False when the method is not one of the host's.
    bool handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> &result);

    static engine::Value listDevices();

private:
    struct Capture;
    struct Opened;
    Opened openCapture(zel::media::CaptureRequest request);
    // Marks the camera's texture at each new picture.
    void watchFrames(qint64 id);
    void release(QHash<qint64, Capture *> &captures, qint64 id);
    void startMicrophone(const engine::Value &args, engine::MethodResult &result);
    void startCamera(const engine::Value &args, engine::MethodResult &result);
    void switchCamera(const engine::Value &args, engine::MethodResult &result);
    void startScreen(const engine::Value &args, engine::MethodResult &result);
    void reportChange();

    engine::TextureRegistrar *m_textures;
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<engine::EventSink> m_ownSink;
    SinkOf m_sinkOf;
    qint64 m_nextId = 1;
    QHash<qint64, Capture *> m_audio;
    QHash<qint64, Capture *> m_cameras;
    QHash<qint64, ScreenCapture *> m_screens;
};

} // namespace zel_plugins
