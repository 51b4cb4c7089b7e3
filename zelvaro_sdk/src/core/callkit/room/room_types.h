#pragma once

#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace zel {

using RoomAttributes = QMap<QString, QString>;

// Any participant of a room sets its own metadata and attributes, and every
// other client reads them: a participant's metadata longer than this, or
// attributes whose keys and values add up past it, are refused (what was there
// stays). The client's own fit in a few hundred characters.
inline constexpr qsizetype kMaxParticipantMetadataChars = 64 * 1024;
inline constexpr qsizetype kMaxParticipantAttributesChars = 64 * 1024;

enum class RoomConnectionState { Disconnected, Connecting, Connected, Reconnecting };
// "disconnected", "connecting", "connected", "reconnecting".
QString roomConnectionStateName(RoomConnectionState state);

// Assigned by the server from the participant's token, never by the participant.
enum class ParticipantKind { Standard, Sip, Agent, Other };
ParticipantKind participantKindFromWord(const QString &word);
QString participantKindName(ParticipantKind kind);

enum class ConnectionQuality { Excellent, Good, Poor, Lost, Unknown };
ConnectionQuality connectionQualityFromWord(const QString &word);
QString connectionQualityName(ConnectionQuality quality);

enum class TrackSource { Camera, Microphone, ScreenShare, ScreenShareAudio, Unknown };
TrackSource trackSourceFromWord(const QString &word);
QString trackSourceName(TrackSource source);

enum class TrackKind { Audio, Video };
enum class VideoQuality { Low, Medium, High };
enum class RoomTransport { Publisher, Subscriber };

// The settings every room is built with; kept by the room and sent with the join.
struct RoomOptions
{
    struct VideoCapture
    {
        int width = 1280;
        int height = 720;
        int fps = 30;
        int maxBitrate = 1'700'000;
        bool frontCamera = true;
        bool autoFocus = true;
        bool autoExposure = true;
    };
    struct AudioCapture
    {
        bool noiseSuppression = true;
        bool echoCancellation = true;
        bool autoGainControl = true;
        bool highPassFilter = false;
        bool typingNoiseDetection = true;
        bool stopOnMute = false; // capture goes on while muted
    };
    VideoCapture camera;
    VideoCapture screenShare{1920, 1080, 15, 2'500'000, false, false, false};
    AudioCapture microphone;
    QString videoCodec = QStringLiteral("vp8");
    bool simulcast = true;
    QString backupVideoCodec = QStringLiteral("vp8");
    bool dtx = true;
    bool red = true;
    bool preConnectBuffer = false;
    bool dynacast = false;

    nlohmann::ordered_json toJson() const;
};

// What the join publishes at once.
struct RoomConnectOptions
{
    bool microphone = false;
    bool camera = false;
    bool screenShare = false;
};

enum class RoomErrorKind {
    SignalTimeout,
    MediaTimeout,
    Negotiation,
    SignalConnect,
    SignalDecode,
    Other
};
QString roomErrorKindName(RoomErrorKind kind);

// A failure of the room's own work: a join that does not complete, a frame
// that does not decode, a refused request. `code` is the server's word when
// there is one ("badSignature", "resumeRefused", ...).
class RoomError : public std::runtime_error
{
public:
    RoomError(RoomErrorKind kind, const QString &message, const QString &code = {});
    RoomErrorKind kind() const { return m_kind; }
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    RoomErrorKind m_kind;
    QString m_code;
    QString m_message;
};

// A failed remote procedure call: the peer's error reply, the response
// time-out, or a transport failure.
class RoomRpcError : public std::runtime_error
{
public:
    enum class Kind { ErrorReply, Timeout, Transport };
    RoomRpcError(Kind kind, const QString &code, const QString &message);
    Kind kind() const { return m_kind; }
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_code;
    QString m_message;
};

struct AudioReceiverStats
{
    qint64 packetsLost = 0;
    qint64 packetsReceived = 0;
    double jitter = 0; // seconds
    QString codecMimeType;
    double totalAudioEnergy = 0;
    double totalSamplesDuration = 0;
};

struct VideoReceiverStats
{
    qint64 bytesReceived = 0;
    double framesPerSecond = 0;
    int frameWidth = 0;
    int frameHeight = 0;
};

struct AudioSenderStats
{
    qint64 bytesSent = 0;
    qint64 packetsSent = 0;
    // The level of the captured audio (0..1, the media source's level), read
    // before any mute; 0 when the capture is not measured here.
    double audioLevel = 0;
};

// One received text stream, read whole; `sender` is stamped by the server.
struct TextStreamInfo
{
    QString id;
    QString topic;
    QString sender;
    RoomAttributes attributes;
};

} // namespace zel
