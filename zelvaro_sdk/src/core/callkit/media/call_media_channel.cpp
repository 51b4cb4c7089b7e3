/*
 * Carries one call session's media requests to the plug-in as named channel calls and turns the
 * plug-in's events back into Qt signals. open() creates the session and wraps the id it gets back;
 * every later request sends that id in its argument map, and replies are unpacked into small
 * structs. Events take a separate path: one stream shared by all sessions looks up the channel by
 * session id and hands the event to deliver(). The request methods read members only before they
 * suspend, so the values they need afterwards live in the coroutine's own frame. Closing,
 * explicitly or by destruction, first takes the session off the event stream and then asks the
 * plug-in to close it.
 */
#include "core/callkit/media/call_media_channel.h"

#include "core/callkit/media/media_channel_values.h"
#include "core/callkit/media/media_stack_channel.h"
#include "core/channel_call.h"
#include "core/plugin_event_stream.h"
#include "utils/detached.h"

#include <QHash>
#include <QPointer>

namespace zel {

namespace {

// A channel call whose failures come out as RoomError.
QCoro::Task<engine::Value> call(QString method, engine::Value arguments)
{
    return mediaChannelCall(std::move(method), std::move(arguments),
                            QStringLiteral("mediaUnavailable"));
}

} // namespace

// The plug-in has one event stream for every session: it is listened to
// while a session is open and each event goes to its session's object. A
// session may outlive the engine it listened on (the client's window closed
// during a call): the stream then forgets that engine's freed messenger, and
// the next session listens on the one bound then.
class CallMediaEvents
{
public:
    static void add(CallMediaChannel *channel)
    {
        // Registered before listening begins, so an event that arrives as soon as the stream opens
        // already finds its channel.
        s_channels.insert(channel->sessionId(), channel);
        PluginEventStream &events = stream();
        // Further sessions share the running stream; listening starts again only when it has ended
        // or gone stale.
        if (events.isListening() && !events.isStale())
            return;
        events.listen({[](const engine::Value &event) {
                           // Looked up afresh for each event, with no channel captured: an id that
                           // is not registered, or whose object is gone, gives a null pointer and
                           // the event is dropped.
                           const QPointer<CallMediaChannel> c =
                               s_channels.value(mediaIntOf(event, "sessionId"));
                           if (c)
                               c->deliver(event);
                       },
                       {},
                       {}});
    }
    // May run twice for one session, from close() and again from the destructor. The second
    // removal finds nothing, but if no other session is registered it calls end() again, so end()
    // has to tolerate a repeat.
    static void remove(qint64 sessionId)
    {
        s_channels.remove(sessionId);
        if (s_channels.isEmpty())
            stream().end();
    }

private:
    // Never freed: ending the stream at the program's exit would ask the
    // binding after it is gone.
    static PluginEventStream &stream()
    {
        static auto *events = new PluginEventStream(QString::fromLatin1(CallMediaChannel::kEvents));
        return *events;
    }
    // Does not own the channels. Its being empty is what ends the stream, so each channel that is
    // added must also be removed.
    static inline QHash<qint64, QPointer<CallMediaChannel>> s_channels;
};

CallMediaChannel::CallMediaChannel(qint64 sessionId)
    : m_sessionId(sessionId)
{
    // From here on the session's events reach this object, so the id must already be the one the
    // plug-in assigned.
    CallMediaEvents::add(this);
}

CallMediaChannel::~CallMediaChannel()
{
    CallMediaEvents::remove(m_sessionId);
    // A channel destroyed without close() still has to release its session in the plug-in. A
    // destructor cannot await, so the request runs detached with its own copy of the id and
    // nothing in it refers to this object. The empty continuation discards the reply, leaving a
    // task without a result.
    if (!m_closed) {
        engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))}});
        detached(call(QStringLiteral("call.close"), std::move(args)).then([](engine::Value) {}),
                 QStringLiteral("call media close"));
    }
}

