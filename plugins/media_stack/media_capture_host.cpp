/*
 * Lists the devices and runs microphone, camera and screen captures outside a call. Microphones
 * and cameras go through requestOf() and openCapture(), which checks that the device is there
 * before the media component is asked; screens go through ScreenCapture. Running captures sit in
 * one table per kind, under numbers from a shared counter, and the answered captureId names them
 * in later calls. A camera's texture is marked by the callback watchFrames() sets. Once
 * watchDevices() has run, device changes go out as events through reportChange().
 */
#include "media_capture_host.h"

#include "engine_args.h"
#include "screen_capture.h"
#include "test_device_set.h"

#include "call_media/call_media_loader.h"
#include "engine/texture_registrar.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

#include <algorithm>

namespace zel_plugins {

using engine_args::intOf;
using engine_args::mapOf;
using engine_args::stringOf;

namespace {

// Qt gives device identifiers as bytes, the channel carries text. missingDevice() compares in this
// same form, so an identifier from "devices.list" finds its device again.
QString idOf(const QByteArray &id)
{
    return QString::fromUtf8(id);
}

engine::Value deviceValue(const QString &id, const QString &label, const char *kind)
{
    engine::ValueMap map;
    map.emplace_back(engine::Value("deviceId"), engine::Value(id));
    map.emplace_back(engine::Value("label"), engine::Value(label));
    map.emplace_back(engine::Value("kind"), engine::Value(kind));
    return engine::Value(std::move(map));
}

// The default first, the others in the platform's order.
template <class Device> QList<Device> defaultFirst(QList<Device> all, const Device &fallback)
{
    // Moves instead of swapping, so the rest keeps its order: A, B, C with C as the default
    // becomes C, A, B. An empty list, or a default that is not in it, leaves the list unchanged.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i) == fallback) {
            all.move(i, 0);
            break;
        }
    }
    return all;
}

qint64 captureIdOf(const engine::Value &args)
{
    return intOf(args, "captureId");
}

// Why a device cannot be captured before anything opens it: a named device
// that is not there, or a default of a kind that has none. Empty when there
// is something to open.
QString missingDevice(const char *kind, const QString &deviceId)
{
    if (TestDeviceSet::enabled()) {
        const TestDeviceSet &set = TestDeviceSet::instance();
        if (deviceId.isEmpty() ? set.defaultDevice(kind).isEmpty() : !set.present(deviceId))
            return qstrcmp(kind, "videoinput") == 0 ? QStringLiteral("No camera detected")
                                                    : QStringLiteral("No audio device detected");
        // With test devices on, the machine's own devices are not consulted at all, so the result
        // does not depend on its hardware.
        return {};
    }
    if (qstrcmp(kind, "videoinput") == 0) {
        const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
        // Without an identifier one camera of any name is enough; a named one must match exactly.
        // The device can still go before it is opened, and then openCapture() reports that failure
        // instead.
        const bool there = deviceId.isEmpty() ? !cameras.isEmpty()
                                              : std::any_of(cameras.cbegin(), cameras.cend(),
                                                            [&deviceId](const QCameraDevice &d) {
                                                                return idOf(d.id()) == deviceId;
                                                            });
        return there ? QString() : QStringLiteral("No camera detected");
    }
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const bool there =
        deviceId.isEmpty()
            ? !inputs.isEmpty()
            : std::any_of(inputs.cbegin(), inputs.cend(),
                          [&deviceId](const QAudioDevice &d) { return idOf(d.id()) == deviceId; });
    return there ? QString() : QStringLiteral("No audio device detected");
}

// Each number is judged alone and copied only when above 0; otherwise the request's own default
// stays. Width 0 with height 480 changes just the height. testDevices is left for openCapture() to
// set.
zel::media::CaptureRequest requestOf(bool camera, const engine::Value &args)
{
    zel::media::CaptureRequest r;
    r.kind = camera ? zel::media::CaptureRequest::Kind::Camera
                    : zel::media::CaptureRequest::Kind::Microphone;
    r.deviceId = stringOf(args, "deviceId");
    if (const int64_t w = intOf(args, "width"); w > 0)
        r.width = int(w);
    if (const int64_t h = intOf(args, "height"); h > 0)
        r.height = int(h);
    if (const int64_t fps = intOf(args, "fps"); fps > 0)
        r.fps = int(fps);
    return r;
}

} // namespace

// One capture outside a call, in the call media component: the device layer
// a call's capture uses. A camera's pictures are published as a texture,
// which stays when the capture moves to another camera.
struct MediaCaptureHost::Opened
{
    // Null means failure, and openCapture() then makes sure that code is not empty, so callers
    // need to test only this pointer.
    std::unique_ptr<zel::media::LocalCapture> media;
    QString code;
    QString message;
};

