/*
 * Maps the room's enums to their wire words and back, writes the room options as JSON and builds
 * the texts of the two room exceptions. The word tables are indexed by the enum's numeric value,
 * so both directions share one table where a reverse mapping exists. Reading an unknown word
 * yields a fallback value instead of failing.
 */
#include "core/callkit/room/room_types.h"

namespace zel {

namespace {
// Finds the word's position and casts it to the enum. "poor" is at index 2 of kQualities and so
// becomes ConnectionQuality::Poor. The comparison is exact and case-sensitive, so "Poor" gives the
// fallback.
template <class E, size_t N>
E fromWord(const QString &word, const char *const (&words)[N], E fallback)
{
    for (size_t i = 0; i < N; ++i) {
        if (word == QLatin1String(words[i]))
            return E(i);
    }
    return fallback;
}
// In this and the tables below, the order must match the enum's declaration. A value inserted in
// the enum alone shifts the later words, and one appended without a word makes the name functions
// read past the end.
constexpr const char *kStates[] = {"disconnected", "connecting", "connected", "reconnecting"};
constexpr const char *kKinds[] = {"standard", "sip", "agent", "other"};
constexpr const char *kQualities[] = {"excellent", "good", "poor", "lost", "unknown"};
constexpr const char *kSources[] = {"camera", "microphone", "screenShare", "screenShareAudio",
                                    "unknown"};
constexpr const char *kErrorKinds[] = {"signalTimeout", "mediaTimeout", "negotiation",
                                       "signalConnect", "signalDecode", "other"};
} // namespace

QString roomConnectionStateName(RoomConnectionState state)
{
    return QString::fromLatin1(kStates[int(state)]);
}

ParticipantKind participantKindFromWord(const QString &word)
{
    return fromWord(word, kKinds, ParticipantKind::Other);
}

QString participantKindName(ParticipantKind kind)
{
    return QString::fromLatin1(kKinds[int(kind)]);
}

ConnectionQuality connectionQualityFromWord(const QString &word)
{
    return fromWord(word, kQualities, ConnectionQuality::Unknown);
}

QString connectionQualityName(ConnectionQuality quality)
{
    return QString::fromLatin1(kQualities[int(quality)]);
}

TrackSource trackSourceFromWord(const QString &word)
{
    return fromWord(word, kSources, TrackSource::Unknown);
}

QString trackSourceName(TrackSource source)
{
    return QString::fromLatin1(kSources[int(source)]);
}

QString roomErrorKindName(RoomErrorKind kind)
{
    return QString::fromLatin1(kErrorKinds[int(kind)]);
}

nlohmann::ordered_json RoomOptions::toJson() const
{
    // Both captures go through this one function, so "camera" and "screenShare" carry the same
    // seven keys. The screen share therefore also sends "frontCamera", false by default.
    auto video = [](const VideoCapture &v) {
        return nlohmann::ordered_json{{"width", v.width},
                                      {"height", v.height},
                                      {"fps", v.fps},
                                      {"maxBitrate", v.maxBitrate},
                                      {"frontCamera", v.frontCamera},
                                      {"autoFocus", v.autoFocus},
                                      {"autoExposure", v.autoExposure}};
    };
    // The nested lists of key and value pairs become JSON objects. The flat members of RoomOptions
    // are grouped here: codec, simulcast and backup codec under "videoPublish", dtx, red and
    // preConnectBuffer under "audioPublish", while dynacast stays at the top level.
    return nlohmann::ordered_json{
        {"camera", video(camera)},
        {"screenShare", video(screenShare)},
        {"microphone",
         {{"noiseSuppression", microphone.noiseSuppression},
          {"echoCancellation", microphone.echoCancellation},
          {"autoGainControl", microphone.autoGainControl},
          {"highPassFilter", microphone.highPassFilter},
          {"typingNoiseDetection", microphone.typingNoiseDetection},
          {"stopOnMute", microphone.stopOnMute}}},
        {"videoPublish",
         {{"codec", videoCodec.toStdString()},
          {"simulcast", simulcast},
          {"backupCodec", backupVideoCodec.toStdString()}}},
        {"audioPublish", {{"dtx", dtx}, {"red", red}, {"preConnectBuffer", preConnectBuffer}}},
        {"dynacast", dynacast}};
}

// what() joins the kind's word and the message, for example "negotiation: no answer". The code is
// left out of that text and is reached through code() only.
RoomError::RoomError(RoomErrorKind kind, const QString &message, const QString &code)
    : std::runtime_error(
          QString(roomErrorKindName(kind) + QStringLiteral(": ") + message).toStdString())
    , m_kind(kind)
    , m_code(code)
    , m_message(message)
{}

// Here what() carries the code instead of the kind: code "busy" and message "try later" give "rpc
// busy: try later". Telling a timeout from an error reply needs kind().
RoomRpcError::RoomRpcError(Kind kind, const QString &code, const QString &message)
    : std::runtime_error(
          QString(QStringLiteral("rpc ") + code + QStringLiteral(": ") + message).toStdString())
    , m_kind(kind)
    , m_code(code)
    , m_message(message)
{}

} // namespace zel