QCoro::Task<std::unique_ptr<CallMediaChannel>>
CallMediaChannel::open(QString outputDeviceId, nlohmann::ordered_json iceServers)
{
    // Only well-formed entries travel: text URLs, text credentials.
    engine::ValueList servers;
    // Anything but an array, null included, counts as an empty list, and the session is still
    // created, just without servers.
    for (const auto &server :
         iceServers.is_array() ? iceServers : nlohmann::ordered_json::array()) {
        if (!server.is_object())
            continue;
        engine::ValueList urls;
        // "urls" may be one string or an array of them; both end up as a list. A single string
        // gives a list of one, and an array of two strings and a number gives the two strings.
        const auto u = server.find("urls");
        if (u != server.end() && u->is_string())
            urls.emplace_back(u->get<std::string>());
        else if (u != server.end() && u->is_array())
            for (const auto &url : *u)
                if (url.is_string())
                    urls.emplace_back(url.get<std::string>());
        // An entry left without any usable URL is dropped whole, credentials included; the other
        // entries still go out.
        if (urls.empty())
            continue;
        // A missing or non-text credential becomes an empty string, so each entry sent has the
        // same three keys.
        const auto text = [&server](const char *key) {
            const auto it = server.find(key);
            return it != server.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        servers.emplace_back(mediaMapOf({{"urls", engine::Value(std::move(urls))},
                                         {"username", engine::Value(text("username"))},
                                         {"credential", engine::Value(text("credential"))}}));
    }
    engine::Value args = mediaMapOf({{"outputDeviceId", engine::Value(outputDeviceId)},
                                     {"iceServers", engine::Value(std::move(servers))}});
    const engine::Value r = co_await call(QStringLiteral("call.create"), std::move(args));
    // The constructor is private, which std::make_unique cannot reach, hence the plain new. If
    // call.create fails, the exception leaves before this line and no channel is registered.
    co_return std::unique_ptr<CallMediaChannel>(new CallMediaChannel(mediaIntOf(r, "sessionId")));
}

// Translates one event of this session into the matching signal. The "event" field selects the
// branch and the other fields become the arguments; a name not listed here is ignored without a
// signal. A new plug-in event therefore needs both a branch here and a signal in the class.
void CallMediaChannel::deliver(const engine::Value &event)
{
    const QString kind = mediaStringOf(event, "event");
    if (kind == QLatin1String("localDescription"))
        Q_EMIT localDescription(mediaStringOf(event, "transport"), mediaStringOf(event, "type"),
                                mediaStringOf(event, "sdp"));
    else if (kind == QLatin1String("localCandidate"))
        Q_EMIT localCandidate(mediaStringOf(event, "transport"), mediaStringOf(event, "candidate"),
                              int(mediaIntOf(event, "sdpMLineIndex")));
    else if (kind == QLatin1String("connectionState"))
        Q_EMIT connectionStateChanged(mediaStringOf(event, "transport"),
                                      mediaStringOf(event, "state"));
    else if (kind == QLatin1String("remoteTrack"))
        Q_EMIT remoteTrack(mediaStringOf(event, "mid"), mediaStringOf(event, "kind"));
    else if (kind == QLatin1String("captureState"))
        Q_EMIT captureStateChanged(mediaIntOf(event, "trackId"),
                                   mediaBoolOf(event, "active", true));
    else if (kind == QLatin1String("error"))
        Q_EMIT failed(mediaStringOf(event, "message"));
}

QCoro::Task<> CallMediaChannel::close()
{
    // The flag is set before the request is sent, so a second close() returns at once without
    // waiting for the first, and the destructor sends no second request, even if this one fails.
    if (std::exchange(m_closed, true))
        co_return;
    // Unregistering first means that no signal is emitted for events arriving while the close
    // request is still under way.
    CallMediaEvents::remove(m_sessionId);
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))}});
    co_await call(QStringLiteral("call.close"), std::move(args));
}

// Answers no description: the reply is discarded, and a local description reaches the caller only
// through the localDescription signal, so that signal should be connected before this call.
QCoro::Task<> CallMediaChannel::createOffer()
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))}});
    co_await call(QStringLiteral("call.offer"), std::move(args));
}

// The texts are passed on as given, without a check here. `transport` uses the same key under
// which deliver() reports local descriptions and candidates, so an answer can be matched to the
// connection it belongs to.
QCoro::Task<> CallMediaChannel::setRemoteDescription(QString transport, QString type, QString sdp)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"transport", engine::Value(transport)},
                                     {"type", engine::Value(type)},
                                     {"sdp", engine::Value(sdp)}});
    co_await call(QStringLiteral("call.remoteDescription"), std::move(args));
}

// The counterpart of the localCandidate signal, with the same three values. The line index is
// widened to 64 bits for the channel, and deliver() narrows it again on the way back.
QCoro::Task<> CallMediaChannel::addRemoteCandidate(QString transport, QString candidate,
                                                   int sdpMLineIndex)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"transport", engine::Value(transport)},
                                     {"candidate", engine::Value(candidate)},
                                     {"sdpMLineIndex", engine::Value(int64_t(sdpMLineIndex))}});
    co_await call(QStringLiteral("call.remoteCandidate"), std::move(args));
}