// Owned by m_audio or m_cameras through a plain pointer and freed by release(). A camera's texture
// callback holds this address, so the struct stays for the whole capture while the media inside it
// may be replaced.
struct MediaCaptureHost::Capture
{
    zel::media::CaptureRequest request; // as asked: the device, the picture's size
    std::unique_ptr<zel::media::LocalCapture> media;
    // 0 for a microphone, and for a camera when there is no registrar; the code below takes it as
    // nothing to mark or unregister.
    int64_t textureId = 0;
};

// Takes the request by value because it fills in testDevices and the test default. The caller's
// copy, which ends up in Capture::request, stays as asked.
MediaCaptureHost::Opened MediaCaptureHost::openCapture(zel::media::CaptureRequest request)
{
    Opened out;
    const bool camera = request.kind == zel::media::CaptureRequest::Kind::Camera;
    const char *kind = camera ? "videoinput" : "audioinput";
    const QString missing = missingDevice(kind, request.deviceId);
    if (!missing.isEmpty()) {
        out.code = QStringLiteral("noDevice");
        out.message = missing;
        return out;
    }
    request.testDevices = TestDeviceSet::enabled();
    // The default test device is the first one still there.
    if (request.deviceId.isEmpty() && request.testDevices)
        request.deviceId = TestDeviceSet::instance().defaultDevice(kind);
    out.media = zel::media::CallMediaLoader::openCapture(request, &out.code, &out.message);
    // The component may fail without naming a reason; the caller would otherwise send an error
    // with an empty code.
    if (!out.media && out.code.isEmpty())
        out.code = QStringLiteral("captureFailed");
    return out;
}

// Callbacks belong to the media object, so this must run again whenever Capture::media is
// replaced, or new frames would no longer be marked. The camera must already be in m_cameras, else
// nothing is set.
void MediaCaptureHost::watchFrames(qint64 id)
{
    Capture *c = m_cameras.value(id);
    if (!c)
        return;
    zel::media::LocalCapture::Callbacks cb;
    // Looks the capture up by number at each frame instead of holding the pointer, so a call that
    // comes after release() finds nothing and does nothing.
    cb.frameAvailable = [this, id] {
        Capture *c = m_cameras.value(id);
        if (c && m_textures && c->textureId)
            m_textures->markFrameAvailable(c->textureId);
    };
    c->media->setCallbacks(std::move(cb));
}

// The entry leaves the table first, so nothing can look up a capture that is being freed. The
// texture goes while media is still alive, because its callback reads media through the capture.
// An unknown id is ignored, so stopping twice still succeeds.
void MediaCaptureHost::release(QHash<qint64, Capture *> &captures, qint64 id)
{
    Capture *c = captures.take(id);
    if (!c)
        return;
    if (m_textures && c->textureId)
        m_textures->unregisterTexture(c->textureId);
    delete c;
}

MediaCaptureHost::MediaCaptureHost(engine::BinaryMessenger *messenger,
                                   engine::TextureRegistrar *textures)
    : MediaCaptureHost(SinkOf(), textures)
{
    m_sinkOf = [this] { return m_ownSink.get(); };
    engine::EventChannel(messenger, QString::fromLatin1(kDeviceEvents))
        .setStreamHandler(
            {[this](const engine::Value &,
                    std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::StreamError> {
                 m_ownSink = std::move(sink);
                 // Listening alone starts the watch, as a listener may wait for changes before any
                 // method has been called.
                 watchDevices();
                 return std::nullopt;
             },
             [this](const engine::Value &) -> std::optional<engine::StreamError> {
                 m_ownSink.reset();
                 return std::nullopt;
             }});
}

// Sees no listener arrive when the plug-in holds the stream, so the device watch then starts with
// the first method call in handle().
MediaCaptureHost::MediaCaptureHost(SinkOf events, engine::TextureRegistrar *textures)
    : m_textures(textures)
    , m_sinkOf(std::move(events))
{
    // A test device taken away leaves a capture on it silent or black; a
    // stalled one stops delivering samples.
    if (TestDeviceSet::enabled()) {
        // Captures on other devices get the signal too, as the host does not compare identifiers
        // itself. The stall below goes to microphones alone.
        connect(&TestDeviceSet::instance(), &TestDeviceSet::removed, this,
                [this](const QString &deviceId) {
                    for (Capture *c : std::as_const(m_audio))
                        c->media->deviceRemoved(deviceId);
                    for (Capture *c : std::as_const(m_cameras))
                        c->media->deviceRemoved(deviceId);
                });
        connect(&TestDeviceSet::instance(), &TestDeviceSet::stalledChanged, this,
                [this](const QString &deviceId, bool stalled) {
                    for (Capture *c : std::as_const(m_audio))
                        c->media->stallTestDevice(deviceId, stalled);
                });
    }
}

MediaCaptureHost::~MediaCaptureHost()
{
    // keys() returns a separate list, which the loop needs because release() removes entries from
    // the table as it goes.
    for (const qint64 id : m_audio.keys())
        release(m_audio, id);
    for (const qint64 id : m_cameras.keys())
        release(m_cameras, id);
    qDeleteAll(m_screens);
}

void MediaCaptureHost::watchDevices()
{
    // The audio and camera back ends start with the first instance, so the
    // program starts them only once something asks for devices; the change
    // signals come only from an instance.
    if (m_devices)
        return;
    // Kept as long as the host lives. The test above makes the connections happen once; a second
    // round would send the event twice for each change.
    m_devices = std::make_unique<QMediaDevices>();
    connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this,
            &MediaCaptureHost::reportChange);
    connect(m_devices.get(), &QMediaDevices::audioOutputsChanged, this,
            &MediaCaptureHost::reportChange);
    connect(m_devices.get(), &QMediaDevices::videoInputsChanged, this,
            &MediaCaptureHost::reportChange);
    if (TestDeviceSet::enabled())
        connect(&TestDeviceSet::instance(), &TestDeviceSet::changed, this,
                &MediaCaptureHost::reportChange);
}

