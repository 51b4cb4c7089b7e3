/*
 * Answers the media channel's method calls from an in-memory device list and tables of running
 * captures, so a client can open, read, switch and stop devices without hardware. A call enters
 * through handle, which offers the call media's methods to a test's handler, logs the rest, and
 * either sets an open aside or passes it to answer, which completes the result. Cameras and the
 * screen share one table and register a texture whose callback draws a numbered picture on
 * request. Plugging and unplugging change the list that later calls look up and tell a listening
 * client through the event sink.
 */
#include "synthetic_media_stack.h"

#include <QPainter>

namespace zeltest {

namespace {
engine::Value mapOf(std::initializer_list<std::pair<const char *, engine::Value>> entries)
{
    engine::ValueMap map;
    for (const auto &[key, value] : entries)
        map.emplace_back(engine::Value(key), value);
    return engine::Value(std::move(map));
}

// A missing key gives an empty string, which find() takes as a request for the default device.
QString stringOf(const engine::Value &args, const char *key)
{
    const engine::Value *v = args.find(key);
    return v ? v->toQString() : QString();
}

// A missing or non-integer id becomes 0. Ids count up from 1, so 0 matches no capture: a stats
// call then fails and a stop does nothing.
qint64 idOf(const engine::Value &args)
{
    const engine::Value *v = args.find("captureId");
    return v ? v->toInt().value_or(0) : 0;
}
} // namespace

// With no registrar given, m_frames points at the stack's own m_textures, so the code below need
// not tell the two cases apart.
SyntheticMediaStack::SyntheticMediaStack(engine::BinaryMessenger *platformSide,
                                         engine::TextureRegistrar *textures)
    : m_devices(standardSet())
    , m_frames(textures ? textures : &m_textures)
{
    engine::MethodChannel(platformSide, QStringLiteral("zelvaro/media_stack"))
        .setMethodCallHandler(
            [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
                handle(call, std::move(result));
            });
    engine::EventChannel(platformSide, QStringLiteral("zelvaro/media_stack/devices"))
        .setStreamHandler(
            {[this](const engine::Value &,
                    std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::StreamError> {
                 // A later listener replaces the earlier sink. While the sink is null,
                 // reportChange drops its events.
                 m_sink = std::move(sink);
                 return std::nullopt;
             },
             [this](const engine::Value &) -> std::optional<engine::StreamError> {
                 m_sink.reset();
                 return std::nullopt;
             }});
}

SyntheticMediaStack::~SyntheticMediaStack() = default;

QList<SyntheticMediaStack::Device> SyntheticMediaStack::standardSet()
{
    return {{"mic-default", "Default microphone", "audioinput"},
            {"mic-usb", "USB microphone", "audioinput"},
            {"cam-front", "Front camera", "videoinput"},
            {"speaker-default", "Speakers", "audiooutput"}};
}

// The device goes to the end of the list, so it becomes the default only when no other of its kind
// is there.
void SyntheticMediaStack::plug(const Device &device)
{
    m_devices << device;
    reportChange();
}

// Once mic-default is gone, mic-usb is the default microphone, being the first left of its kind.
// The change is reported even when no device had the id.
void SyntheticMediaStack::unplug(const QString &id)
{
    m_devices.removeIf([&](const Device &d) { return d.id == id; });
    // Captures of the device end with it.
    for (auto it = m_mics.begin(); it != m_mics.end();)
        it = it->deviceId == id ? m_mics.erase(it) : std::next(it);
    for (auto it = m_cameras.begin(); it != m_cameras.end();) {
        if (it->deviceId == id) {
            // The texture id lives in the entry, so the texture has to go before the entry is
            // erased.
            m_frames->unregisterTexture(it->textureId);
            it = m_cameras.erase(it);
        } else {
            ++it;
        }
    }
    reportChange();
}

// The list is emptied before the first answer, so an open that arrives during the loop joins a
// fresh list and does not disturb the one being walked. Devices are looked up now, not when the
// call came: one unplugged meanwhile gives noDevice. Holding itself stays on until
// setHoldOpens(false).
void SyntheticMediaStack::releaseHeldOpens()
{
    auto held = std::exchange(m_held, {});
    for (auto &[call, result] : held)
        answer(call, *result);
}

QImage SyntheticMediaStack::pictureFor(const QString &deviceId, int frame)
{
    QImage image(320, 180, QImage::Format_RGB32);
    // The hue moves 40 degrees a frame and repeats after nine: frame 10 gives 400 % 360 = 40, the
    // colour of frame 1. The drawn number still tells them apart.
    image.fill(QColor::fromHsv((frame * 40) % 360, 200, 200));
    QPainter p(&image);
    p.drawText(image.rect(), Qt::AlignCenter,
               deviceId + QStringLiteral(" #") + QString::number(frame));
    return image;
}

// Id and kind must both match, so mic-usb asked for as a camera gives null, as does an unknown id;
// neither falls back to the default. The pointer leads into m_devices and holds until that list
// changes.
const SyntheticMediaStack::Device *SyntheticMediaStack::find(const QString &id,
                                                             const QString &kind) const
{
    if (id.isEmpty())
        return defaultOf(kind);
    for (const Device &d : m_devices)
        if (d.id == id && d.kind == kind)
            return &d;
    return nullptr;
}

const SyntheticMediaStack::Device *SyntheticMediaStack::defaultOf(const QString &kind) const
{
    for (const Device &d : m_devices)
        if (d.kind == kind)
            return &d;
    return nullptr;
}

void SyntheticMediaStack::handle(const engine::MethodCall &call,
                                 std::unique_ptr<engine::MethodResult> result)
{
    // The handler gets the result by reference. If it returns false it must leave the result in
    // place, since the code below still completes it. Calls it takes are not logged.
    if (m_callHandler && call.method.startsWith(QLatin1String("call.")) &&
        m_callHandler(call, result))
        return;
    const bool open = call.method == QLatin1String("microphone.start") ||
                      call.method == QLatin1String("camera.start") ||
                      call.method == QLatin1String("screen.start");
    const char *which = call.method == QLatin1String("screen.start") ? "sourceId" : "deviceId";
    // Logged before the hold check, so a held open shows in calls() at once, and just once, as its
    // release goes straight to answer.
    m_calls << (open ? call.method + QLatin1Char(' ') + stringOf(call.arguments, which)
                     : call.method);
    if (open && m_holdOpens) {
        m_held.emplace_back(call, std::move(result));
        return;
    }
    answer(call, *result);
}

void SyntheticMediaStack::answer(const engine::MethodCall &call, engine::MethodResult &result)
{
    const QString &m = call.method;
    const engine::Value &args = call.arguments;
    if (m == QLatin1String("devices.list")) {
        engine::ValueList list;
        // Grouped by kind whatever the plugging order: a microphone plugged in last is still
        // listed before the cameras.
        for (const QString kind : {"audioinput", "videoinput", "audiooutput"})
            for (const Device &d : m_devices)
                if (d.kind == kind)
                    list.push_back(mapOf({{"deviceId", engine::Value(d.id)},
                                          {"label", engine::Value(d.label)},
                                          {"kind", engine::Value(d.kind)}}));
        result.success(engine::Value(std::move(list)));
    } else if (m == QLatin1String("microphone.start")) {
        const Device *d = find(stringOf(args, "deviceId"), QStringLiteral("audioinput"));
        if (!d) {
            result.error(QStringLiteral("noDevice"), QStringLiteral("No audio device detected"));
            return;
        }
        // Microphones, cameras and screens draw from one counter, so a camera's id cannot match a
        // microphone.
        const qint64 id = m_nextId++;
        m_mics.insert(id, {d->id});
        result.success(
            mapOf({{"captureId", engine::Value(int64_t(id))}, {"deviceId", engine::Value(d->id)}}));
    } else if (m == QLatin1String("microphone.stats")) {
        auto it = m_mics.find(idOf(args));
        if (it == m_mics.end()) {
            result.error(QStringLiteral("noCapture"), QStringLiteral("The microphone has stopped"));
            return;
        }
        // Grows by calls, not by time: the third stats call reports 9600 bytes.
        it->bytes += 3200; // 100 ms of 16 kHz mono 16-bit samples
        result.success(mapOf({{"bytes", engine::Value(int64_t(it->bytes))},
                              {"level", engine::Value(m_tone)},
                              {"active", engine::Value(true)}}));
    } else if (m == QLatin1String("microphone.stop")) {
        m_mics.remove(idOf(args));
        result.success();
    } else if (m == QLatin1String("camera.start")) {
        const Device *d = find(stringOf(args, "deviceId"), QStringLiteral("videoinput"));
        if (!d) {
            result.error(QStringLiteral("noDevice"), QStringLiteral("No camera detected"));
            return;
        }
        const qint64 id = m_nextId++;
        Camera cam{d->id};
        auto *self = this;
        // The callback looks the capture up by id at each draw, because the hash may move its
        // entries and a stop removes them. A draw after the stop gets a null image.
        cam.textureId = m_frames->registerTexture([self, id] {
            auto it = self->m_cameras.find(id);
            return it == self->m_cameras.end() ? QImage() : pictureFor(it->deviceId, it->frame++);
        });
        // Inserted before the frame is announced, so a draw that follows finds the capture and
        // shows frame 0.
        m_cameras.insert(id, cam);
        m_frames->markFrameAvailable(cam.textureId);
        result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                              {"textureId", engine::Value(int64_t(cam.textureId))},
                              {"deviceId", engine::Value(d->id)}}));
    } else if (m == QLatin1String("camera.switch")) {
        auto it = m_cameras.find(idOf(args));
        const Device *d = find(stringOf(args, "deviceId"), QStringLiteral("videoinput"));
        if (it == m_cameras.end() || !d) {
            result.error(QString::fromLatin1(it == m_cameras.end() ? "noCapture" : "noDevice"),
                         QStringLiteral("The camera is not available"));
            return;
        }
        // Capture id, texture and frame count stay, so the same view goes on with the new device's
        // name in the picture.
        it->deviceId = d->id;
        result.success(mapOf({{"deviceId", engine::Value(d->id)}}));
    } else if (m == QLatin1String("screen.start")) {
        // One screen, drawn like a camera under the source's name.
        const QString source = stringOf(args, "sourceId");
        // An empty source is refused too, unlike an empty device id, which means the default.
        if (source != QLatin1String("screen:0")) {
            result.error(QStringLiteral("noSource"),
                         QStringLiteral("The screen or window to share is no longer there"));
            return;
        }
        const qint64 id = m_nextId++;
        Camera cam{source};
        auto *self = this;
        cam.textureId = m_frames->registerTexture([self, id] {
            auto it = self->m_cameras.find(id);
            return it == self->m_cameras.end() ? QImage() : pictureFor(it->deviceId, it->frame++);
        });
        m_cameras.insert(id, cam);
        m_frames->markFrameAvailable(cam.textureId);
        result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                              {"textureId", engine::Value(int64_t(cam.textureId))},
                              {"sourceId", engine::Value(source)}}));
    } else if (m == QLatin1String("desktopCapturer.getSources")) {
        // The one screen, for the screen-share picker.
        engine::ValueList list;
        list.push_back(mapOf({{"id", engine::Value("screen:0")},
                              {"name", engine::Value("Screen 1")},
                              {"type", engine::Value("screen")},
                              {"thumbnail", engine::Value(std::vector<uint8_t>())}}));
        result.success(engine::Value(std::move(list)));
    } else if (m == QLatin1String("desktopCapturer.updateSources")) {
        result.success();
    } else if (m == QLatin1String("camera.stop") || m == QLatin1String("screen.stop")) {
        // Stopping an unknown or already stopped capture still succeeds.
        auto it = m_cameras.find(idOf(args));
        if (it != m_cameras.end()) {
            m_frames->unregisterTexture(it->textureId);
            m_cameras.erase(it);
        }
        result.success();
    } else {
        result.notImplemented();
    }
}

void SyntheticMediaStack::reportChange()
{
    // The event names no device; a client learns what changed by asking devices.list again.
    if (m_reports && m_sink && m_sink->isActive())
        m_sink->success(mapOf({{"event", engine::Value("devicesChanged")}}));
}

} // namespace zeltest