QCoro::Task<CallMediaChannel::Published>
CallMediaChannel::publishMicrophone(QString deviceId, RoomOptions::AudioCapture options)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"deviceId", engine::Value(deviceId)},
                                     {"echoCancellation", engine::Value(options.echoCancellation)},
                                     {"noiseSuppression", engine::Value(options.noiseSuppression)},
                                     {"autoGainControl", engine::Value(options.autoGainControl)},
                                     {"highPassFilter", engine::Value(options.highPassFilter)}});
    const engine::Value r =
        co_await call(QStringLiteral("call.publishMicrophone"), std::move(args));
    // Published is filled by position: track id, texture id, device. A microphone has no picture,
    // so its texture id is fixed at 0. The device is the one named in the reply, not the one asked
    // for, so callers should keep the returned value.
    co_return Published{mediaIntOf(r, "trackId"), 0, mediaStringOf(r, "deviceId")};
}

QCoro::Task<CallMediaChannel::Published>
CallMediaChannel::publishCamera(QString deviceId, RoomOptions::VideoCapture options)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"deviceId", engine::Value(deviceId)},
                                     {"width", engine::Value(options.width)},
                                     {"height", engine::Value(options.height)},
                                     {"fps", engine::Value(options.fps)},
                                     {"maxBitrate", engine::Value(options.maxBitrate)}});
    const engine::Value r = co_await call(QStringLiteral("call.publishCamera"), std::move(args));
    // The texture id comes from the same reply as the track id, so the caller can show its own
    // picture without a subscribe() call.
    co_return Published{mediaIntOf(r, "trackId"), mediaIntOf(r, "textureId"),
                        mediaStringOf(r, "deviceId")};
}

// Differs from the camera in the key that picks the input: "sourceId" goes out and comes back, and
// the answer is stored in Published::deviceId, which for a screen therefore holds a source and not
// a device.
QCoro::Task<CallMediaChannel::Published>
CallMediaChannel::publishScreen(QString sourceId, RoomOptions::VideoCapture options)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"sourceId", engine::Value(sourceId)},
                                     {"width", engine::Value(options.width)},
                                     {"height", engine::Value(options.height)},
                                     {"fps", engine::Value(options.fps)},
                                     {"maxBitrate", engine::Value(options.maxBitrate)}});
    const engine::Value r = co_await call(QStringLiteral("call.publishScreen"), std::move(args));
    co_return Published{mediaIntOf(r, "trackId"), mediaIntOf(r, "textureId"),
                        mediaStringOf(r, "sourceId")};
}

// `trackId` is the id a publish call returned in Published; the plug-in looks it up within this
// session, whose id travels along.
QCoro::Task<> CallMediaChannel::unpublish(qint64 trackId)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"trackId", engine::Value(int64_t(trackId))}});
    co_await call(QStringLiteral("call.unpublish"), std::move(args));
}

// Only the flag travels; the track stays published and keeps its id, so the same call with false
// undoes it.
QCoro::Task<> CallMediaChannel::setMuted(qint64 trackId, bool muted)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"trackId", engine::Value(int64_t(trackId))},
                                     {"muted", engine::Value(muted)}});
    co_await call(QStringLiteral("call.mute"), std::move(args));
}

// Answers nothing, unlike switchOutput(), so the caller does not learn from here which device was
// opened.
QCoro::Task<> CallMediaChannel::switchDevice(qint64 trackId, QString deviceId)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"trackId", engine::Value(int64_t(trackId))},
                                     {"deviceId", engine::Value(deviceId)}});
    co_await call(QStringLiteral("call.switchDevice"), std::move(args));
}

QCoro::Task<QString> CallMediaChannel::switchOutput(QString deviceId)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"deviceId", engine::Value(deviceId)}});
    const engine::Value r = co_await call(QStringLiteral("call.switchOutput"), std::move(args));
    // Returned from the reply rather than from the argument, since the device now playing need not
    // carry the id that was asked for.
    co_return mediaStringOf(r, "deviceId");
}

// All three limits go out on every call, so a caller changing just one passes 0 for the others:
// (id, 500000, 0, 0) lowers the bitrate ceiling and keeps the size.
QCoro::Task<> CallMediaChannel::setVideoLimits(qint64 trackId, int maxBitrate, int width,
                                               int height)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"trackId", engine::Value(int64_t(trackId))},
                                     {"maxBitrate", engine::Value(maxBitrate)},
                                     {"width", engine::Value(width)},
                                     {"height", engine::Value(height)}});
    co_await call(QStringLiteral("call.videoLimits"), std::move(args));
}

QCoro::Task<QString> CallMediaChannel::mid(qint64 trackId)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"trackId", engine::Value(int64_t(trackId))}});
    const engine::Value r = co_await call(QStringLiteral("call.mid"), std::move(args));
    co_return mediaStringOf(r, "mid");
}