// The order carries meaning: no field marks the default, so it is the first entry of its kind.
// With test devices on, the list holds the test set alone.
engine::Value MediaCaptureHost::listDevices()
{
    if (TestDeviceSet::enabled())
        return TestDeviceSet::instance().list();
    engine::ValueList list;
    for (const QAudioDevice &d :
         defaultFirst(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput()))
        list.push_back(deviceValue(idOf(d.id()), d.description(), "audioinput"));
    for (const QCameraDevice &d :
         defaultFirst(QMediaDevices::videoInputs(), QMediaDevices::defaultVideoInput()))
        list.push_back(deviceValue(idOf(d.id()), d.description(), "videoinput"));
    for (const QAudioDevice &d :
         defaultFirst(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput()))
        list.push_back(deviceValue(idOf(d.id()), d.description(), "audiooutput"));
    return engine::Value(std::move(list));
}

// False leaves result unanswered, both for a foreign prefix and for an unknown method under a
// known one, so the caller must still deal with it. The "devices.test..." controls fall in the
// second group when test devices are off.
bool MediaCaptureHost::handle(const engine::MethodCall &call,
                              std::unique_ptr<engine::MethodResult> &result)
{
    const QString &m = call.method;
    const engine::Value &args = call.arguments;
    if (!m.startsWith(QLatin1String("devices.")) && !m.startsWith(QLatin1String("microphone.")) &&
        !m.startsWith(QLatin1String("camera.")) && !m.startsWith(QLatin1String("screen.")))
        return false;
    // Returns at once after the first time. It comes before the listing so that a change right
    // after "devices.list" is already being watched for.
    watchDevices();
    if (m == QLatin1String("devices.list")) {
        result->success(listDevices());
    } else if (TestDeviceSet::enabled() && (m == QLatin1String("devices.testUnplug") ||
                                            m == QLatin1String("devices.testPlug"))) {
        // Test controls of the test device set; absent otherwise.
        const QString id = stringOf(args, "deviceId");
        TestDeviceSet &set = TestDeviceSet::instance();
        result->success(engine::Value(m == QLatin1String("devices.testUnplug") ? set.unplug(id)
                                                                               : set.plug(id)));
    } else if (TestDeviceSet::enabled() && m == QLatin1String("devices.testStall")) {
        const engine::Value *stalled = args.find("stalled");
        // Only an explicit false ends a stall; a missing or non-boolean argument counts as true.
        const bool on = !stalled || !stalled->get<bool>() || *stalled->get<bool>();
        result->success(
            engine::Value(TestDeviceSet::instance().stall(stringOf(args, "deviceId"), on)));
    } else if (m == QLatin1String("microphone.start")) {
        startMicrophone(args, *result);
    } else if (m == QLatin1String("microphone.stats")) {
        Capture *c = m_audio.value(captureIdOf(args));
        if (!c) {
            result->error(QStringLiteral("noCapture"),
                          QStringLiteral("The microphone has stopped"));
            return true;
        }
        result->success(mapOf({{"bytes", engine::Value(c->media->bytes())},
                               {"level", engine::Value(c->media->level())},
                               {"active", engine::Value(c->media->active())}}));
    } else if (m == QLatin1String("microphone.stop")) {
        release(m_audio, captureIdOf(args));
        result->success();
    } else if (m == QLatin1String("camera.start")) {
        startCamera(args, *result);
    } else if (m == QLatin1String("camera.switch")) {
        switchCamera(args, *result);
    } else if (m == QLatin1String("camera.stop")) {
        release(m_cameras, captureIdOf(args));
        result->success();
    } else if (m == QLatin1String("screen.start")) {
        startScreen(args, *result);
    } else if (m == QLatin1String("screen.stop")) {
        // take() gives null for an unknown id, and deleting null does nothing, so this stop
        // succeeds either way.
        delete m_screens.take(captureIdOf(args));
        result->success();
    } else {
        return false;
    }
    return true;
}

