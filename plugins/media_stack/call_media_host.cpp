/*
 * Answers the "call." methods of the media channel by driving call sessions, and sends what the
 * sessions report back as events. handle() looks up the session a call names, except for
 * call.create, where create() builds one, wires its callbacks to send() and stores it under the
 * number later calls must carry. publish() adds tracks to a session. Pictures reach the engine
 * through textures kept per session under keys such as "local:3" or "remote:1": textureFor()
 * registers one, the frameAvailable callback marks it, and unpublishing, unsubscribing or closing
 * the session removes it.
 */
#include "call_media_host.h"

#include "call_media/audio_analysis.h"
#include "call_media/call_media_loader.h"
#include "engine_args.h"
#include "test_device_set.h"

#include "engine/texture_registrar.h"

namespace zel_plugins {

using engine_args::intOf;
using engine_args::mapOf;
using engine_args::stringOf;

using zel::media::CallSession;
using zel::media::Transport;

namespace {

// A sample this loud (of full scale) ends the silence before a sound.
constexpr double kOnsetLevel = 0.02;

// Tests the pointer get() gives, not the value behind it, so a stored false comes back as false.
// Only a missing argument or one of another type yields the fallback: "call.mute" without "muted"
// mutes.
bool boolOf(const engine::Value &args, const char *key, bool fallback)
{
    const engine::Value *v = args.find(key);
    return v && v->get<bool>() ? *v->get<bool>() : fallback;
}

std::optional<Transport> transportOf(const engine::Value &args)
{
    const QString t = stringOf(args, "transport");
    if (t == QLatin1String("publisher"))
        return Transport::Publisher;
    if (t == QLatin1String("subscriber"))
        return Transport::Subscriber;
    return std::nullopt;
}

} // namespace

// Owned by m_sessions through a plain pointer, so whoever takes one out must also unregister its
// textures and delete it. The frameAvailable callback set in create() holds this address.
struct CallMediaHost::Session
{
    qint64 id = 0;
    std::unique_ptr<CallSession> media;
    // An entry must leave together with its registration, as textureFor() hands out whatever id it
    // finds here without asking the registrar.
    QHash<QString, int64_t> textures; // frame key → engine texture
};

// The delegated constructor runs to its end first, test device connections included; only then is
// the empty SinkOf replaced. The new one reads m_ownSink at each send, so listeners can come and
// go without m_sinkOf being touched again.
CallMediaHost::CallMediaHost(engine::BinaryMessenger *messenger, engine::TextureRegistrar *textures)
    : CallMediaHost(SinkOf(), textures)
{
    m_sinkOf = [this] { return m_ownSink.get(); };
    engine::EventChannel(messenger, QString::fromLatin1(kEvents))
        .setStreamHandler(
            {[this](const engine::Value &,
                    std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::StreamError> {
                 m_ownSink = std::move(sink);
                 return std::nullopt;
             },
             [this](const engine::Value &) -> std::optional<engine::StreamError> {
                 m_ownSink.reset();
                 return std::nullopt;
             }});
}

CallMediaHost::CallMediaHost(SinkOf events, engine::TextureRegistrar *textures)
    : m_textures(textures)
    , m_sinkOf(std::move(events))
{
    // A test device taken away leaves the captures and outputs on it silent;
    // a stalled one stops delivering samples.
    if (TestDeviceSet::enabled()) {
        // The host keeps no record of which session uses which device, so each session gets the
        // identifier. With the host as context object, Qt drops the connection when the host is
        // destroyed.
        connect(&TestDeviceSet::instance(), &TestDeviceSet::removed, this,
                [this](const QString &deviceId) {
                    for (Session *s : std::as_const(m_sessions))
                        s->media->deviceRemoved(deviceId);
                });
        connect(&TestDeviceSet::instance(), &TestDeviceSet::stalledChanged, this,
                [this](const QString &deviceId, bool stalled) {
                    for (Session *s : std::as_const(m_sessions))
                        s->media->stallTestDevice(deviceId, stalled);
                });
    }
}

// False on a machine's real devices, where a missing one shows only when the session fails to open
// it.
bool CallMediaHost::deviceGone(const QString &deviceId)
{
    return TestDeviceSet::enabled() && !TestDeviceSet::instance().present(deviceId);
}

// Judges only an empty identifier; a named device is left to deviceGone(). With two test
// microphones, unplugging one still leaves a default and gives false; unplugging both makes
// defaultDevice("audioinput") empty and gives true.
bool CallMediaHost::noDefaultLeft(const QString &what, const QString &deviceId)
{
    // The default capture is the first listed device: with every test
    // microphone or camera taken away there is none, as on a machine without.
    if (!TestDeviceSet::enabled() || !deviceId.isEmpty() || what == QLatin1String("Screen"))
        return false;
    const char *kind = what == QLatin1String("Microphone") ? "audioinput" : "videoinput";
    return TestDeviceSet::instance().defaultDevice(kind).isEmpty();
}

// Ends the sessions nobody closed: the table holds plain pointers, so neither they nor their
// textures would go by themselves.
CallMediaHost::~CallMediaHost()
{
    for (Session *s : std::as_const(m_sessions)) {
        s->media.reset();
        if (m_textures)
            for (const int64_t t : std::as_const(s->textures))
                m_textures->unregisterTexture(t);
        delete s;
    }
}

// Events are dropped, not queued, while nobody listens. The sink is asked for anew each time
// because it can vanish between two events.
void CallMediaHost::send(engine::Value event)
{
    engine::EventSink *sink = m_sinkOf ? m_sinkOf() : nullptr;
    if (sink && sink->isActive())
        sink->success(event);
}

// Null means the error has been answered already, so the caller must leave result alone. A missing
// sessionId reads as 0, which matches no session because m_nextId starts at 1 and counts up.
CallMediaHost::Session *CallMediaHost::sessionOf(const engine::Value &args,
                                                 engine::MethodResult &result)
{
    Session *s = m_sessions.value(intOf(args, "sessionId"));
    if (!s)
        result.error(QStringLiteral("noSession"), QStringLiteral("The call has ended"));
    return s;
}

// Gives the same id for a key until its texture is removed, so a repeated subscribe registers no
// second one. 0 stands for no texture.
int64_t CallMediaHost::textureFor(Session &s, const QString &key)
{
    if (!m_textures)
        return 0;
    if (const auto it = s.textures.constFind(key); it != s.textures.cend())
        return *it;
    // The texture's callback can hold the media object directly because create() sets it once and
    // nothing puts another in its place.
    CallSession *media = s.media.get();
    const int64_t id =
        m_textures->registerTexture([media, key] { return media->latestFrame(key); });
    s.textures.insert(key, id);
    return id;
}

// False means the method lacks the "call." prefix and result is untouched, so the caller can offer
// it elsewhere. Once the prefix matches, the return is true and result has been answered, with
// notImplemented for an unknown name.
bool CallMediaHost::handle(const engine::MethodCall &call,
                           std::unique_ptr<engine::MethodResult> &result)
{
    const QString &m = call.method;
    const engine::Value &args = call.arguments;
    if (!m.startsWith(QLatin1String("call.")))
        return false;
    if (m == QLatin1String("call.create")) {
        create(args, *result);
        return true;
    }
    Session *s = sessionOf(args, *result);
    if (!s)
        return true;
    CallSession &media = *s->media;
    const int track = int(intOf(args, "trackId"));
    if (m == QLatin1String("call.close")) {
        // Out of the table first: the device signal handlers use the media of whatever is in
        // m_sessions, so a session without media must not be found there.
        m_sessions.remove(s->id);
        s->media.reset();
        if (m_textures)
            for (const int64_t t : std::as_const(s->textures))
                m_textures->unregisterTexture(t);
        delete s;
        result->success();
    } else if (m == QLatin1String("call.offer")) {
        media.createOffer();
        result->success();
    } else if (m == QLatin1String("call.remoteDescription")) {
        const auto t = transportOf(args);
        if (!t || !media.setRemoteDescription(*t, stringOf(args, "type"), stringOf(args, "sdp")))
            result->error(QStringLiteral("badSignal"),
                          QStringLiteral("The session description does not parse"));
        else
            result->success();
    } else if (m == QLatin1String("call.remoteCandidate")) {
        const auto t = transportOf(args);
        // A missing line index is passed as -1 to keep it apart from 0, which is the first media
        // line.
        if (!t || !media.addRemoteCandidate(*t, stringOf(args, "candidate"),
                                            int(intOf(args, "sdpMLineIndex", -1))))
            result->error(QStringLiteral("badSignal"),
                          QStringLiteral("The candidate does not parse"));
        else
            result->success();
    } else if (m == QLatin1String("call.publishMicrophone") ||
               m == QLatin1String("call.publishCamera") ||
               m == QLatin1String("call.publishScreen")) {
        // The first 12 characters are "call.publish", so "call.publishCamera" leaves "Camera".
        // publish() compares against these endings.
        publish(*s, args, m.mid(12), *result);
    } else if (m == QLatin1String("call.unpublish")) {
        media.removeTrack(track);
        // The key publish() registered the local picture under, "local:3" for track 3. A
        // microphone track has no texture, hence the test before take().
        const QString key = QStringLiteral("local:%1").arg(track);
        if (m_textures && s->textures.contains(key))
            m_textures->unregisterTexture(s->textures.take(key));
        result->success();
    } else if (m == QLatin1String("call.mute")) {
        media.setMuted(track, boolOf(args, "muted", true));
        result->success();
    } else if (m == QLatin1String("call.switchDevice")) {
        const QString device = stringOf(args, "deviceId");
        if (deviceGone(device) || !media.switchDevice(track, device))
            result->error(QStringLiteral("noDevice"),
                          QStringLiteral("The device could not be opened"));
        else
            result->success(mapOf({{"deviceId", engine::Value(device)}}));
    } else if (m == QLatin1String("call.switchOutput")) {
        const QString device = stringOf(args, "deviceId");
        if (deviceGone(device) || !media.switchOutput(device))
            result->error(QStringLiteral("noDevice"),
                          QStringLiteral("The audio output could not be opened"));
        else
            result->success(mapOf({{"deviceId", engine::Value(media.outputDevice())}}));
    } else if (m == QLatin1String("call.videoLimits")) {
        media.setVideoLimits(track, int(intOf(args, "maxBitrate")), int(intOf(args, "width")),
                             int(intOf(args, "height")));
        result->success();
    } else if (m == QLatin1String("call.mid")) {
        result->success(mapOf({{"mid", engine::Value(media.midOf(track))}}));
    } else if (m == QLatin1String("call.subscribe")) {
        const QString mid = stringOf(args, "mid");
        const bool enabled = boolOf(args, "enabled", true);
        media.setRemoteEnabled(mid, enabled);
        const QString key = QStringLiteral("remote:%1").arg(mid);
        int64_t texture = 0;
        // A stream counts as video unless kind says "audio", so a caller that leaves kind out gets
        // a texture. Disabling removes the texture and enabling again registers one anew, so an id
        // from an earlier answer must not be relied on.
        if (enabled && stringOf(args, "kind") != QLatin1String("audio"))
            texture = textureFor(*s, key);
        else if (!enabled && m_textures && s->textures.contains(key))
            m_textures->unregisterTexture(s->textures.take(key));
        result->success(mapOf({{"textureId", engine::Value(texture)}}));
    } else if (m == QLatin1String("call.state")) {
        result->success(
            mapOf({{"publisher", engine::Value(media.connectionState(Transport::Publisher))},
                   {"subscriber", engine::Value(media.connectionState(Transport::Subscriber))},
                   {"captures", engine::Value(int64_t(media.captureCount()))}}));
    } else if (m == QLatin1String("call.sendStats")) {
        const zel::media::SendStats st = media.sendStats(track);
        if (!st.found) {
            result->error(QStringLiteral("noTrack"), QStringLiteral("No such track"));
            return true;
        }
        result->success(mapOf({{"bytesSent", engine::Value(st.bytesSent)},
                               {"packetsSent", engine::Value(st.packetsSent)},
                               {"level", engine::Value(st.level)},
                               {"active", engine::Value(st.active)}}));
    } else if (m == QLatin1String("call.receiveStats")) {
        // Unlike sendStats, an unknown stream is no error here: found goes out with the other
        // fields, and the caller must look at it first.
        const zel::media::ReceiveStats st = media.receiveStats(stringOf(args, "mid"));
        result->success(mapOf({{"found", engine::Value(st.found)},
                               {"kind", engine::Value(st.kind)},
                               {"codec", engine::Value(st.codec)},
                               {"packetsReceived", engine::Value(st.packetsReceived)},
                               {"packetsLost", engine::Value(st.packetsLost)},
                               {"bytesReceived", engine::Value(st.bytesReceived)},
                               {"jitter", engine::Value(st.jitter)},
                               {"totalAudioEnergy", engine::Value(st.totalAudioEnergy)},
                               {"totalSamplesDuration", engine::Value(st.totalSamplesDuration)},
                               {"frameWidth", engine::Value(int64_t(st.frameWidth))},
                               {"frameHeight", engine::Value(int64_t(st.frameHeight))},
                               {"framesPerSecond", engine::Value(st.framesPerSecond)}}));
    } else if (m == QLatin1String("call.output")) {
        const QString output = stringOf(args, "deviceId");
        const auto rec = media.recording(int(intOf(args, "milliseconds", 500)), output);
        // Where the first sound of the span begins, as milliseconds before
        // its newest sample (-1: silent throughout).
        const long onset = zel::media::firstLoudSample(rec.samples, kOnsetLevel);
        // Counts back from the end of the recording. At a rate of 48000, say, 24000 samples with
        // the first loud one at index 12000 give (24000 - 12000) * 1000 / 48000 = 250 ms. An onset
        // inside the span is above 0, since its index is below the size, so -1 cannot be mistaken
        // for one.
        const double onsetAgoMs = onset < 0 ? -1.0
                                            : double(long(rec.samples.size()) - onset) * 1000.0 /
                                                  CallSession::kSampleRate;
        // Level and frequency are taken over the whole span, any silence before the onset
        // included. They are computed from the same samples as the onset, so the values belong
        // together.
        result->success(mapOf(
            {{"level", engine::Value(zel::media::rmsLevel(rec.samples))},
             {"frequency",
              engine::Value(zel::media::dominantFrequency(rec.samples, CallSession::kSampleRate))},
             {"onsetAgoMs", engine::Value(onsetAgoMs)},
             {"newestAtUs", engine::Value(int64_t(rec.newestAtUs))},
             {"deviceId", engine::Value(output.isEmpty() ? media.outputDevice() : output)}}));
    } else {
        result->notImplemented();
    }
    return true;
}

void CallMediaHost::create(const engine::Value &args, engine::MethodResult &result)
{
    zel::media::SessionConfig config;
    // Only emptiness counts, not the value: even "0" turns the test devices on.
    config.testDevices = !qEnvironmentVariableIsEmpty("ZEL_MEDIA_TEST_DEVICES");
    config.outputDeviceId = stringOf(args, "outputDeviceId");
    if (const engine::Value *servers = args.find("iceServers"))
        if (const auto *list = servers->get<engine::ValueList>())
            for (const engine::Value &entry : *list) {
                zel::media::IceServer server;
                if (const engine::Value *urls = entry.find("urls"))
                    if (const auto *each = urls->get<engine::ValueList>())
                        for (const engine::Value &url : *each)
                            server.urls.push_back(url.toQString());
                server.username = stringOf(entry, "username");
                server.credential = stringOf(entry, "credential");
                // An entry without a list of urls ends up with none and is left out; the others
                // keep their order.
                if (!server.urls.empty())
                    config.iceServers.push_back(std::move(server));
            }
    QString error;
    auto media = zel::media::CallMediaLoader::createSession(config, &error);
    if (!media) {
        result.error(QStringLiteral("mediaUnavailable"), error);
        return;
    }
    auto *s = new Session;
    s->id = m_nextId++;
    s->media = std::move(media);
    const qint64 id = s->id;
    CallSession::Callbacks cb;
    cb.localDescription = [this, id](Transport t, QString type, QString sdp) {
        send(mapOf({{"event", engine::Value("localDescription")},
                    {"sessionId", engine::Value(int64_t(id))},
                    {"transport", engine::Value(zel::media::transportName(t))},
                    {"type", engine::Value(type)},
                    {"sdp", engine::Value(sdp)}}));
    };
    cb.localCandidate = [this, id](Transport t, QString candidate, int mline) {
        send(mapOf({{"event", engine::Value("localCandidate")},
                    {"sessionId", engine::Value(int64_t(id))},
                    {"transport", engine::Value(zel::media::transportName(t))},
                    {"candidate", engine::Value(candidate)},
                    {"sdpMLineIndex", engine::Value(int64_t(mline))}}));
    };
    cb.connectionState = [this, id](Transport t, QString state) {
        send(mapOf({{"event", engine::Value("connectionState")},
                    {"sessionId", engine::Value(int64_t(id))},
                    {"transport", engine::Value(zel::media::transportName(t))},
                    {"state", engine::Value(state)}}));
    };
    cb.remoteTrack = [this, id](QString mid, QString kind) {
        send(mapOf({{"event", engine::Value("remoteTrack")},
                    {"sessionId", engine::Value(int64_t(id))},
                    {"mid", engine::Value(mid)},
                    {"kind", engine::Value(kind)}}));
    };
    // Captures the session itself, as it needs the texture table; the other callbacks get by with
    // the number. A frame whose key has no texture is dropped, for instance one that comes after
    // an unsubscribe. Marking moves no picture: the texture's own callback fetches it through
    // latestFrame().
    cb.frameAvailable = [this, s](QString key) {
        if (m_textures && s->textures.contains(key))
            m_textures->markFrameAvailable(s->textures.value(key));
    };
    cb.captureActive = [this, id](int track, bool active) {
        send(mapOf({{"event", engine::Value("captureState")},
                    {"sessionId", engine::Value(int64_t(id))},
                    {"trackId", engine::Value(int64_t(track))},
                    {"active", engine::Value(active)}}));
    };
    cb.error = [this, id](QString message) {
        send(mapOf({{"event", engine::Value("error")},
                    {"sessionId", engine::Value(int64_t(id))},
                    {"message", engine::Value(message)}}));
    };
    // Set before the session enters the table and its id is answered, so no method can reach a
    // session without callbacks.
    s->media->setCallbacks(std::move(cb));
    m_sessions.insert(id, s);
    result.success(mapOf({{"sessionId", engine::Value(int64_t(id))}}));
}

// Both branches return on success, so the end is reached only when no track was added. Track 0 is
// the sign of that, and error then holds the reason, if one was given.
void CallMediaHost::publish(Session &s, const engine::Value &args, const QString &what,
                            engine::MethodResult &result)
{
    QString error;
    int track = 0;
    QString device;
    // Screens are named by sourceId, the other kinds by deviceId. Checking before the session is
    // touched means a test device that is gone adds no track.
    if (deviceGone(stringOf(args, what == QLatin1String("Screen") ? "sourceId" : "deviceId")) ||
        noDefaultLeft(what, stringOf(args, "deviceId"))) {
        result.error(QStringLiteral("noDevice"), QStringLiteral("No device detected"));
        return;
    }
    if (what == QLatin1String("Microphone")) {
        zel::media::AudioSendOptions o;
        o.deviceId = stringOf(args, "deviceId");
        o.echoCancellation = boolOf(args, "echoCancellation", true);
        o.noiseSuppression = boolOf(args, "noiseSuppression", true);
        o.autoGainControl = boolOf(args, "autoGainControl", true);
        o.highPassFilter = boolOf(args, "highPassFilter", true);
        o.dtx = boolOf(args, "dtx", true);
        o.fec = boolOf(args, "fec", true);
        o.maxBitrate = int(intOf(args, "maxBitrate", o.maxBitrate));
        track = s.media->addAudio(o, &error);
        if (track) {
            result.success(mapOf({{"trackId", engine::Value(int64_t(track))},
                                  {"deviceId", engine::Value(o.deviceId)}}));
            return;
        }
    } else {
        zel::media::VideoSendOptions o;
        const bool screen = what == QLatin1String("Screen");
        o.kind = screen ? zel::media::VideoSendOptions::Kind::Screen
                        : zel::media::VideoSendOptions::Kind::Camera;
        o.deviceId = stringOf(args, screen ? "sourceId" : "deviceId");
        o.width = int(intOf(args, "width", o.width));
        o.height = int(intOf(args, "height", o.height));
        o.fps = int(intOf(args, "fps", o.fps));
        o.maxBitrate = int(intOf(args, "maxBitrate", o.maxBitrate));
        // One value of 0 or below replaces all three, so the size and rate always come as a set:
        // 1280 x 0 at 15 becomes 640 x 360 at 30.
        if (o.width <= 0 || o.height <= 0 || o.fps <= 0) {
            o.width = 640;
            o.height = 360;
            o.fps = 30;
        }
        track = s.media->addVideo(o, &error);
        if (track) {
            // Can only follow addVideo(), because the key contains the track id. "call.unpublish"
            // builds the same key to find the texture again.
            const int64_t texture = textureFor(s, QStringLiteral("local:%1").arg(track));
            result.success(mapOf({{"trackId", engine::Value(int64_t(track))},
                                  {"textureId", engine::Value(texture)},
                                  {screen ? "sourceId" : "deviceId", engine::Value(o.deviceId)}}));
            return;
        }
    }
    // The reason picks the message here and goes out itself as the error code below. An empty
    // reason becomes "captureFailed" with the general message; an unfamiliar one keeps its code
    // and gets that message too.
    const QString message = error == QLatin1String("noDevice")
                                ? QStringLiteral("No device detected")
                            : error == QLatin1String("noSource")
                                ? QStringLiteral("The screen or window to share is no longer there")
                                : QStringLiteral("The device could not be opened");
    result.error(error.isEmpty() ? QStringLiteral("captureFailed") : error, message);
}

} // namespace zel_plugins