// One request serves both directions, with `enabled` telling which. `mid` and `kind` are the
// values the remoteTrack signal delivered for the track.
QCoro::Task<qint64> CallMediaChannel::subscribe(QString mid, QString kind, bool enabled)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"mid", engine::Value(mid)},
                                     {"kind", engine::Value(kind)},
                                     {"enabled", engine::Value(enabled)}});
    const engine::Value r = co_await call(QStringLiteral("call.subscribe"), std::move(args));
    co_return mediaIntOf(r, "textureId");
}

QCoro::Task<CallMediaChannel::State> CallMediaChannel::state()
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))}});
    const engine::Value r = co_await call(QStringLiteral("call.state"), std::move(args));
    // Filled by position: the publisher's state comes before the subscriber's, and as both are
    // strings a swap would compile unnoticed.
    co_return State{mediaStringOf(r, "publisher"), mediaStringOf(r, "subscriber"),
                    int(mediaIntOf(r, "captures"))};
}

QCoro::Task<CallMediaChannel::OutputProbe> CallMediaChannel::probeOutput(int milliseconds,
                                                                         QString deviceId)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"milliseconds", engine::Value(milliseconds)},
                                     {"deviceId", engine::Value(deviceId)}});
    const engine::Value r = co_await call(QStringLiteral("call.output"), std::move(args));
    // The first three values are all doubles placed by position, so the order here must follow the
    // struct's declaration: level, frequency, onset.
    co_return OutputProbe{mediaNumberOf(r, "level"), mediaNumberOf(r, "frequency"),
                          mediaNumberOf(r, "onsetAgoMs"), mediaIntOf(r, "newestAtUs"),
                          mediaStringOf(r, "deviceId")};
}

QCoro::Task<CallMediaChannel::SendStats> CallMediaChannel::sendStats(qint64 trackId)
{
    engine::Value args = mediaMapOf({{"sessionId", engine::Value(int64_t(m_sessionId))},
                                     {"trackId", engine::Value(int64_t(trackId))}});
    const engine::Value r = co_await call(QStringLiteral("call.sendStats"), std::move(args));
    // The level is held within 0..1 whatever the plug-in reports, so a reading of 1.2 comes out as
    // 1. A reply without "active" counts as a working capture, as in deliver().
    co_return SendStats{mediaIntOf(r, "bytesSent"), mediaIntOf(r, "packetsSent"),
                        qBound(0.0, mediaNumberOf(r, "level"), 1.0),
                        mediaBoolOf(r, "active", true)};
}

// Shared by the audio and video readers below. The request names only the section; the kind is
// compared here afterwards. A section that is not found, or is of the other kind, gives a null
// value, so asking for audio figures of a video section yields nothing instead of a struct of
// misleading zeros.
QCoro::Task<engine::Value> CallMediaChannel::receiveStats(QString mid, QString kind)
{
    engine::Value args = mediaMapOf(
        {{"sessionId", engine::Value(int64_t(m_sessionId))}, {"mid", engine::Value(mid)}});
    const engine::Value r = co_await call(QStringLiteral("call.receiveStats"), std::move(args));
    if (!mediaBoolOf(r, "found", false) || mediaStringOf(r, "kind") != kind)
        co_return engine::Value();
    co_return r;
}

QCoro::Task<std::optional<AudioReceiverStats>> CallMediaChannel::audioReceiveStats(QString mid)
{
    const engine::Value r = co_await receiveStats(mid, QStringLiteral("audio"));
    // Null is the single sign for no statistics and becomes an empty optional, which callers can
    // tell apart from a stream whose counters are still 0. A failed channel call is different: it
    // throws out of the co_await.
    if (r.isNull())
        co_return std::nullopt;
    AudioReceiverStats s;
    s.packetsLost = mediaIntOf(r, "packetsLost");
    s.packetsReceived = mediaIntOf(r, "packetsReceived");
    s.jitter = mediaNumberOf(r, "jitter");
    s.codecMimeType = mediaStringOf(r, "codec");
    s.totalAudioEnergy = mediaNumberOf(r, "totalAudioEnergy");
    s.totalSamplesDuration = mediaNumberOf(r, "totalSamplesDuration");
    co_return s;
}

QCoro::Task<std::optional<VideoReceiverStats>> CallMediaChannel::videoReceiveStats(QString mid)
{
    const engine::Value r = co_await receiveStats(mid, QStringLiteral("video"));
    if (r.isNull())
        co_return std::nullopt;
    VideoReceiverStats s;
    s.bytesReceived = mediaIntOf(r, "bytesReceived");
    s.framesPerSecond = mediaNumberOf(r, "framesPerSecond");
    // The channel carries whole numbers as 64 bits; the frame's size is narrowed to the int fields
    // of the struct.
    s.frameWidth = int(mediaIntOf(r, "frameWidth"));
    s.frameHeight = int(mediaIntOf(r, "frameHeight"));
    co_return s;
}

} // namespace zel