void MediaCaptureHost::startMicrophone(const engine::Value &args, engine::MethodResult &result)
{
    // Nobody hears this capture: it only meters, so no voice processing
    // runs on it whatever the flags ask.
    const zel::media::CaptureRequest request = requestOf(false, args);
    Opened opened = openCapture(request);
    if (!opened.media) {
        result.error(opened.code, opened.message);
        return;
    }
    const qint64 id = m_nextId++;
    auto *c = new Capture;
    c->request = request;
    c->media = std::move(opened.media);
    m_audio.insert(id, c);
    // Names the device the capture reports, not the one asked for: a request for the default comes
    // in with an empty identifier.
    result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                          {"deviceId", engine::Value(c->media->deviceId())}}));
}

void MediaCaptureHost::startCamera(const engine::Value &args, engine::MethodResult &result)
{
    const zel::media::CaptureRequest request = requestOf(true, args);
    Opened opened = openCapture(request);
    if (!opened.media) {
        result.error(opened.code, opened.message);
        return;
    }
    const qint64 id = m_nextId++;
    auto *c = new Capture;
    c->request = request;
    c->media = std::move(opened.media);
    // Reads c->media at each pull instead of holding the media object, so after switchCamera() the
    // same texture shows the new camera.
    if (m_textures)
        c->textureId = m_textures->registerTexture([c] { return c->media->latestFrame(); });
    m_cameras.insert(id, c);
    watchFrames(id);
    result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                          {"textureId", engine::Value(c->textureId)},
                          {"deviceId", engine::Value(c->media->deviceId())}}));
}

void MediaCaptureHost::switchCamera(const engine::Value &args, engine::MethodResult &result)
{
    const qint64 id = captureIdOf(args);
    Capture *c = m_cameras.value(id);
    if (!c) {
        result.error(QStringLiteral("noCapture"), QStringLiteral("The camera has stopped"));
        return;
    }
    // The new camera opens before the old one goes: one that does not open
    // leaves the running capture as it was.
    zel::media::CaptureRequest request = c->request;
    // Size and rate stay as asked in "camera.start"; only the device changes, and an empty
    // identifier asks for the default again.
    request.deviceId = stringOf(args, "deviceId");
    Opened opened = openCapture(request);
    if (!opened.media) {
        result.error(opened.code, opened.message);
        return;
    }
    // Assigning media destroys the old capture. Its number and texture id stay valid, so the
    // answer needs to name only the device.
    c->request = request;
    c->media = std::move(opened.media);
    // The old callbacks went with the old media object.
    watchFrames(id);
    result.success(mapOf({{"deviceId", engine::Value(c->media->deviceId())}}));
}

void MediaCaptureHost::startScreen(const engine::Value &args, engine::MethodResult &result)
{
    const QString source = stringOf(args, "sourceId");
    // Whether the source exists shows only in open(). On failure the object is not yet in
    // m_screens, so it has to be deleted here.
    auto *capture = new ScreenCapture(m_textures, this);
    const QSize size(int(intOf(args, "width")), int(intOf(args, "height")));
    if (!capture->open(source, size, int(intOf(args, "fps")))) {
        delete capture;
        result.error(QStringLiteral("noSource"),
                     QStringLiteral("The screen or window to share is no longer there"));
        return;
    }
    const qint64 id = m_nextId++;
    m_screens.insert(id, capture);
    result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                          {"textureId", engine::Value(int64_t(capture->textureId()))},
                          {"sourceId", engine::Value(capture->sourceId())}}));
}

// Changes of microphones, outputs, cameras and the test set all end here, and the event does not
// say which. A listener finds out by asking for "devices.list" again.
void MediaCaptureHost::reportChange()
{
    engine::EventSink *sink = m_sinkOf ? m_sinkOf() : nullptr;
    if (sink && sink->isActive())
        sink->success(mapOf({{"event", engine::Value("devicesChanged")}}));
}

} // namespace zel_plugins
