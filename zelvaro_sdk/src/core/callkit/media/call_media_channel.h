#pragma once

#include "core/callkit/room/room_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace engine {
class Value;
}

namespace zel {

// One call's media in the media stack plug-in, reached through its channel:
// the publisher and subscriber peer connections, the captures that feed the
// publisher and the playback of what the subscriber receives. Samples never
// cross the channel; video reaches views as engine textures. The plug-in
// opens its media component on the first session, never at start.
// Failures come out as RoomError (kind other) with the plug-in's code
// ("badSignal", "noDevice", "noSource", "captureFailed", "mediaUnavailable",
// "noSession").
class CallMediaChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kEvents = "zelvaro/media_stack/call";

    struct Published
    {
        qint64 trackId = 0;
        qint64 textureId = 0; // video only
        QString deviceId;
    };
    struct OutputProbe
    {
        double level = 0;     // RMS of the probed span, 0..1
        double frequency = 0; // its strongest frequency, Hz
        // Where its first sound begins, in ms before its newest sample (-1: silent).
        double onsetAgoMs = -1;
        // When its newest sample was recorded: steady clock, microseconds.
        qint64 newestAtUs = 0;
        // The test output probed.
        QString deviceId;
    };
    // What a published track sent through the publisher, and its capture.
    struct SendStats
    {
        qint64 bytesSent = 0;
        qint64 packetsSent = 0;
        double level = 0;   // the captured audio's level, 0..1, before any mute
        bool active = true; // the capture delivers samples
    };
    struct State
    {
        QString publisher;
        QString subscriber;
        int captures = 0;
    };

    // A new session playing on the output device (empty: the default).
    // `iceServers`: the room's [{urls, username, credential}].
    static QCoro::Task<std::unique_ptr<CallMediaChannel>>
    open(QString outputDeviceId,
         nlohmann::ordered_json iceServers = nlohmann::ordered_json::array());
    ~CallMediaChannel() override;

    qint64 sessionId() const { return m_sessionId; }
    // Stops every capture and pipeline of the session; idempotent.
    QCoro::Task<> close();

    QCoro::Task<> createOffer();
    QCoro::Task<> setRemoteDescription(QString transport, QString type, QString sdp);
    QCoro::Task<> addRemoteCandidate(QString transport, QString candidate, int sdpMLineIndex);

    QCoro::Task<Published> publishMicrophone(QString deviceId, RoomOptions::AudioCapture options);
    QCoro::Task<Published> publishCamera(QString deviceId, RoomOptions::VideoCapture options);
    QCoro::Task<Published> publishScreen(QString sourceId, RoomOptions::VideoCapture options);
    QCoro::Task<> unpublish(qint64 trackId);
    QCoro::Task<> setMuted(qint64 trackId, bool muted);
    // Moves a running capture to another device; its track and the
    // negotiation stay.
    QCoro::Task<> switchDevice(qint64 trackId, QString deviceId);
    // Moves the playback to another output device; answers the one playing.
    QCoro::Task<QString> switchOutput(QString deviceId);
    // The encoder's ceiling and size of a published video track (0 keeps).
    QCoro::Task<> setVideoLimits(qint64 trackId, int maxBitrate, int width, int height);
    QCoro::Task<QString> mid(qint64 trackId);
    // Starts or stops decoding a remote track; the texture of a video track.
    QCoro::Task<qint64> subscribe(QString mid, QString kind, bool enabled);
    QCoro::Task<State> state();
    // The publisher's counters of a published track; fails with "noTrack".
    QCoro::Task<SendStats> sendStats(qint64 trackId);
    // What the subscriber received and decoded on the section `mid`; none
    // before its stream arrived.
    QCoro::Task<std::optional<AudioReceiverStats>> audioReceiveStats(QString mid);
    QCoro::Task<std::optional<VideoReceiverStats>> videoReceiveStats(QString mid);
    // What a test output recorded recently (empty: the one playing; test
    // devices only).
    QCoro::Task<OutputProbe> probeOutput(int milliseconds, QString deviceId = {});

Q_SIGNALS:
    void localDescription(const QString &transport, const QString &type, const QString &sdp);
    void localCandidate(const QString &transport, const QString &candidate, int sdpMLineIndex);
    void connectionStateChanged(const QString &transport, const QString &state);
    void remoteTrack(const QString &mid, const QString &kind);
    // A microphone's capture stopped delivering samples, or resumed.
    void captureStateChanged(qint64 trackId, bool active);
    void failed(const QString &message);

private:
    explicit CallMediaChannel(qint64 sessionId);
    friend class CallMediaEvents;
    void deliver(const engine::Value &event);
    QCoro::Task<engine::Value> receiveStats(QString mid, QString kind);

    qint64 m_sessionId;
    bool m_closed = false;
};

} // namespace zel
