#pragma once

#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace engine {
class TextureRegistrar;
class BinaryMessenger;
} // namespace engine

namespace zel::media {
class CallSession;
}

namespace zel_plugins {

// Call media sessions behind the media stack's channel. The component that
// carries them links the media framework and is opened on the first
// "call.create", never before.
//   "call.create"            {outputDeviceId} → {sessionId}
//   "call.close"             {sessionId} → null; stops every capture and pipeline
//   "call.offer"             {sessionId} → null; the offer comes as an event
//   "call.remoteDescription" {sessionId, transport, type, sdp} → null
//   "call.remoteCandidate"   {sessionId, transport, candidate, sdpMLineIndex} → null
//   "call.publishMicrophone" {sessionId, deviceId, echoCancellation, noiseSuppression,
//                             autoGainControl, highPassFilter, dtx, fec, maxBitrate}
//                             → {trackId, deviceId}
//   "call.publishCamera"     {sessionId, deviceId, width, height, fps, maxBitrate}
//                             → {trackId, textureId, deviceId}
//   "call.publishScreen"     {sessionId, sourceId, width, height, fps, maxBitrate}
//                             → {trackId, textureId, sourceId}
//   "call.unpublish"         {sessionId, trackId} → null; the capture stops
//   "call.mute"              {sessionId, trackId, muted} → null
//   "call.switchDevice"      {sessionId, trackId, deviceId} → {deviceId}: the running
//                             capture moves to the device; nothing is negotiated again
//   "call.switchOutput"      {sessionId, deviceId} → {deviceId}: the playback moves
//   "call.videoLimits"       {sessionId, trackId, maxBitrate, width, height} → null
//   "call.mid"               {sessionId, trackId} → {mid}
//   "call.subscribe"         {sessionId, mid, enabled} → {textureId} (0 for audio)
//   "call.state"             {sessionId} → {publisher, subscriber, captures}
//   "call.sendStats"         {sessionId, trackId} → {bytesSent, packetsSent, level,
//                             active}: the publisher's counters of the track, the
//                             captured level (0..1) and whether the capture delivers
//   "call.receiveStats"      {sessionId, mid} → {found, kind, codec, packetsReceived,
//                             packetsLost, bytesReceived, jitter (s), totalAudioEnergy,
//                             totalSamplesDuration (s), frameWidth, frameHeight,
//                             framesPerSecond}: the subscriber's counters and what was decoded
//   "call.output"            {sessionId, milliseconds, deviceId} → {level, frequency,
//                             onsetAgoMs, newestAtUs, deviceId}: what a test output
//                             recorded (empty deviceId: the one playing; test devices only)
// Transports are "publisher" and "subscriber". Events on
// "zelvaro/media_stack/call": {event: "localDescription", sessionId, transport,
// type, sdp}, {event: "localCandidate", sessionId, transport, candidate,
// sdpMLineIndex}, {event: "connectionState", sessionId, transport, state},
// {event: "remoteTrack", sessionId, mid, kind}, {event: "captureState", sessionId,
// trackId, active} (a microphone's capture stopped or resumed delivering
// samples), {event: "error", sessionId, message}.
// Errors: "noSession", "noTrack", "badSignal" (a description or candidate
// that does not parse), "noDevice", "noSource", "captureFailed",
// "mediaUnavailable" (the component could not be opened).
// The environment variable ZEL_MEDIA_TEST_DEVICES (non-empty) selects the
// component's test devices for tests; it is never offered to users.
class CallMediaHost : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kEvents = "zelvaro/media_stack/call";

    // The sink of the call events while a listener is there.
    using SinkOf = std::function<engine::EventSink *()>;

    // Serves the call events on the messenger itself.
    CallMediaHost(engine::BinaryMessenger *messenger, engine::TextureRegistrar *textures);
    // Sends them through a stream its plug-in holds.
    CallMediaHost(SinkOf events, engine::TextureRegistrar *textures);
    ~CallMediaHost() override;

    bool handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> &result);
    int sessionCount() const { return int(m_sessions.size()); }

private:
    struct Session;
    Session *sessionOf(const engine::Value &args, engine::MethodResult &result);
    void create(const engine::Value &args, engine::MethodResult &result);
    void publish(Session &s, const engine::Value &args, const QString &what,
                 engine::MethodResult &result);
    int64_t textureFor(Session &s, const QString &key);
    // A test device taken away (never true without test devices).
    static bool deviceGone(const QString &deviceId);
    // An empty device (the default) of a kind whose test devices were all
    // taken away.
    static bool noDefaultLeft(const QString &what, const QString &deviceId);
    void send(engine::Value event);

    engine::TextureRegistrar *m_textures;
    std::unique_ptr<engine::EventSink> m_ownSink;
    SinkOf m_sinkOf;
    qint64 m_nextId = 1;
    QHash<qint64, Session *> m_sessions;
};

} // namespace zel_plugins
